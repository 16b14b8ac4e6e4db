// Whether a host is to stop: the person running it asked (a signal, its window closed)
// or the end of --seconds passed. Long reads, the reading of a page, the page's scripts
// and its loop look at it, so no page keeps a host from stopping.
#pragma once

namespace host {

// Safe in a signal handler; a signal's number sets the exit status StopStatus gives.
void RequestStop(int signal = 0);
// The end of --seconds: `seconds` from now, on the platform clock.
void StopAfter(double seconds);
bool StopRequested();
// When --seconds ends, in platform milliseconds; 0 when it has no end.
unsigned long long StopTime();
// 128 and the signal's number after a stop by a signal, as shells give (130 for SIGINT,
// 143 for SIGTERM); 0 otherwise.
int StopStatus();
// For tests, which ask for a stop in one case and not in the next.
void ClearStopRequest();

}  // namespace host
