// The quality box: drawn with the mouse after New QBOX and mapped into the server's
// image coordinates from the control's properties and display, switched by the menu
// and by the page's script.
#include "res/quelix_resource.h"
#include "videoctl/quelixctl.h"

void CQuelixCtrl::OnNewQbox() { m_qbox.New(); }

void CQuelixCtrl::OnEnableQbox() {
    if (m_pClient) m_pClient->SetQBOXEnable(RECT{0, 0, 0, 0});
}

void CQuelixCtrl::OnDisableQbox() {
    if (m_pClient) m_pClient->SetQBOXDisable();
}

void CQuelixCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    const CQboxTracker::Click click = m_qbox.LButtonDown(point);
    if (click == CQboxTracker::Click::Anchored) Stop();  // the picture stays still while the box is drawn
    if (click == CQboxTracker::Click::Finished) {
        const QboxMapping mapping{m_imgResolution, m_imgExpand, m_bFixedSize, m_frame.rotation,
                                  m_rcDisplay.Width(), m_rcDisplay.Height(), m_frame.pal};
        const RECT box = m_qbox.MapToImage(mapping);
        if (m_pClient) {
            m_pClient->SetQBOXEnable(box);
            m_menu.CheckMenuItem(ID_CTL_QBOX_ENABLE, MF_CHECKED);
            m_menu.CheckMenuItem(ID_CTL_QBOX_DISABLE, MF_UNCHECKED);
        }
        Play();
    }
    COleControl::OnLButtonDown(nFlags, point);
}

void CQuelixCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    const CQboxTracker::Move move = m_qbox.MouseMove(point);
    if (move == CQboxTracker::Move::DragEnded) return;  // the band stays until the next paint
    if (move == CQboxTracker::Move::Moved) InvalidateControl(nullptr, TRUE);
    COleControl::OnMouseMove(nFlags, point);
}

void CQuelixCtrl::ControlQBOX(short qbox_on, short left, short top, short right, short bottom, short ambient) {
    RECT box{};
    switch (ReadQboxOrder(qbox_on, left, top, right, bottom, &box)) {
    case QboxOrder::Ambient:
        if (m_pClient) m_pClient->SetQBOXAmbient(BYTE(ambient));
        break;
    case QboxOrder::Box:
        m_qbox.m_rcQbox = box;
        if (m_pClient) m_pClient->SetQBOXEnable(box);
        break;
    case QboxOrder::Disable: OnDisableQbox(); break;
    case QboxOrder::None: break;
    }
}
