// The hosts' loop for a shown page, and what stops it (stop_request.h): SIGINT or
// SIGTERM, the window closing, the end of --seconds. A stop is seen between any two
// callbacks of the loop, and a page script running when it comes is cut short.
#pragma once

#include "stop_request.h"

namespace host {

class Presenter;

// Catches SIGINT and SIGTERM from now on: each asks for a stop (stop_request.h) and
// wakes the loop. Once, at start-up.
void CatchStopSignals();

// Dispatches the thread's messages until a stop; with a display the presenter takes
// the window's input every 30 ms, and a closed window is a stop.
void RunUntilStopped(Presenter& presenter);
// Once stopped, what the host still shows: the posted messages and paints pending now
// (at most kFinishingMessages), never a timer.
void FinishPending();
constexpr int kFinishingMessages = 1000;

}  // namespace host
