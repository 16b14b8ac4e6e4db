#include "audioctl/sounddevice.h"

BOOL CSoundDevice::Init(HWND hwnd) {
    if (m_pDirectSound) return TRUE;
    if (!hwnd) return FALSE;
    m_hWnd = hwnd;
    if (FAILED(DirectSoundCreate(nullptr, &m_pDirectSound, nullptr))) {
        m_pDirectSound = nullptr;
        return FALSE;
    }
    // A refused level keeps the object: the next Init answers TRUE at once.
    return SUCCEEDED(m_pDirectSound->SetCooperativeLevel(m_hWnd, DSSCL_PRIORITY));
}

void CSoundDevice::Release() {
    if (!m_pDirectSound) return;
    m_pDirectSound->Release();
    m_pDirectSound = nullptr;
}
