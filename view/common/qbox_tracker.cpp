/*
 * Keeps the state of drawing a quality box with the mouse, and draws its rubber band. New arms the
 * tracker, the first LButtonDown anchors a corner, and MouseMove moves the box's right and bottom.
 * The second LButtonDown records the anchor and the corner so that MapToImage can turn the box
 * into image coordinates. PaintBand erases the previous inverting outline by drawing it again,
 * then draws the new one.
 */
#include "view/common/qbox_tracker.h"

#include "gdi/gdi.h"

bool CQboxTracker::New() {
    if (m_bDrawing) return false;
    m_rcQbox = RECT{-1, -1, -1, -1};
    m_rcBand = RECT{-1, -1, -1, -1};
    m_bDrawing = 1;
    m_bDragging = 0;
    return true;
}

CQboxTracker::Click CQboxTracker::LButtonDown(POINT pt) {
    if (!m_bDrawing) return Click::Default;
    if (!m_bDragging) {
        m_rcQbox = RECT{pt.x, pt.y, pt.x, pt.y};
        m_bDragging = 1;
        return Click::Anchored;
    }
    // The anchor and the dragged corner are saved before the box is overwritten with the click,
    // because MapQboxToImage uses the corner for quarter turns.
    m_ptAnchor = POINT{m_rcQbox.left, m_rcQbox.top};
    m_ptCorner = POINT{m_rcQbox.right, m_rcQbox.bottom};
    m_bDrawing = 0;
    m_bDragging = 0;
    m_rcQbox = RECT{m_ptAnchor.x, m_ptAnchor.y, pt.x, pt.y};
    return Click::Finished;
}

CQboxTracker::Move CQboxTracker::MouseMove(POINT pt) {
    if (!IsDragging()) return Move::Default;
    if (pt.y < m_rcQbox.top || pt.x < m_rcQbox.left) {
        m_bDragging = 0;
        return Move::DragEnded;
    }
    m_rcQbox.right = pt.x;
    m_rcQbox.bottom = pt.y;
    // Example: anchor (10,10) with the mouse at (10,30) gives zero width, so Default and no
    // redraw.
    bool empty = !(m_rcQbox.right > m_rcQbox.left && m_rcQbox.bottom > m_rcQbox.top);
    return empty ? Move::Default : Move::Moved;
}

RECT CQboxTracker::MapToImage(const QboxMapping& m) {
    m_rcQbox = MapQboxToImage(m, m_ptAnchor, m_ptCorner, POINT{m_rcQbox.right, m_rcQbox.bottom});
    return m_rcQbox;
}

void CQboxTracker::PaintBand(HDC dc) {
    // After New the band is -1, meaning nothing is on the screen yet, so nothing is erased.
    if (m_rcBand.left != -1 && m_rcBand.top != -1) DrawRubberBand(dc, m_rcBand);
    m_rcBand = m_rcQbox;
    NormalizeQboxRect(m_rcBand);
    DrawRubberBand(dc, m_rcBand);
}

QboxOrder ReadQboxOrder(int enable, int left, int top, int right, int bottom, RECT* box) {
    if (enable == 1 && left == -1 && top == -1 && right == -1 && bottom == -1) return QboxOrder::Ambient;
    if (enable == 1) {
        *box = RECT{left, top, right, bottom};
        NormalizeQboxRect(*box);
        return QboxOrder::Box;
    }
    return enable == 0 ? QboxOrder::Disable : QboxOrder::None;
}

// R2_NOT inverts the pixels it covers. The old mode and pen are put back before the pen is
// deleted.
void DrawRubberBand(HDC dc, const RECT& rc) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    int oldMode = SetROP2(dc, R2_NOT);
    MoveToEx(dc, rc.left, rc.top, nullptr);
    LineTo(dc, rc.right, rc.top);
    LineTo(dc, rc.right, rc.bottom);
    LineTo(dc, rc.left, rc.bottom);
    LineTo(dc, rc.left, rc.top);
    SetROP2(dc, oldMode);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
