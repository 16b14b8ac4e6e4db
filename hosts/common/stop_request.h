// Whether the person running a host asked it to stop (a signal): long reads and
// the reading of a page look at it, so no page keeps a host from stopping.
#pragma once

namespace host {

// Safe in a signal handler.
void RequestStop();
bool StopRequested();
// For tests, which ask for a stop in one case and not in the next.
void ClearStopRequest();

}  // namespace host
