// The control object: construction and destruction, its maps, persistence, the
// change notifications of its properties, and the answers it gives the class library.
#include "videoctl/quelixctl.h"

#include <cstring>

#include "mfc/module_state.h"
#include "res/quelix_ids.h"
#include "res/quelix_resource.h"
#include "win/system.h"

// Together these give the control dynamic creation, a class factory under the ProgID shown, its
// type library and its misc status bits; UpdateRegistry registers with the same type library
// version and the same misc value.
IMPLEMENT_DYNCREATE(CQuelixCtrl, COleControl)
QUELIX_IMPLEMENT_OLECREATE(CQuelixCtrl, "QUELIX.QuelixCtrl.1", QUELIX_CTRL_CLSID_PARTS)
IMPLEMENT_OLETYPELIB(CQuelixCtrl, LIBID_QUELIXLib, QUELIX_TLIB_MAJOR, QUELIX_TLIB_MINOR)
IMPLEMENT_OLECTLTYPE(CQuelixCtrl, IDS_QUELIX, 0x20191)

BEGIN_PROPPAGEIDS(CQuelixCtrl, 1)
PROPPAGEID(CLSID_QuelixPropPage)
END_PROPPAGEIDS(CQuelixCtrl)

BEGIN_MESSAGE_MAP(CQuelixCtrl, COleControl)
ON_WM_TIMER()
ON_WM_CREATE()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_COMMAND(ID_CTL_SAVE_AS_FILE, OnSaveAsFile)
ON_COMMAND(ID_CTL_QBOX_NEW, OnNewQbox)
ON_COMMAND(ID_CTL_QBOX_ENABLE, OnEnableQbox)
ON_COMMAND(ID_CTL_IMAGEINFO_SHOW, OnImageInfoShow)
ON_COMMAND(ID_CTL_TEXT_BLACK, OnTextBlack)
ON_COMMAND(ID_CTL_TEXT_WHITE, OnTextWhite)
ON_COMMAND(ID_CTL_QBOX_DISABLE, OnDisableQbox)
ON_COMMAND_RANGE(ID_CTL_FOCUS_LEVEL0, ID_CTL_FOCUS_LEVEL9, OnFocusLevel)
ON_COMMAND_RANGE(ID_CTL_QUALITY_LEVEL0, ID_CTL_QUALITY_LEVEL9, OnQualityLevel)
ON_COMMAND_RANGE(ID_CTL_AMBIENT_LEVEL1, ID_CTL_AMBIENT_LEVEL5, OnAmbientLevel)
ON_WM_SHOWWINDOW()
ON_OLEVERB(AFX_IDS_VERB_PROPERTIES, OnProperties)
ON_MESSAGE(WM_CLIENT_MSG_READY, OnFrameReady)
ON_MESSAGE(WM_CLIENT_LOG, OnClientLog)
ON_MESSAGE(WM_CLIENT_CONNECTED, OnConnected)
END_MESSAGE_MAP()

// The positions in this map are the dispatch identifiers 1 to 27.
BEGIN_DISPATCH_MAP(CQuelixCtrl, COleControl)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "QuelixIPAddr", m_quelixIPAddr, OnPropertyChanged, VT_BSTR)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "QuelixTcpPort", m_quelixTcpPort, OnPropertyChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "ImgResolution", m_imgResolution, OnPropertyChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "imgExpand", m_imgExpand, OnPropertyChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "imgQuality", m_imgQuality, OnImgQualityChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "FrameRate", m_frameRate, OnFrameRateChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "ProgressiveMode", m_progressiveMode, OnProgressiveModeChanged, VT_BOOL)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "SingleShotMode", m_singleShotMode, OnSingleShotModeChanged, VT_BOOL)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "GrayMode", m_grayMode, OnGrayModeChanged, VT_BOOL)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "VideoSource", m_videoSource, OnVideoSourceChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "ClientPullingDelay", m_clientPullingDelay, OnPropertyChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CQuelixCtrl, "ShowText", m_showText, OnShowTextChanged, VT_I2)
DISP_PROPERTY_EX(CQuelixCtrl, "ImagePath", GetImagePath, SetImagePath, VT_BSTR)
DISP_FUNCTION(CQuelixCtrl, "Connect", Connect, VT_BOOL, VTS_BSTR VTS_I2)
DISP_FUNCTION(CQuelixCtrl, "Disconnect", Disconnect, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "Play", Play, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "Stop", Stop, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "SaveImage", SaveImage, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "SetVCFactor", SetVCFactor, VT_EMPTY, VTS_I4 VTS_I4)
DISP_FUNCTION(CQuelixCtrl, "ControlQBOX", ControlQBOX, VT_EMPTY, VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_I2)
DISP_FUNCTION(CQuelixCtrl, "GetStatusMsg", GetStatusMsg, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "GetVITCMsg", GetVITCMsg, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CQuelixCtrl, "ControlPTZ", ControlPTZ, VT_EMPTY, VTS_I2 VTS_I2)
DISP_FUNCTION(CQuelixCtrl, "ControlPTZ2", ControlPTZ2, VT_EMPTY, VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_I2)
DISP_FUNCTION(CQuelixCtrl, "ConnectVtx", ConnectVtx, VT_EMPTY, VTS_BSTR VTS_I2 VTS_BSTR VTS_I2 VTS_I2)
DISP_FUNCTION(CQuelixCtrl, "SetAuthInfo", SetAuthInfo, VT_EMPTY, VTS_BSTR VTS_BSTR)
DISP_FUNCTION(CQuelixCtrl, "SetFixedWinSize", SetFixedWinSize, VT_EMPTY, VTS_I2 VTS_I2)
DISP_STOCKPROP_BACKCOLOR()
DISP_FUNCTION_ID(CQuelixCtrl, "AboutBox", DISPID_ABOUTBOX, AboutBox, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CQuelixCtrl, COleControl)
EVENT_CUSTOM("onConnect", FireonConnect, VTS_NONE)
END_EVENT_MAP()

