/*
 * Wraps timeSetEvent. Create stores the callback and pointer and starts a periodic event whose
 * TimeProc forwards each tick to them. Kill stops the event and zeroes the id, so a second Kill
 * does nothing.
 */
#include "audioctl/periodictimer.h"

BOOL CPeriodicTimer::Create(UINT period, UINT resolution, void* user, Callback callback) {
    m_nPeriod = period;
    m_nResolution = resolution;
    m_pUser = user;
    m_pfnCallback = callback;
    m_nTimerId = timeSetEvent(period, resolution, &CPeriodicTimer::TimeProc, reinterpret_cast<DWORD_PTR_T>(this),
                              TIME_PERIODIC);
    return m_nTimerId != 0;
}

void CPeriodicTimer::Kill() {
    if (m_nTimerId == 0) return;
    timeKillEvent(m_nTimerId);
    m_nTimerId = 0;
}

void CPeriodicTimer::TimeProc(UINT, UINT, DWORD_PTR_T user, DWORD_PTR_T, DWORD_PTR_T) {
    auto* self = reinterpret_cast<CPeriodicTimer*>(user);
    self->m_pfnCallback(self->m_pUser);
}
