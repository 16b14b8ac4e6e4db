// The context menu and its commands, and what a parameters response sets in the menu,
// the overlay and the property imgQuality.
#include "res/quelix_resource.h"
#include "videoctl/quelixctl.h"
#include "view/common/parameter_marks.h"

namespace {
// The control's mark follows the low 16 bits of the reported quality, as imgQuality does.
const ParameterMenuIds kMenuIds = {ID_CTL_QBOX_ENABLE,    ID_CTL_QBOX_DISABLE, ID_CTL_AMBIENT_LEVEL1,
                                   ID_CTL_FOCUS_LEVEL0,   ID_CTL_QUALITY_LEVEL0, ID_CTL_IMAGEINFO_SHOW,
                                   ID_CTL_TEXT_WHITE,     ID_CTL_TEXT_BLACK,   true};
}  // namespace

CMenu& CQuelixCtrl::CurrentMenu() { return m_strSRC.IsEmpty() ? m_menu : m_shortMenu; }

void CQuelixCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    if (!m_pClient && m_strSRC.IsEmpty()) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    CMenu* popup = CurrentMenu().GetSubMenu(0);
    if (popup) popup->TrackPopupMenu(0, screen.x, screen.y, this);
    COleControl::OnRButtonDown(nFlags, point);
}

void CQuelixCtrl::OnImageInfoShow() { ToggleShowText(CurrentMenu(), kMenuIds, m_bShowText); }

void CQuelixCtrl::OnTextBlack() { SetTextColorMarks(CurrentMenu(), kMenuIds, false, m_nTextColor); }

void CQuelixCtrl::OnTextWhite() { SetTextColorMarks(CurrentMenu(), kMenuIds, true, m_nTextColor); }

// The level commands move no mark and leave imgQuality: the server's next parameters do.
void CQuelixCtrl::OnAmbientLevel(UINT nID) {
    if (m_pClient) m_pClient->SetQBOXAmbient(BYTE(nID - ID_CTL_AMBIENT_LEVEL1 + 1));
}

void CQuelixCtrl::OnQualityLevel(UINT nID) {
    if (m_pClient) m_pClient->SetQualityLevel(BYTE(nID - ID_CTL_QUALITY_LEVEL0));
}

void CQuelixCtrl::OnFocusLevel(UINT nID) { SetFocusLevel(int(nID - ID_CTL_FOCUS_LEVEL0)); }

void CQuelixCtrl::SetFocusLevel(int nLevel) {
    if (!m_frame.zoomPresent) {
        ShowMessage(IDS_CTL_NO_ZOOM);
        return;
    }
    if (m_pClient) m_pClient->SetFocusLevel(BYTE(nLevel));
}

void CQuelixCtrl::OnParameters(const ResMsg& msg) {
    BYTE overlayItems = BYTE(m_nOverlayItems);
    int quality = m_imgQuality;
    ApplyCameraParameters(m_menu, kMenuIds, msg.params, m_bOlderServer,
                          {m_bFirstParams, m_bShowText, overlayItems, m_nTextColor, m_strCameraTitle,
                           m_nFocusLevel, quality});
    m_nOverlayItems = overlayItems;
    // A plain store: no notification, no request, the control not marked modified.
    m_imgQuality = short(quality & 0xFFFF);
}