BOOL CQuelixCtrl::CQuelixCtrlFactory::UpdateRegistry(BOOL bRegister) {
    // Registering writes the control class with apartment threading, its name string, its bitmap
    // and its type library; unregistering removes the class and ProgID entries. DllRegisterServer
    // and DllUnregisterServer reach this through UpdateRegistryAll.
    if (bRegister)
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_QUELIX, IDB_QUELIX,
                                          afxRegApartmentThreading, 0x20191, LIBID_QUELIXLib, QUELIX_TLIB_MAJOR,
                                          QUELIX_TLIB_MINOR);
    return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// Both statics are shared by every control in the process; each constructor sets s_bSavedShowText
// back to 1.
int CQuelixCtrl::s_bSavedShowText = 0;
int CQuelixCtrl::s_nPullCount = 0;

CQuelixCtrl::CQuelixCtrl() {
    InitializeIIDs(&DIID__DQuelix, &DIID__DQuelixEvents);
    // The ready state starts uninitialised until the host loads the control.
    m_lReadyState = READYSTATE_UNINITIALIZED;

    // The statistics interval is measured from construction until the first statistics reset.
    m_dwLastStatsTick = GetTickCount();
    s_bSavedShowText = 1;

    // The language: Japanese only when the system's language name is exactly that.
    if (GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, m_szLanguage, sizeof m_szLanguage) > 0 &&
        std::strcmp(m_szLanguage, "Japanese") == 0)
        m_nLanguage = 1;
    // m_bJapanese mirrors m_nLanguage, and any nonzero language picks both Japanese menus.
    m_bJapanese = m_nLanguage == 1;
    m_menu.LoadMenu(m_nLanguage ? IDR_CTL_MENU_JP : IDR_CTL_MENU);
    m_shortMenu.LoadMenu(m_nLanguage ? IDR_CTL_SHORT_MENU_JP : IDR_CTL_SHORT_MENU);

    // The display rectangle starts empty.
    m_rcDisplay.SetRect(0, 0, 0, 0);

    // The control's info blocks are 48 bytes long, in both headers.
    m_qlxHeader.file = InitialFileHeader();
    // The stored-frame header carries the compressed FOURCC_ADV1 tag and the decoded header
    // BI_RGB, so one describes frames as saved and the other the bitmap drawn.
    m_qlxHeader.info = InitialInfoHeader(FOURCC_ADV1);
    m_qlxHeader.info.biSize = QLX_INFO_BLOCK_SIZE;
    m_decodedHeader.file = InitialFileHeader();
    m_decodedHeader.info = InitialInfoHeader(BI_RGB);
    m_decodedHeader.info.biSize = QLX_INFO_BLOCK_SIZE;

    // Each control owns its decoder handle, released in the destructor; the handle is not checked
    // here.
    m_decompress.hDecoder = init_decompress601_v2(0, 0);

    // A null-window DC gives the screen's format, so the 720 by 720 offscreen bitmap matches the
    // display; on failure m_pOffscreen is left null instead of pointing at a bitmap that was never
    // created, and the destructor's delete suits both cases.
    CClientDC screen(nullptr);
    m_pOffscreen = new CBitmap;
    if (!m_pOffscreen->CreateCompatibleBitmap(&screen, 720, 720)) {
        delete m_pOffscreen;
        m_pOffscreen = nullptr;
    }
}

// The client is deleted before the decoder is finalised; only the full menu is destroyed here.
CQuelixCtrl::~CQuelixCtrl() {
    m_menu.DestroyMenu();
    delete m_pClient;
    m_pClient = nullptr;
    finalize_decompress601_v2(m_decompress.hDecoder);
    delete m_pOffscreen;
}

