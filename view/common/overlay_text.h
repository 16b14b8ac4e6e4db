// The overlay line over a drawn frame: channel, time stamp and camera title, and
// its drawing in a font sized by the display width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi/gdi.h"

inline constexpr int OVERLAY_TEXT_SIZE = 256;

// What one frame gives the overlay.
struct OverlayFrame {
    int32_t time;          // seconds since 1970, UTC
    int milliseconds;
    int channel;
    uint8_t flags;         // bit 0 time stamp, bit 1 channel, bit 2 camera title
    bool shortForm;        // older server or URL images: always "CH#%d %s.%s"
    const char* title;
};

// Composes the overlay of a frame with a time into text (OVERLAY_TEXT_SIZE bytes).
// Flags without any of the three bits leave the text as it was.
void ComposeOverlayText(char* text, const OverlayFrame& frame);

// Font height and width for a display width: 1-90 8 x 2, 0 and 91-180 12 x 5,
// above 180 14 x 6; a negative width keeps the last size (in/out).
void OverlayFontSize(int displayWidth, int* height, int* width);

// Draws the overlay text at (1, 1) in Arial of the given size: black on white for
// text colour 0, else white on black. The font is kept between frames and made
// anew only when the size changes.
class COverlayPainter {
public:
    COverlayPainter() = default;
    ~COverlayPainter();
    COverlayPainter(const COverlayPainter&) = delete;
    COverlayPainter& operator=(const COverlayPainter&) = delete;

    void Draw(HDC hdc, const char* text, int fontHeight, int fontWidth, int textColor);
    // The overlay of a drawn frame: text composed anew from a frame with a time stamp
    // and the window's addition appended (frame null: the text as it was), then drawn
    // in the font the display width gives (remembered in fontHeight, fontWidth).
    void DrawFrameOverlay(HDC hdc, char* text, const OverlayFrame* frame, const char* addition, int displayWidth,
                          int* fontHeight, int* fontWidth, int textColor);

private:
    HFONT m_hFont = nullptr;
    int m_nHeight = 0;
    int m_nWidth = 0;
};
