// Per-thread message queues: posting, sending, and retrieval for GetMessage and
// PeekMessage in the order posted messages, WM_QUIT, WM_PAINT, WM_TIMER. The wait
// itself (poll(2) on the queue's eventfd and the watched descriptors) is in loop.cpp.
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <unordered_map>

#include "win/clock.h"
#include "win/internal.h"

namespace qplatform::detail {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    int clock_listener = 0;
};

Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

void WakeAll() {
    for (auto& q : AllQueues()) q->Wake();
}

struct ThreadQueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~ThreadQueueHolder() {
        if (!queue) return;
        std::lock_guard<std::mutex> lock(R().mutex);
        R().queues.erase(queue->thread);
    }
};

thread_local ThreadQueueHolder t_queue;

}  // namespace

ThreadQueue::ThreadQueue() { wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

ThreadQueue::~ThreadQueue() {
    if (wake_fd >= 0) close(wake_fd);
}

void ThreadQueue::Wake() {
    // The owning thread is not waiting: it looks at its queue again before its next poll.
    if (thread == GetCurrentThreadId()) return;
    uint64_t one = 1;
    ssize_t r = write(wake_fd, &one, sizeof one);
    (void)r;  // a full counter still wakes the loop
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
    std::lock_guard<std::mutex> lock(R().mutex);
    auto it = R().queues.find(thread);
    return it == R().queues.end() ? nullptr : it->second.lock();
}

std::shared_ptr<ThreadQueue> QueueForThread(DWORD thread) {
    if (thread == 0 || thread == GetCurrentThreadId()) return QueueOf(CurrentQueue().thread);
    return QueueOf(thread);
}

std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    std::lock_guard<std::mutex> lock(R().mutex);
    for (auto& [id, weak] : R().queues)
        if (auto q = weak.lock()) all.push_back(q);
    return all;
}

ThreadQueue& CurrentQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->thread = GetCurrentThreadId();
        std::lock_guard<std::mutex> lock(R().mutex);
        R().queues[q->thread] = q;
        if (!R().clock_listener) R().clock_listener = qplatform::AddClockListener(WakeAll);
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

bool MessageMatches(const MSG& m, HWND filter, UINT min, UINT max) {
    if (filter && filter != reinterpret_cast<HWND>(-1) && m.hwnd != filter && !IsChild(filter, m.hwnd))
        return false;
    if (filter == reinterpret_cast<HWND>(-1) && m.hwnd) return false;  // thread messages only
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

namespace {

bool TakePosted(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    std::lock_guard<std::mutex> lock(q.mutex);
    for (size_t i = 0; i < q.posted.size(); ++i) {
        if (!MessageMatches(q.posted[i], filter, min, max)) continue;
        *msg = q.posted[i];
        if (remove) q.posted.erase(i);
        return true;
    }
    return false;
}

bool TakeQuit(ThreadQueue& q, HWND filter, bool remove, MSG* msg) {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.quit || filter) return false;
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), {0, 0}};
    if (remove) q.quit = false;
    return true;
}

// One pass over the queue's sources (the descriptors are polled by the callers); true when
// msg holds a message.
bool Retrieve(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    if (TakePosted(q, filter, min, max, remove, msg)) return true;
    if (TakeQuit(q, filter, remove, msg)) return true;
    if (min == 0 && max == 0 ? true : (WM_PAINT >= min && WM_PAINT <= max)) {
        if (HWND h = FindWindowNeedingPaint(q.thread, filter)) {
            *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
            return true;
        }
    }
    return TakeDueTimer(q, filter, min, max, remove, msg);
}

int WaitTimeout(ThreadQueue& q) {
    if (qplatform::IsManualClock()) return -1;  // due timers come only with an advance, which wakes us
    uint64_t due = EarliestTimerDue(q);
    if (due == UINT64_MAX) return -1;
    uint64_t now = qplatform::NowMs();
    if (due <= now) return 0;
    return static_cast<int>(std::min<uint64_t>(due - now, INT_MAX));
}

}  // namespace

}  // namespace qplatform::detail

using namespace qplatform::detail;

DWORD GetCurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

namespace {

BOOL PostTo(DWORD thread, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto q = QueueForThread(thread);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}});
    }
    q->Wake();
    return TRUE;
}

}  // namespace

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostTo(GetCurrentThreadId(), nullptr, msg, wParam, lParam);
    DWORD thread;
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return FALSE;
        thread = w->thread;
    }
    return PostTo(thread, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (threadId == 0) {  // 0 is no thread, not "this one"
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostTo(threadId, nullptr, msg, wParam, lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return 0;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_FUNCTION);  // sending across threads is not offered
            return 0;
        }
        proc = w->proc;
    }
    return proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.quit = true;
    q.quit_code = exitCode;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !CheckWindow(hwnd)) return -1;
    ThreadQueue& q = CurrentQueue();
    // One poll per message: it waits only when nothing is ready, and the ready descriptors'
    // callbacks always run before a message is taken.
    for (;;) {
        MSG ready;
        PollOnce(q, Retrieve(q, hwnd, filterMin, filterMax, false, &ready) ? 0 : WaitTimeout(q));
        if (Retrieve(q, hwnd, filterMin, filterMax, true, msg)) break;
    }
    q.last_message_time = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    ThreadQueue& q = CurrentQueue();
    PollOnce(q, 0);
    if (!Retrieve(q, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, msg)) return FALSE;
    q.last_message_time = msg->time;
    return TRUE;
}

BOOL WaitMessage() {
    ThreadQueue& q = CurrentQueue();
    MSG m;
    PollOnce(q, Retrieve(q, nullptr, 0, 0, false, &m) ? 0 : WaitTimeout(q));
    return TRUE;
}

namespace {

LRESULT Deliver(const MSG* msg) {
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only a live timer's own procedure is called: a stray WM_TIMER carries no code.
        if (IsLiveTimer(msg->hwnd, msg->wParam, proc)) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    WNDPROC proc = WindowProcOf(msg->hwnd);
    if (!proc) return 0;  // the window is gone; its posted messages are dropped
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // namespace

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    LRESULT result = Deliver(msg);
    if (msg->message == WM_TIMER) RearmHandledTimer(msg->hwnd, msg->wParam);
    return result;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

DWORD GetMessageTime() { return CurrentQueue().last_message_time; }
