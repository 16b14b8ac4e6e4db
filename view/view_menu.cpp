// The context menu and its commands, and what a parameters response sets in the menu
// and the overlay.
#include "res/npquelix_resource.h"
#include "view/common/parameter_marks.h"
#include "view/winquelixview.h"

namespace {
// The id table is shared by every menu helper, so menu marks and parameter handling use the same
// items.
const ParameterMenuIds kMenuIds = {ID_QBOX_ENABLE,    ID_QBOX_DISABLE, ID_AMBIENT_LEVEL1,
                                   ID_FOCUS_LEVEL0,   ID_QUALITY_LEVEL0, ID_IMAGEINFO_SHOW,
                                   ID_TEXT_WHITE,     ID_TEXT_BLACK,   false};
}  // namespace

// A view with a URL source uses the small menu. Without one, it uses the full menu, which is also
// the only menu OnParameters updates.
CMenu& CWinQuelixView::CurrentMenu() { return m_strSrc.IsEmpty() ? m_menuFull : m_menuSmall; }

void CWinQuelixView::OnRButtonDown(UINT nFlags, CPoint point) {
    // With neither a client nor a URL source, nothing can be acted on, so no menu opens.
    if (!m_pClient && m_strSrc.IsEmpty()) return;
    CPoint screen = point;
    ::ClientToScreen(m_pNPWindow && m_pNPWindow->window ? m_pNPWindow->window : m_hWnd, &screen);
    // The popup is the first submenu of the loaded menu. When the menu has none, nothing is shown.
    CMenu* popup = CurrentMenu().GetSubMenu(0);
    if (popup) popup->TrackPopupMenu(0, screen.x, screen.y, this);
    CWnd::OnRButtonDown(nFlags, point);
}

void CWinQuelixView::OnImageInfoShow() { ToggleShowText(CurrentMenu(), kMenuIds, m_bShowText); }

void CWinQuelixView::OnTextBlack() { SetTextColorMarks(CurrentMenu(), kMenuIds, false, m_nTextColor); }

void CWinQuelixView::OnTextWhite() { SetTextColorMarks(CurrentMenu(), kMenuIds, true, m_nTextColor); }

// The level commands move no mark: the server's next parameters response does.
void CWinQuelixView::OnAmbientLevel(UINT nID) {
    // ID_AMBIENT_LEVEL1 sends level 1, so the id two above it sends 3.
    if (m_pClient) m_pClient->SetQBOXAmbient(BYTE(nID - ID_AMBIENT_LEVEL1 + 1));
}

void CWinQuelixView::OnQualityLevel(UINT nID) {
    // ID_QUALITY_LEVEL0 sends 0. The offset is cut to a byte.
    if (m_pClient) m_pClient->SetQualityLevel(BYTE(nID - ID_QUALITY_LEVEL0));
}

void CWinQuelixView::OnFocusLevel(UINT nID) { SetFocusLevel(int(nID - ID_FOCUS_LEVEL0)); }

void CWinQuelixView::SetFocusLevel(int nLevel) {
    // The zoom flag of the last frame decides whether focus can be set; without it the user gets
    // the no-zoom message and nothing is sent.
    if (!m_frame.zoomPresent) {
        ShowMessage(IDS_NO_ZOOM);
        return;
    }
    if (m_pClient) m_pClient->SetFocusLevel(BYTE(nLevel));
}

void CWinQuelixView::OnParameters(const ResMsg& msg) {
    // Only the full menu takes the server's marks. The struct hands the view's fields over by
    // reference for updating.
    ApplyCameraParameters(m_menuFull, kMenuIds, msg.params, m_bOlderServer,
                          {m_bFirstParams, m_bShowText, m_nOverlayFlags, m_nTextColor, m_strCameraTitle,
                           m_nFocusLevel, m_nQualityLevel});
}
