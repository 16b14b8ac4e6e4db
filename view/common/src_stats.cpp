/*
 * Counts received images and bytes, then turns the counts into per-second rates on each statistics
 * tick.
 */
#include "view/common/src_stats.h"

#include <climits>

namespace {
// Rounds up. For example, a count of 7 over 2 seconds gives (7 + 1) / 2 = 4. With zero seconds the
// count is kept for the next tick.
int RatePerSecond(int* count, DWORD seconds) {
    if (seconds == 0 || *count == 0) return 0;
    const int rate = int((unsigned(*count) + seconds - 1) / seconds);
    *count = 0;
    return rate;
}
}  // namespace

void CountSrcImage(int* pFrames, int* pBytes, int nLength) {
    // Both counts saturate at INT_MAX instead of wrapping to negative.
    if (*pFrames < INT_MAX) ++*pFrames;
    *pBytes = *pBytes > INT_MAX - nLength ? INT_MAX : *pBytes + nLength;
}

void TakeSrcRates(DWORD now, DWORD* pLastTick, int* pFrames, int* pBytes, int* pFps, int* pBps) {
    // Unsigned difference: a wrap of the tick count is a period like any other.
    const DWORD seconds = (now - *pLastTick) / 1000;
    *pLastTick = now;
    // Whole seconds only: 2500 ms gives 2 and 999 ms gives 0, which leaves both counts uncleared.
    const int fps = RatePerSecond(pFrames, seconds);
    const int bps = RatePerSecond(pBytes, seconds);
    if (pFps) *pFps = fps;
    if (pBps) *pBps = bps;
}
