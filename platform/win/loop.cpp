// The message loop's wait: poll(2) on the queue's eventfd (posts from any thread,
// clock advances) and the descriptors other layers watch, with their callbacks run
// on the owning thread.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "win/clock.h"
#include "win/internal.h"
#include "win/loop_seam.h"

namespace qplatform::detail {

// Runs the callbacks of ready descriptors; waits up to timeout_ms (-1: no limit).
void PollOnce(ThreadQueue& q, int timeout_ms) {
    // The poll set is the queue's own, kept from poll to poll (only the owning thread polls).
    std::vector<pollfd>& fds = q.poll_fds;
    std::vector<int>& ids = q.poll_ids;
    fds.clear();
    ids.clear();
    fds.push_back(pollfd{q.wake_fd, POLLIN, 0});
    ids.push_back(0);
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (auto& [id, w] : q.watches)
            if (w.events) {
                fds.push_back(pollfd{w.fd, w.events, 0});
                ids.push_back(id);
            }
    }
    int n = poll(fds.data(), fds.size(), timeout_ms);
    if (n <= 0) return;
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        ssize_t r = read(q.wake_fd, &count, sizeof count);
        (void)r;
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        std::shared_ptr<std::function<void(short)>> cb;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            auto it = q.watches.find(ids[i]);
            if (it == q.watches.end() || !it->second.events) continue;  // removed meanwhile
            cb = it->second.callback;
        }
        (*cb)(fds[i].revents);
    }
}

}  // namespace qplatform::detail

using namespace qplatform::detail;

namespace {
std::atomic<int> g_next_watch{1};

// Which queue holds each watch, so that changing one finds it at once.
struct WatchOwners {
    std::mutex mutex;
    std::unordered_map<int, std::weak_ptr<ThreadQueue>> queues;
};
WatchOwners& Owners() {
    static auto* o = new WatchOwners;
    return *o;
}
}  // namespace

namespace qplatform {

int WatchFd(int fd, short events, FdCallback callback, DWORD thread) {
    std::shared_ptr<ThreadQueue> q = QueueForThread(thread);
    if (!q || fd < 0 || !callback) return 0;
    int id = g_next_watch++;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->watches[id] = FdWatch{fd, events, std::make_shared<std::function<void(short)>>(std::move(callback))};
    }
    {
        std::lock_guard<std::mutex> lock(Owners().mutex);
        Owners().queues[id] = q;
    }
    q->Wake();
    return id;
}

namespace {
template <typename F>
void WithWatch(int id, F f) {
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::mutex> lock(Owners().mutex);
        auto it = Owners().queues.find(id);
        if (it == Owners().queues.end()) return;
        q = it->second.lock();
    }
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        auto it = q->watches.find(id);
        if (it == q->watches.end()) return;
        f(q->watches, it);
    }
    q->Wake();
}
}  // namespace

void SetWatchEvents(int id, short events) {
    WithWatch(id, [&](auto&, auto it) { it->second.events = events; });
}

void UnwatchFd(int id) {
    WithWatch(id, [&](auto& map, auto it) { map.erase(it); });
    std::lock_guard<std::mutex> lock(Owners().mutex);
    Owners().queues.erase(id);
}

int PumpPendingMessages(bool* quit) {
    ThreadQueue& q = CurrentQueue();
    const uint64_t horizon = q.timer_horizon;  // a pump inside a pump keeps the outer one's
    q.timer_horizon = std::min(horizon, NowMs());
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the real loop
            if (quit) *quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    q.timer_horizon = horizon;
    return count;
}

}  // namespace qplatform
