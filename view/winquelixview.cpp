// The view's life: construction, destruction, the browser's window, the timers
// and the message map.
#include "view/winquelixview.h"

#include <cstring>

#include "browserfuncs.h"
#include "embedparams.h"
#include "npplugin/quelixplugininstance.h"
#include "res/npquelix_resource.h"
#include "view/common/picture_geometry.h"
#include "view/common/view_texts.h"
#include "view/enckeydlg.h"
#include "win/system.h"

BEGIN_MESSAGE_MAP(CWinQuelixView, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_COMMAND(ID_SAVE_AS_FILE, OnSaveAsFile)
    ON_COMMAND(ID_QBOX_NEW, OnNewQbox)
    ON_COMMAND(ID_QBOX_ENABLE, OnEnableQbox)
    ON_COMMAND(ID_QBOX_DISABLE, OnDisableQbox)
    ON_COMMAND(ID_IMAGEINFO_SHOW, OnImageInfoShow)
    ON_COMMAND(ID_TEXT_BLACK, OnTextBlack)
    ON_COMMAND(ID_TEXT_WHITE, OnTextWhite)
    ON_COMMAND_RANGE(ID_FOCUS_LEVEL0, ID_FOCUS_LEVEL9, OnFocusLevel)
    ON_COMMAND_RANGE(ID_QUALITY_LEVEL0, ID_QUALITY_LEVEL9, OnQualityLevel)
    ON_COMMAND_RANGE(ID_AMBIENT_LEVEL1, ID_AMBIENT_LEVEL5, OnAmbientLevel)
    ON_MESSAGE(WM_CLIENT_LOG, OnClientLog)
    ON_MESSAGE(WM_CLIENT_MSG_READY, OnFrameReady)
    ON_MESSAGE(WM_CLIENT_CONNECTED, OnConnected)
    ON_COMMAND(ID_FRAME_TIMER_START, OnStartFrameTimer)
    ON_COMMAND(ID_FRAME_TIMER_STOP, OnStopFrameTimer)
END_MESSAGE_MAP()

CWinQuelixView::CWinQuelixView(CQuelixPluginInstance* pInstance)
    : CWnd(), CPluginWindow(pInstance), m_pPluginInstance(pInstance) {
    // This starts the first rate interval, so the first URL-image rates cover the time since
    // construction.
    m_dwLastStatsTick = GetTickCount();
    std::memset(m_recvBuf, 0, sizeof m_recvBuf);

    // The language: Japanese only when the system's language name is exactly that.
    if (GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, m_szLanguage, sizeof m_szLanguage) > 0 &&
        std::strcmp(m_szLanguage, "Japanese") == 0)
        m_nLanguage = 1;
    // Language index 1 picks the _JP menus, and in ShowMessage it picks string resource nID+1;
    // index 0 picks nID.
    m_bJapanese = m_nLanguage == 1;
    m_menuFull.LoadMenu(m_nLanguage ? IDR_VIEW_MENU_JP : IDR_VIEW_MENU);
    m_menuSmall.LoadMenu(m_nLanguage ? IDR_SRC_MENU_JP : IDR_SRC_MENU);

    // The compressed frame's header is set up with FOURCC_ADV1 and the decoded picture's header
    // with BI_RGB, so each file that is saved carries its own format.
    m_qlxHeader.file = InitialFileHeader();
    m_qlxHeader.info = InitialInfoHeader(FOURCC_ADV1);
    m_decodedHeader.file = InitialFileHeader();
    m_decodedHeader.info = InitialInfoHeader(BI_RGB);

    // These come from the browser's allocator and are paired with NPN_MemFree in the destructor.
    // SaveBitmapImage copes with a null decode buffer.
    m_pDecodeBuf = static_cast<BYTE*>(NPN_MemAlloc(PICTURE_BUFFER_SIZE));
    m_pScratchBuf = static_cast<BYTE*>(NPN_MemAlloc(PICTURE_BUFFER_SIZE));
    m_decompress.hDecoder = init_decompress601();

    // Without a params object every field keeps its member default. Those match the fallbacks
    // here, for example 360x243 and port 8839.
    CEmbedParams* params = pInstance ? pInstance->GetParams() : nullptr;
    if (params) {
        m_nImageWidth = params->GetInt("WIDTH", 360);
        m_nImageHeight = params->GetInt("HEIGHT", 243);
        m_nResolution = params->GetInt("IMG_RESOLUTION", 2);
        m_nExpand = params->GetInt("IMG_EXPAND", 0);
        m_strCamHost = params->GetString("IP_ADDR");
        m_nCamPort = params->GetInt("TCP_PORT", 8839);
        m_nShowTextAttr = params->GetInt("SHOWTEXT", 0);
        m_nFixedHeightAttr = params->GetInt("FIXED_HEIGHT", 0);
        m_nFixedWidthAttr = params->GetInt("FIXED_WIDTH", 0);
        m_nCamNum = params->GetInt("CAM_NUM", -1);
        m_nPullDelay = params->GetInt("ClientPullingDelay", 0);
        m_pszSrcAttr = params->GetString("SRC");
    }
    // m_pszSrcAttr is kept for the pull timer. A non-empty SRC sets overlay flag 1 and makes
    // CurrentMenu choose the small menu.
    m_strSrc = m_pszSrcAttr ? m_pszSrcAttr : "";
    if (!m_strSrc.IsEmpty()) m_nOverlayFlags = 1;
    if (m_nShowTextAttr == 1) m_bShowText = 1;
    // The fixed size applies only when both attributes are nonzero; FIXED_WIDTH alone is ignored.
    if (m_nFixedHeightAttr && m_nFixedWidthAttr) SetFixedWinSize(m_nFixedWidthAttr, m_nFixedHeightAttr);

    CClientDC screen(nullptr);
    m_pOffscreen = new CBitmap;
    // The 720x720 off-screen bitmap is compatible with the screen. If creating it fails, the
    // pointer stays null for the whole life of the view.
    if (!m_pOffscreen->CreateCompatibleBitmap(&screen, 720, 720)) {
        delete m_pOffscreen;
        m_pOffscreen = nullptr;
    }
}

