// A periodic multimedia timer that calls a function with a pointer on the
// timer's thread. Kill returns only when no tick runs any more and none will start.
#pragma once

#include "mmtimer/mmsystem.h"

class CPeriodicTimer {
public:
    typedef void (*Callback)(void* user);

    CPeriodicTimer() = default;
    ~CPeriodicTimer() { Kill(); }
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    BOOL Create(UINT period, UINT resolution, void* user, Callback callback);
    void Kill();

private:
    static void TimeProc(UINT id, UINT msg, DWORD_PTR_T user, DWORD_PTR_T dw1, DWORD_PTR_T dw2);

    Callback m_pfnCallback = nullptr;
    void* m_pUser = nullptr;
    UINT m_nPeriod = 0;
    UINT m_nResolution = 0;
    UINT m_nTimerId = 0;
};
