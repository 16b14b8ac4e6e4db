// The statistics of URL images: the images and bytes counted since the last
// statistics tick, turned into rates per second on the next tick.
#pragma once

#include "win/system.h"

// One more image of `length` bytes. The byte count stops at its top when no tick
// takes it (a view without a window).
void CountSrcImage(int* pFrames, int* pBytes, int nLength);

// The rates since *pLastTick, rounded up; a count is cleared only when it was turned
// into a rate, so a tick less than a second after the last gives 0 and keeps both.
// *pLastTick := now. A null rate pointer receives nothing.
void TakeSrcRates(DWORD now, DWORD* pLastTick, int* pFrames, int* pBytes, int* pFps, int* pBps);
