// Multimedia services: the wave format record shared by the codec and sound
// layers, and the multimedia timers (timeSetEvent), which call back on a timer
// thread of their own and read the platform clock.
#pragma once

#include "win/win.h"

typedef UINT MMRESULT;
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

// ---- wave formats (18 bytes, packed as on the wire and in files) ----
#define WAVE_FORMAT_PCM 1
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;  // bytes of format-specific data after the record
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
typedef WAVEFORMATEX* LPWAVEFORMATEX;

// ---- multimedia timers ----
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
typedef void (*LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR_T dwUser, DWORD_PTR_T dw1, DWORD_PTR_T dw2);

// Starts a timer that calls fptc with dwUser every uDelay ms (TIME_PERIODIC) or
// once (TIME_ONESHOT), on a thread of its own; ticks of one timer never overlap.
// Returns the timer's id, 0 on failure. The resolution is accepted and not needed.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR_T dwUser, UINT fuEvent);
// Ends a timer. Returns only when no tick of it runs any more and none will start
// (from inside its own tick: none will start after that tick).
MMRESULT timeKillEvent(UINT uTimerID);
