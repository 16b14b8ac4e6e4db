// The quality box: drawn with the mouse after New QBOX, switched by the menu and by
// the page's script.
#include "res/npquelix_resource.h"
#include "view/winquelixview.h"

// New arms the tracker; the next left clicks anchor the box and then finish it.
void CWinQuelixView::OnNewQbox() { m_qbox.New(); }

void CWinQuelixView::OnEnableQbox() {
    // An empty rectangle is sent as the enable order.
    if (m_pClient) m_pClient->SetQBOXEnable(RECT{0, 0, 0, 0});
}

void CWinQuelixView::OnDisableQbox() {
    if (m_pClient) m_pClient->SetQBOXDisable();
}

void CWinQuelixView::OnLButtonDown(UINT nFlags, CPoint point) {
    // Without the browser's window, clicks are ignored and do not reach the base handler.
    if (!m_pNPWindow) return;
    switch (m_qbox.LButtonDown(point)) {
    case CQboxTracker::Click::Anchored:
        Stop();  // the picture stays still while the box is drawn
        break;
    case CQboxTracker::Click::Finished: {
        // The mapping converts the drawn band from window pixels into image coordinates, using the
        // resolution, expansion, fixed size, rotation and PAL flag.
        const QboxMapping mapping{m_nResolution, m_nExpand, m_bFixedSize, m_frame.rotation,
                                  m_rcWindow.Width(), m_rcWindow.Height(), m_frame.pal};
        const RECT box = m_qbox.MapToImage(mapping);
        if (m_pClient) {
            m_pClient->SetQBOXEnable(box);
            // The menu marks change only when a client received the box.
            m_menuFull.CheckMenuItem(ID_QBOX_ENABLE, MF_CHECKED);
            m_menuFull.CheckMenuItem(ID_QBOX_DISABLE, MF_UNCHECKED);
        }
        // Frames restart even without a client, matching the Stop done on the anchoring click.
        Play();
        break;
    }
    case CQboxTracker::Click::Default: break;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CWinQuelixView::OnMouseMove(UINT nFlags, CPoint point) {
    switch (m_qbox.MouseMove(point)) {
    // A finished drag returns before the base handler runs.
    case CQboxTracker::Move::DragEnded: return;  // the band stays until the next frame
    // Each move repaints, and OnPaint draws only the band while a drag is in progress.
    case CQboxTracker::Move::Moved: Redraw(); break;
    case CQboxTracker::Move::Default: break;
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CWinQuelixView::DrawRubberBand(HDC hdc, const RECT& rect) { ::DrawRubberBand(hdc, rect); }

void CWinQuelixView::ControlQBOX(BYTE bEnable, int nLeft, int nTop, int nRight, int nBottom, int nAmbient) {
    // ReadQboxOrder stores any box it reads in m_rcQbox, where OnPaint and the tracker see it.
    switch (ReadQboxOrder(bEnable, nLeft, nTop, nRight, nBottom, &m_qbox.m_rcQbox)) {
    case QboxOrder::Ambient:
        // The ambient level is cut to a byte and kept even without a client.
        m_nAmbientLevel = BYTE(nAmbient);
        if (m_pClient) m_pClient->SetQBOXAmbient(m_nAmbientLevel);
        break;
    case QboxOrder::Box:
        if (m_pClient) m_pClient->SetQBOXEnable(m_qbox.m_rcQbox);
        break;
    case QboxOrder::Disable: OnDisableQbox(); break;
    case QboxOrder::None: break;
    }
}
