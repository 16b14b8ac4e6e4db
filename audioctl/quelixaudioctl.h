// The audio control: no visible content; it makes its sound device with its window,
// connects when its persisted IP_ADDR is set, and offers Mute, Volume and Connect.
#pragma once

#include "audioctl/audioplayer.h"
#include "audioctl/sounddevice.h"
#include "mfc/ole_control.h"

class CQuelixAudioCtrl : public COleControl {
    DECLARE_DYNCREATE(CQuelixAudioCtrl)
    DECLARE_OLECREATE_EX(CQuelixAudioCtrl)
    DECLARE_OLETYPELIB(CQuelixAudioCtrl)
    DECLARE_PROPPAGEIDS(CQuelixAudioCtrl)
    DECLARE_OLECTLTYPE(CQuelixAudioCtrl)
public:
    CQuelixAudioCtrl();
    ~CQuelixAudioCtrl() override;

    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid) override;
    void DoPropExchange(CPropExchange* pPX) override;

    BOOL Connect(LPCSTR lpszAddress, long nPort);

protected:
    afx_msg int OnCreate(CREATESTRUCTA* lpCreateStruct);
    void OnMuteChanged();
    void OnVolumeChanged();
    void ConnectToServer();
    void ClosePlayer();

    DECLARE_DISPATCH_MAP()
    DECLARE_EVENT_MAP()
    DECLARE_MESSAGE_MAP()

    BOOL m_bMute = FALSE;
    short m_nVolume = 0;
    CSoundDevice* m_pSoundDevice = nullptr;
    CAudioPlayer* m_pPlayer = nullptr;
    short m_nPort = 0;
    CString m_strHost;
};
