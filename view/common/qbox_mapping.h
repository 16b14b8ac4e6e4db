// The quality box drawn on the screen, taken back into the image coordinates of
// the camera server: the display's rotation and scale undone.
#pragma once

#include "win/win.h"

// The scale from display to server coordinates, by resolution code and expand.
float QboxScale(int resolution, int expand);

// What the mapping reads of the window and of the last frame.
struct QboxMapping {
    int nResolution;
    int nExpand;
    BOOL bFixedSize;
    int nRotation;  // 0 to 3: quarter turns of the last frame
    int nWidth;     // the display size last asked of the window
    int nHeight;
    BOOL bPal;
};

// anchor: the first corner clicked; corner: where the mouse last dragged it (the
// anchor itself when it did not move); click: the second click.
RECT MapQboxToImage(const QboxMapping& m, POINT anchor, POINT corner, POINT click);

// Left not above right, top not above bottom.
void NormalizeQboxRect(RECT& rc);
