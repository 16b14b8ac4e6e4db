// Drawing the quality box with the mouse: New QBOX arms it, the first left click
// anchors a corner, the mouse drags the other one, the second click finishes it.
// The window owns the effects (stopping and restarting its frames, redrawing,
// sending the box); this keeps the states and the rectangles.
#pragma once

#include "view/common/qbox_mapping.h"
#include "win/win.h"

class CQboxTracker {
public:
    enum class Click { Default, Anchored, Finished };
    enum class Move { Default, DragEnded, Moved };

    // Arms a new box; false (and nothing changes) while one is being drawn.
    bool New();
    // Anchored: the window stops its frames. Finished: the window maps the box
    // (MapToImage) and sends it. Either way the window's default handling follows.
    Click LButtonDown(POINT pt);
    // DragEnded: the mouse went above or left of the anchor; the window returns at
    // once, without its default handling. Moved: the box is not empty and wants a
    // redraw; the default handling follows, as after Default.
    Move MouseMove(POINT pt);
    // After Finished: the box in the server's image coordinates, kept as the box.
    RECT MapToImage(const QboxMapping& m);
    // While dragging: removes the band last drawn and draws the box's.
    void PaintBand(HDC dc);
    bool IsDragging() const { return m_bDrawing && m_bDragging; }

    int m_bDrawing = 0;
    int m_bDragging = 0;
    RECT m_rcQbox{0, 0, 0, 0};  // window coordinates while drawing, image ones after
    RECT m_rcBand{0, 0, 0, 0};  // the band on the screen; left or top -1: none

private:
    POINT m_ptAnchor{0, 0};
    POINT m_ptCorner{0, 0};
};

// What a page's script asks of the box: the ambient level alone (the four corners
// all -1), a box already in image coordinates (normalised into *box), or no box.
enum class QboxOrder { None, Ambient, Box, Disable };
QboxOrder ReadQboxOrder(int enable, int left, int top, int right, int bottom, RECT* box);

// A 1-pixel outline that inverts what it covers: drawn twice, it is gone.
void DrawRubberBand(HDC dc, const RECT& rc);
