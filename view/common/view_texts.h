// Texts a video window paints or puts in the status line: the status texts that
// replace the picture (English and Japanese), the statistics line, and the drawing
// of a status text.
#pragma once

#include <cstddef>

#include "gdi/gdi.h"

enum StatusTextRow {
    ST_NO_VIDEO_INPUT,
    ST_UNAUTHORIZED_IP,
    ST_CHANNEL_DISABLED,
    ST_SERVER_FULL,
    ST_ENCRYPTED,
    ST_LOADING,
    ST_NOT_CONNECTED,
    ST_CONNECTION_FAILED,
    ST_UNAUTHORIZED_USER,
    ST_SAVED_COMPRESSED,
    ST_SAVED_BITMAP,
    ST_ROW_COUNT
};

// The text of a row in a language (0 English, 1 Japanese in code page 932).
const char* StatusText(StatusTextRow row, int language);
// The row painted for a frame painter result; false when the result paints nothing.
bool StatusRowForResult(int result, StatusTextRow* row);

// Fills the rectangle black and writes the text in white at (2, 2) over it.
void DrawStatusText(HDC hdc, const RECT& rect, const char* text);

// "%d frames/sec, Received %d Bytes/sec ...(%d)", with "CAM#%d - :" in front when
// the camera number is not -1.
void FormatStatsText(char* out, size_t size, int cameraNumber, int fps, int bps, int errors);
