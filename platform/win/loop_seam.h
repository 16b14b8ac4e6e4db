// The loop's seam: the layers that feed the message loop (sockets, URL downloads,
// audio) hand it a file descriptor to watch, with a callback run on the watching
// thread. Offered by the windows layer (win/loop.cpp); driven by winsock and the
// hosts. Nothing to install: the loop is always there.
#pragma once

#include <poll.h>

#include <functional>

#include "win/win.h"

namespace qplatform {

// events/revents are poll(2) flags. The callback runs on the owning thread's loop,
// from inside GetMessage/PeekMessage, and typically posts a window message.
using FdCallback = std::function<void(short revents)>;

// Watches fd on the loop of thread `thread` (the current one when 0). Returns an id > 0, or 0.
int WatchFd(int fd, short events, FdCallback callback, DWORD thread = 0);
// Changes what is watched; events 0 pauses the watch.
void SetWatchEvents(int id, short events);
void UnwatchFd(int id);

// Runs every ready posted message, fd callback and paint of the current thread, and the
// timers due when it began, without blocking; returns how many messages were dispatched.
// A WM_QUIT ends it, posted again for the outer loop, and sets *quit. For tests and hosts.
int PumpPendingMessages(bool* quit = nullptr);

}  // namespace qplatform
