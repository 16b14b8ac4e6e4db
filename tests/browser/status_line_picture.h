// The browser's status line as a reader sees it, drawn here straight with the
// platform's text output, not by the host: black 14-pixel Arial at (4, 3) on light
// gray, as wide as the page, in the page's bottom 20 rows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gdi/gdi.h"
#include "memory_canvas.h"

namespace status_line {

constexpr int kHeight = 20;

inline qplatform::Pixels Expected(const std::string& text, int width) {
    MemoryCanvas canvas(width, kHeight);
    canvas.Fill(RGB(224, 224, 224));
    HFONT font = CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    TextOutA(canvas.dc, 4, 3, text.c_str(), int(text.size()));
    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
    return canvas.Read();
}

// Whether the page's bottom rows show exactly the status line with `text`: every pixel
// the text inks, and every pixel of the gray around it.
inline testing::AssertionResult Shows(const qplatform::Pixels& page, const std::string& text) {
    const qplatform::Pixels want = Expected(text, page.width);
    int ink = 0;
    for (uint32_t p : want.data) ink += (p & 0xFFFFFF) != 0xE0E0E0;
    if (ink == 0) return testing::AssertionFailure() << "the font inks nothing for \"" << text << "\"";
    if (page.height < kHeight) return testing::AssertionFailure() << "page only " << page.height << " high";
    const int top = page.height - kHeight;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < page.width; ++x)
            if ((page.At(x, top + y) & 0xFFFFFF) != (want.At(x, y) & 0xFFFFFF) && wrong++ == 0) {
                firstX = x;
                firstY = top + y;
            }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels of the status line differ from \"" << text
                                       << "\", the first at (" << firstX << ", " << firstY << ") of a "
                                       << page.width << "x" << page.height << " page";
}

}  // namespace status_line
