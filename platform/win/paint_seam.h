// The paint seam: where the windows layer hands painting to the GDI layer. BeginPaint
// and EndPaint take their device context from here, and a destroyed window's
// surfaces go. Filled by the GDI layer (gdi/window_dc.cpp), installed at platform
// start-up; while it is empty, painting works without a device context (hdc NULL).
#pragma once

#include "win/win.h"

namespace qplatform {

struct PaintSeam {
    HDC (*acquire_window_dc)(HWND hwnd) = nullptr;            // as GetDC
    void (*release_window_dc)(HWND hwnd, HDC hdc) = nullptr;  // as ReleaseDC
    void (*window_destroyed)(HWND hwnd) = nullptr;            // surfaces and DCs of the window go
};

void SetPaintSeam(const PaintSeam& seam);
const PaintSeam& GetPaintSeam();

}  // namespace qplatform
