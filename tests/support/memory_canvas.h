// A memory DC holding a fresh bitmap of the given size, for the tests that draw a picture
// themselves and read its pixels.
#pragma once

#include <gtest/gtest.h>

#include "gdi/gdi.h"

class MemoryCanvas {
public:
    MemoryCanvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);  // black at first
        previous = SelectObject(dc, bitmap);
    }
    ~MemoryCanvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    qplatform::Pixels Read() const {
        qplatform::Pixels p;
        EXPECT_TRUE(qplatform::ReadBitmapPixels(bitmap, &p));
        return p;
    }
    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, width, height};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }

    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};