// The buffers and the decoder handle are released first, then playback, pulling and the connection
// are stopped.
CWinQuelixView::~CWinQuelixView() {
    NPN_MemFree(m_pDecodeBuf);
    NPN_MemFree(m_pScratchBuf);
    m_pDecodeBuf = m_pScratchBuf = nullptr;
    finalize_decompress601(m_decompress.hDecoder);
    m_decompress.hDecoder = nullptr;
    Stop();
    StopPullTimer();
    Disconnect();
    delete m_pEncKeyDlg;
    delete m_pEncKeyDlgJp;
    delete m_pOffscreen;
    // A window still attached goes back to the browser with its own procedure.
    if (m_hWnd) {
        // KillTimer needs the window handle, so the stats and single-shot timers go before
        // UnsubclassWindow detaches it.
        if (m_nStatsTimer) KillTimer(m_nStatsTimer);
        if (m_nSingleShotTimer) KillTimer(m_nSingleShotTimer);
        UnsubclassWindow();
    }
}

// There are three cases. A first real window is subclassed and attached. A new record for the
// attached window replaces the old record. Anything else, including a null record or a different
// window, detaches the view. If subclassing fails, the call still reports success but the view
// stays unattached.
NPError CWinQuelixView::SetWindow(NPWindow* pWindow) {
    if (pWindow && pWindow->window && !m_pNPWindow) {
        if (SubclassWindow(pWindow->window)) {
            m_pNPWindow = pWindow;
            m_ptWindow = CPoint(pWindow->x, pWindow->y);
            // The stats timer fires every 3000 ms and is started only once per attachment.
            if (!m_nStatsTimer) m_nStatsTimer = SetTimer(TIMER_STATS, 3000);
            // This is the first point at which StartPullTimer can succeed, because m_hWnd exists
            // only after subclassing.
            StartPullTimer();
            Redraw();
        }
        return NPERR_NO_ERROR;
    }
    if (pWindow && m_pNPWindow && pWindow->window && pWindow->window == m_pNPWindow->window) {
        // The browser may hand a new record for the same window: keep the one it gave last.
        m_pNPWindow = pWindow;
        m_ptWindow = CPoint(m_pNPWindow->x, m_pNPWindow->y);
        Redraw();
        return NPERR_NO_ERROR;
    }
    if (m_nStatsTimer) {
        KillTimer(m_nStatsTimer);
        m_nStatsTimer = 0;
    }
    // The other timers belong to the window too: a detached view runs none, so a
    // later Play on a new window starts afresh.
    Stop();
    if (m_nSingleShotTimer) {
        KillTimer(m_nSingleShotTimer);
        m_nSingleShotTimer = 0;
    }
    StopPullTimer();
    if (m_hWnd) UnsubclassWindow();
    m_pNPWindow = nullptr;
    return NPERR_NO_ERROR;
}