void CQuelixCtrl::DoPropExchange(CPropExchange* pPX) {
    // The version is exchanged before any property, so loading sees the stored version first.
    ExchangeVersion(pPX, MAKELONG(QUELIX_TLIB_MINOR, QUELIX_TLIB_MAJOR));
    COleControl::DoPropExchange(pPX);
    // SRC defaults to empty and the pulling delay to 0; with a delay of 0 the URL is never asked
    // for again.
    PX_String(pPX, "SRC", m_strSRC, "");
    PX_Short(pPX, "ClientPullingDelay", m_clientPullingDelay, 0);
    PX_Short(pPX, "ShowText", m_showText);
    // A non-empty SRC starts the image download through m_imagePath and cuts the overlay items
    // down to 1.
    if (!m_strSRC.IsEmpty()) {
        Load(m_strSRC, m_imagePath);
        m_nOverlayItems = 1;
    }
    // Only a stored value of 1 turns the text on; any other value leaves m_bShowText as it was,
    // unlike OnShowTextChanged, which clears it.
    if (m_showText == 1) m_bShowText = 1;
}

// The image loader's ring and byte count are cleared before the base class resets its own state.
void CQuelixCtrl::OnResetState() {
    m_imagePath.ResetData();
    COleControl::OnResetState();
}

HRESULT CQuelixCtrl::GetTypeInfoCount(UINT* pctinfo) {
    // A null output pointer gets E_POINTER; otherwise exactly one type info is reported.
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

// clipPaintDC alone: the paint DC is clipped to the control's area.
DWORD CQuelixCtrl::GetControlFlags() { return clipPaintDC; }

int CQuelixCtrl::OnCreate(CREATESTRUCTA* lpCreateStruct) {
    // Only the base class's -1 failure is passed on; every other result becomes 0.
    if (COleControl::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

// Event identifier 1 is onConnect, the only entry of the event map, fired with no parameters.
void CQuelixCtrl::FireonConnect() { FireEvent(1, EVENT_PARAM(VTS_NONE)); }

// ---- change notifications ----

void CQuelixCtrl::OnPropertyChanged() { SetModifiedFlag(TRUE); }

void CQuelixCtrl::OnImgQualityChanged() {
    // The quality, cut to a byte, reaches the server only while a client exists; otherwise it is
    // just stored and marked modified.
    if (m_pClient) m_pClient->SetQualityLevel((BYTE)m_imgQuality);
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnFrameRateChanged() {
    // A negative rate would hand the window timer a huge unsigned period; such a rate
    // is taken as its magnitude, so a slip of sign still paces frames as asked.
    const int rate = m_frameRate < 0 ? -m_frameRate : m_frameRate;
    // For example, a rate of 10 gives a 100 ms period, -4 gives 250 ms, and 0 falls back to 25 ms.
    m_nFramePeriod = rate == 0 ? 25 : 1000 / rate;
    // Playback is restarted only when the frame timer is running, so the new period takes effect
    // while a stopped control stays stopped.
    if (m_nFrameTimer) {
        Stop();
        Play();
    }
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnProgressiveModeChanged() {
    if (m_pClient) m_pClient->SetProgressiveMode((BYTE)m_progressiveMode);
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnSingleShotModeChanged() {
    // Playback is always restarted; then the 500 ms single-shot timer starts only when there is a
    // window and no timer yet, or is killed and its id cleared when the mode is off.
    Stop();
    Play();
    if (m_singleShotMode) {
        if (m_hWnd && !m_nSingleShotTimer) m_nSingleShotTimer = SetTimer(TIMER_SINGLE_SHOT, 500);
    } else if (m_nSingleShotTimer) {
        KillTimer(TIMER_SINGLE_SHOT);
        m_nSingleShotTimer = 0;
    }
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnGrayModeChanged() {
    if (m_pClient) m_pClient->SetGrayMode((BYTE)m_grayMode);
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnVideoSourceChanged() {
    if (m_pClient) {
        m_pClient->SetVideoSource((BYTE)m_videoSource);
        // A new video source also asks the server for its parameters again.
        m_pClient->ReqParameters();
    }
    SetModifiedFlag(TRUE);
}

void CQuelixCtrl::OnShowTextChanged() {
    // Any value other than 1 turns the text off.
    m_bShowText = m_showText == 1 ? 1 : 0;
    SetModifiedFlag(TRUE);
}

// ---- size and About ----

void CQuelixCtrl::SetFixedWinSize(short width, short height) {
    // The fixed size is recorded before the resize, so the resize already sees the size as fixed.
    m_bFixedSize = 1;
    m_nFixedWidth = width;
    m_nFixedHeight = height;
    ResizeWindow(width, height, TRUE);
}

void CQuelixCtrl::AboutBox() {
    // The About dialog runs modally with no parent window given.
    CDialog dlgAbout(IDD_ABOUTBOX_QUELIX);
    dlgAbout.DoModal();
}
