// A status text as the viewer sees it, drawn here straight with the platform's text
// output, not by the code that paints it: white ink of the DC's own font at (2, 2) on black.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "gdi/gdi.h"
#include "memory_canvas.h"

namespace status_picture {

inline qplatform::Pixels Expected(const char* text, int w, int h) {
    MemoryCanvas canvas(w, h);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    TextOutA(canvas.dc, 2, 2, text, (int)std::strlen(text));
    return canvas.Read();
}

// Whether the w x h top-left area of got shows exactly the text on black: every pixel
// the text inks is white, every other one black.
inline testing::AssertionResult Shows(const qplatform::Pixels& got, const char* text, int w, int h) {
    const qplatform::Pixels want = Expected(text, w, h);
    int ink = 0;
    for (uint32_t p : want.data) ink += (p & 0xFFFFFF) == 0xFFFFFF;
    if (ink == 0) return testing::AssertionFailure() << "the font inks nothing for \"" << text << "\"";
    if (got.width < w || got.height < h)
        return testing::AssertionFailure() << "picture " << got.width << "x" << got.height << " below " << w << "x" << h;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((got.At(x, y) & 0xFFFFFF) != (want.At(x, y) & 0xFFFFFF) && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ from \"" << text << "\" at (2, 2), the first at ("
                                       << firstX << ", " << firstY << ")";
}

}  // namespace status_picture
