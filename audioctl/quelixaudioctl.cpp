// The audio control object: its maps, persistence, window creation, connection and
// the change notifications of its two properties.
#include "audioctl/quelixaudioctl.h"

#include <cstdio>

#include "desktop/desktop.h"
#include "mfc/module_state.h"
#include "res/quelixaudio_ids.h"
#include "res/quelixaudio_resource.h"
#include "win/system.h"

IMPLEMENT_DYNCREATE(CQuelixAudioCtrl, COleControl)
QUELIXAUDIO_IMPLEMENT_OLECREATE(CQuelixAudioCtrl, "QUELIXAUDIO.QuelixAudioCtrl.1", QUELIXAUDIO_CTRL_CLSID_PARTS)
IMPLEMENT_OLETYPELIB(CQuelixAudioCtrl, LIBID_QUELIXAUDIOLib, QUELIXAUDIO_TLIB_MAJOR, QUELIXAUDIO_TLIB_MINOR)
IMPLEMENT_OLECTLTYPE(CQuelixAudioCtrl, IDS_QUELIXAUDIO, 0x20191)

BEGIN_PROPPAGEIDS(CQuelixAudioCtrl, 1)
PROPPAGEID(CLSID_QuelixAudioPropPage)
END_PROPPAGEIDS(CQuelixAudioCtrl)

BEGIN_MESSAGE_MAP(CQuelixAudioCtrl, COleControl)
ON_WM_CREATE()
ON_OLEVERB(AFX_IDS_VERB_EDIT, OnEdit)
ON_OLEVERB(AFX_IDS_VERB_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

// The positions in this map are the dispatch identifiers 1 to 3. The type library
// names property 2 "Volumn"; asked by name, the control answers to "Volume".
BEGIN_DISPATCH_MAP(CQuelixAudioCtrl, COleControl)
DISP_PROPERTY_NOTIFY(CQuelixAudioCtrl, "Mute", m_bMute, OnMuteChanged, VT_BOOL)
DISP_PROPERTY_NOTIFY(CQuelixAudioCtrl, "Volume", m_nVolume, OnVolumeChanged, VT_I2)
DISP_FUNCTION(CQuelixAudioCtrl, "Connect", Connect, VT_BOOL, VTS_BSTR VTS_I4)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CQuelixAudioCtrl, COleControl)
END_EVENT_MAP()

BOOL CQuelixAudioCtrl::CQuelixAudioCtrlFactory::UpdateRegistry(BOOL bRegister) {
    if (bRegister)
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_QUELIXAUDIO,
                                          IDB_QUELIXAUDIO, afxRegInsertable | afxRegApartmentThreading, 0x20191,
                                          LIBID_QUELIXAUDIOLib, QUELIXAUDIO_TLIB_MAJOR, QUELIXAUDIO_TLIB_MINOR);
    return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

CQuelixAudioCtrl::CQuelixAudioCtrl() { InitializeIIDs(&DIID__DQuelixAudio, &DIID__DQuelixAudioEvents); }

CQuelixAudioCtrl::~CQuelixAudioCtrl() {
    ClosePlayer();
    if (m_pSoundDevice) {
        m_pSoundDevice->Release();
        delete m_pSoundDevice;
        m_pSoundDevice = nullptr;
    }
    DestroyWindow();
}

void CQuelixAudioCtrl::OnDraw(CDC*, const CRect&, const CRect&) {}

void CQuelixAudioCtrl::DoPropExchange(CPropExchange* pPX) {
    ExchangeVersion(pPX, MAKELONG(0, 1));
    COleControl::DoPropExchange(pPX);
    PX_String(pPX, "IP_ADDR", m_strHost, "");
    PX_Short(pPX, "PORT", m_nPort, 8839);
}

int CQuelixAudioCtrl::OnCreate(CREATESTRUCTA* lpCreateStruct) {
    if (COleControl::OnCreate(lpCreateStruct) == -1) return -1;
    // A player may still hold a sound buffer of the old device: it goes first, so
    // that no buffer outlives the device it was made from.
    ClosePlayer();
    if (m_pSoundDevice) {
        m_pSoundDevice->Release();
        delete m_pSoundDevice;
        m_pSoundDevice = nullptr;
    }
    m_pSoundDevice = new CSoundDevice;
    if (!m_pSoundDevice->Init(m_hWnd)) {
        MessageBoxA(nullptr, "You must install the DirectX before using audio functions.", "Warnning", MB_OK);
        return -1;
    }
    if (!m_strHost.IsEmpty()) Connect(m_strHost, m_nPort);
    return 0;
}

BOOL CQuelixAudioCtrl::Connect(LPCSTR lpszAddress, long nPort) {
    const CString address(lpszAddress ? lpszAddress : "");  // may be m_strHost itself
    m_strHost = address;
    m_nPort = static_cast<short>(static_cast<unsigned long>(nPort) & 0xFFFF);
    ConnectToServer();
    return TRUE;
}

void CQuelixAudioCtrl::ClosePlayer() {
    if (!m_pPlayer) return;
    m_pPlayer->Close();
    delete m_pPlayer;
    m_pPlayer = nullptr;
}

void CQuelixAudioCtrl::ConnectToServer() {
    ClosePlayer();
    m_pPlayer = new CAudioPlayer;
    char server[100];
    const int needed = snprintf(server, sizeof server, "%s:%d", static_cast<LPCSTR>(m_strHost), m_nPort);
    // A text cut short would name another port; such a player opens nothing.
    m_pPlayer->Open(needed >= 0 && needed < static_cast<int>(sizeof server) ? server : nullptr, m_pSoundDevice);
    m_pPlayer->Start();
}

void CQuelixAudioCtrl::OnMuteChanged() {
    if (m_pPlayer) m_pPlayer->SetMute(m_bMute);
    SetModifiedFlag();
}

void CQuelixAudioCtrl::OnVolumeChanged() {
    if (m_nVolume >= 1 && m_nVolume <= 9 && m_pPlayer) m_pPlayer->SetVolume(m_nVolume);
    SetModifiedFlag();
}
