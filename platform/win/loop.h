// The seam between the message loop and the layers that feed it (sockets, URL downloads):
// a file descriptor watched by the loop of one thread, with a callback run on that thread.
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

// Runs every ready posted message, fd callback, timer and paint of the current thread
// without blocking; returns how many messages were dispatched. For tests and hosts.
int PumpPendingMessages();

}  // namespace qplatform
