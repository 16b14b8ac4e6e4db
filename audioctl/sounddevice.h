// The DirectSound object of one audio control, made with the control's window.
#pragma once

#include "dsound/dsound.h"

class CSoundDevice {
public:
    CSoundDevice() = default;
    ~CSoundDevice() { Release(); }
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    BOOL Init(HWND hwnd);
    void Release();
    LPDIRECTSOUND GetDirectSound() const { return m_pDirectSound; }

private:
    HWND m_hWnd = nullptr;
    LPDIRECTSOUND m_pDirectSound = nullptr;
};
