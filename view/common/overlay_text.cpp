/*
 * Builds the overlay line from a frame's channel, UTC time stamp and title, picks a font size from
 * the display width and draws the line. DrawFrameOverlay runs these steps in that order.
 * COverlayPainter keeps one font handle, which is deleted when it is replaced or when the painter
 * is destroyed.
 */
#include "view/common/overlay_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

void ComposeOverlayText(char* text, const OverlayFrame& frame) {
    char date[32];
    const time_t seconds = frame.time;
    struct tm utc {};
    if (!gmtime_r(&seconds, &utc) || !std::strftime(date, sizeof date, "%m/%d/%y %H:%M:%S", &utc)) date[0] = 0;
    char fraction[16];
    // The milliseconds are cut to two digits: 57 gives "057" and then "05", and 1234 gives "12".
    std::snprintf(fraction, sizeof fraction, "%03d", frame.milliseconds);
    fraction[2] = 0;  // hundredths

    if (frame.shortForm) {
        std::snprintf(text, OVERLAY_TEXT_SIZE, "CH#%d %s.%s", frame.channel, date, fraction);
        return;
    }
    // This return comes before text is cleared, so the previous text stays.
    if (!(frame.flags & 0x07)) return;
    int used = 0;
    auto append = [&](const char* format, auto... args) {
        // snprintf reports the untruncated length, so once output is cut, used reaches the buffer
        // size and later appends are skipped.
        if (used < OVERLAY_TEXT_SIZE) {
            const int n = std::snprintf(text + used, OVERLAY_TEXT_SIZE - used, format, args...);
            if (n > 0) used += n;
        }
    };
    text[0] = 0;
    if (frame.flags & 0x02) append("CH#%d ", frame.channel);
    if (frame.flags & 0x01) append("%s.%s ", date, fraction);
    if (frame.flags & 0x04) append("%s ", frame.title ? frame.title : "");
}

void OverlayFontSize(int displayWidth, int* height, int* width) {
    if (displayWidth < 0) return;
    // Width 0 fails this test and gets 12 x 5 from the next branch.
    if (displayWidth >= 1 && displayWidth <= 90) {
        *height = 8;
        *width = 2;
    } else if (displayWidth <= 180) {
        *height = 12;
        *width = 5;
    } else {
        *height = 14;
        *width = 6;
    }
}

COverlayPainter::~COverlayPainter() {
    if (m_hFont) DeleteObject(m_hFont);
}

void COverlayPainter::DrawFrameOverlay(HDC hdc, char* text, const OverlayFrame* frame, const char* addition,
                                       int displayWidth, int* fontHeight, int* fontWidth, int textColor) {
    // With frame null, the text is drawn as the previous call left it.
    if (frame) {
        ComposeOverlayText(text, *frame);
        if (addition) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, OVERLAY_TEXT_SIZE - used, "%s", addition);
        }
    }
    OverlayFontSize(displayWidth, fontHeight, fontWidth);
    Draw(hdc, text, *fontHeight, *fontWidth, textColor);
}

void COverlayPainter::Draw(HDC hdc, const char* text, int fontHeight, int fontWidth, int textColor) {
    // A new font is made on the first draw or when the size differs; the old one is deleted first.
    if (!m_hFont || fontHeight != m_nHeight || fontWidth != m_nWidth) {
        if (m_hFont) DeleteObject(m_hFont);
        m_hFont = CreateFontA(fontHeight, fontWidth, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
        m_nHeight = fontHeight;
        m_nWidth = fontWidth;
    }
    HGDIOBJ oldFont = m_hFont ? SelectObject(hdc, m_hFont) : nullptr;
    if (textColor == 0) {
        SetBkColor(hdc, RGB(255, 255, 255));
        SetTextColor(hdc, RGB(0, 0, 0));
    } else {
        SetBkColor(hdc, RGB(0, 0, 0));
        SetTextColor(hdc, RGB(255, 255, 255));
    }
    // OPAQUE fills the text's background with the chosen colour; the context's mode and font are
    // restored afterwards.
    const int oldMode = SetBkMode(hdc, OPAQUE);
    TextOutA(hdc, 1, 1, text, (int)std::strlen(text));
    SetBkMode(hdc, oldMode);
    if (oldFont) SelectObject(hdc, oldFont);
}