void CWinQuelixView::Redraw() {
    // Before attachment, and after detachment, nothing is invalidated or painted.
    if (!m_pNPWindow || !m_hWnd) return;
    InvalidateRect(nullptr, FALSE);
    // Inside the paint the new paint follows this one instead of nesting in it.
    if (!m_bPainting) UpdateWindow();
}

// Without a plug-in instance, or when a client-only timer fires with no client, the handler
// returns before CWnd::OnTimer.
void CWinQuelixView::OnTimer(UINT_PTR nIDEvent) {
    if (!m_pPluginInstance) return;
    switch (nIDEvent) {
    case TIMER_STATS:
        // A live client's rates take precedence. URL-image rates show only when there is no
        // client, and they report camera -1.
        if (m_pClient) {
            if (m_pClient->IsMsgReady()) Redraw();
            if (m_pClient->IsConnected()) {
                int fps = 0, bps = 0;
                m_pClient->UpdateRates(&fps, &bps);
                char text[128];
                FormatStatsText(text, sizeof text, m_nCamNum, fps, bps, m_nDecodeErrors);
                StatusLine(text);
            }
        } else if (m_bUrlImage) {
            int fps = 0, bps = 0;
            GetSrcStats(&fps, &bps);
            char text[128];
            FormatStatsText(text, sizeof text, -1, fps, bps, m_nDecodeErrors);
            StatusLine(text);
        }
        break;
    case TIMER_FRAME:
        if (!m_pClient) return;
        if (m_pClient->IsMsgReady()) Redraw();
        // Each tick paints any ready frame and then asks for one more at the current resolution,
        // which is cast to a BYTE.
        m_pClient->ReqOneFrame((BYTE)m_nResolution);
        break;
    case TIMER_SINGLE_SHOT:
        if (!m_pClient) return;
        if (m_pClient->IsMsgReady()) Redraw();
        break;
    case TIMER_PULL:
        // Without a URL there is nothing to ask the browser for.
        if (m_pszSrcAttr && *m_pszSrcAttr) NPN_GetURL(m_pPluginInstance->GetNPP(), m_pszSrcAttr, nullptr);
        break;
    default:
        break;
    }
    CWnd::OnTimer(nIDEvent);
}

// Returning TRUE tells Windows the background is already erased, so no default fill happens before
// OnPaint.
BOOL CWinQuelixView::OnEraseBkgnd(CDC*) { return TRUE; }

void CWinQuelixView::OnSize(UINT nType, int cx, int cy) { CWnd::OnSize(nType, cx, cy); }

void CWinQuelixView::StatusLine(LPCSTR lpszText) {
    if (m_pPluginInstance) m_pPluginInstance->Status(lpszText);
}

void CWinQuelixView::ShowMessage(UINT nID) { AfxMessageBox(nID + (UINT)m_nLanguage, MB_OK); }
