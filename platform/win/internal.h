// Internals shared by the files of the windows layer. Not for modules.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>

#include "win/win.h"

namespace qplatform::detail {

struct Window {
    HWND handle = nullptr;
    DWORD thread = 0;
    std::string class_name;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;         // WS_CHILD: the parent; otherwise the owner (or NULL)
    std::vector<HWND> children;    // topmost first
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};                   // in the parent's client coordinates; screen for top-level windows
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR user_data = 0;
    std::string text;
    bool has_update = false;
    RECT update{};                 // bounding rectangle of the update region, client coordinates
    bool erase_pending = false;
    bool destroying = false;
};

// A size or position as a window takes it (see QUELIX_MAX_WINDOW_SIZE).
inline int WindowExtent(int v) { return v < 0 ? 0 : v > QUELIX_MAX_WINDOW_SIZE ? QUELIX_MAX_WINDOW_SIZE : v; }
inline int WindowCoordinate(int v) {
    return v < -QUELIX_MAX_WINDOW_POSITION ? -QUELIX_MAX_WINDOW_POSITION
           : v > QUELIX_MAX_WINDOW_POSITION ? QUELIX_MAX_WINDOW_POSITION
                                            : v;
}

// The window table. Windows are read and changed under the table lock; window
// procedures are always called with the lock released.
std::recursive_mutex& TableLock();
// Holds the table lock for its scope.
class TableGuard {
public:
    TableGuard() : lock_(TableLock()) {}

private:
    std::lock_guard<std::recursive_mutex> lock_;
};
Window* FindWindowLocked(HWND hwnd);  // NULL when the handle is not (or no longer) a window
// As FindWindowLocked, for calls that fail on a bad handle: NULL also sets the last
// error to ERROR_INVALID_WINDOW_HANDLE.
Window* LookUpWindowLocked(HWND hwnd);
// False, with ERROR_INVALID_WINDOW_HANDLE as the last error, when hwnd is no window.
bool CheckWindow(HWND hwnd);
// The list a window sits in, topmost first: its parent's children, or the top-level windows.
std::vector<HWND>& SiblingsLocked(Window* w);
void RemoveFromList(std::vector<HWND>& list, HWND h);
std::vector<HWND>& TopLevelWindowsLocked();  // topmost first
// The first live window in creation order that pred accepts (called under the table lock), or null.
HWND FirstWindowLocked(bool (*pred)(const Window&, void*), void* context);

WNDPROC WindowProcOf(HWND hwnd);

// ---- per-thread queues ----
struct FdWatch {
    int fd = -1;
    short events = 0;
    std::shared_ptr<std::function<void(short)>> callback;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    bool taken = false;  // its WM_TIMER was taken; due again a period after it was handled
};

// A thread's timers, found by window and id, and kept in the order they fall due (ties
// in the order they were set): each take and each change costs a logarithm of their
// number, however many a page queues. A re-arm moves the timer's node, allocating nothing.
class TimerSet {
public:
    Timer* Find(HWND hwnd, UINT_PTR id);
    // Adds the timer, or replaces the one of its window and id.
    void Set(const Timer& timer);
    bool Remove(HWND hwnd, UINT_PTR id);
    void RemoveWindow(HWND hwnd);
    void Reschedule(Timer* timer, uint64_t due);
    uint64_t EarliestDue() const { return by_due_.empty() ? UINT64_MAX : by_due_.begin()->first; }
    // The earliest timer due by `until` that accepts takes, or null.
    template <typename Accepts>
    Timer* FirstDue(uint64_t until, Accepts accepts) {
        for (auto it = by_due_.begin(); it != by_due_.end() && it->first <= until; ++it) {
            Timer& t = by_key_.find(it->second)->second.timer;
            if (accepts(t)) return &t;
        }
        return nullptr;
    }

private:
    using Key = std::pair<uintptr_t, UINT_PTR>;
    struct Entry {
        Timer timer;
        std::multimap<uint64_t, Key>::iterator slot;
    };
    static Key KeyOf(HWND hwnd, UINT_PTR id) { return {reinterpret_cast<uintptr_t>(hwnd), id}; }
    std::map<Key, Entry> by_key_;
    std::multimap<uint64_t, Key> by_due_;
};

// Posted messages in order: a ring that keeps its room, so posting allocates only to grow.
class PostedMessages {
public:
    size_t size() const { return count_; }
    MSG& operator[](size_t i) { return ring_[(head_ + i) & (ring_.size() - 1)]; }
    void push_back(const MSG& m) {
        if (count_ == ring_.size()) Grow();
        ++count_;
        (*this)[count_ - 1] = m;
    }
    void erase(size_t i) {
        if (i == 0) {
            head_ = (head_ + 1) & (ring_.size() - 1);
        } else {
            for (size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
        }
        --count_;
    }

private:
    void Grow() {
        std::vector<MSG> next(ring_.empty() ? 64 : ring_.size() * 2);  // a power of two
        for (size_t k = 0; k < count_; ++k) next[k] = (*this)[k];
        ring_.swap(next);
        head_ = 0;
    }
    std::vector<MSG> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct ThreadQueue {
    DWORD thread = 0;
    int wake_fd = -1;  // eventfd; any thread writes it to wake the loop
    std::mutex mutex;
    PostedMessages posted;
    bool quit = false;
    int quit_code = 0;
    std::map<int, FdWatch> watches;
    std::vector<pollfd> poll_fds;  // the loop's poll set, reused
    std::vector<int> poll_ids;     // the watch of each entry after the first
    TimerSet timers;
    // A pump takes only the timers due when it began, however long their callbacks take.
    uint64_t timer_horizon = UINT64_MAX;
    DWORD last_message_time = 0;

    ThreadQueue();
    ~ThreadQueue();
    void Wake();
};

// The queue of a thread, or null.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);
// The queue of a thread; 0 or the calling thread's id makes the caller's if it has none yet.
std::shared_ptr<ThreadQueue> QueueForThread(DWORD thread);
ThreadQueue& CurrentQueue();
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();

// The loop's wait (loop.cpp): runs the callbacks of ready descriptors, waiting up to
// timeout_ms (-1: no limit) for one or for a wake.
void PollOnce(ThreadQueue& q, int timeout_ms);

// Timers (timers.cpp), consulted by the loop.
// Earliest due time of the queue's timers matching the filter, or UINT64_MAX.
uint64_t EarliestTimerDue(ThreadQueue& q);
// Takes a due timer matching the filter into msg; reschedules it when remove is set.
bool TakeDueTimer(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg);
void RemoveTimersOfWindow(HWND hwnd);
bool IsLiveTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc);
// After a timer's WM_TIMER was handled: due again a period from now, as desktop timers are,
// so a callback longer than its period still leaves the queue room.
void RearmHandledTimer(HWND hwnd, UINT_PTR id);

// Paint (paint.cpp): a window of this thread that needs painting, matching the filter.
HWND FindWindowNeedingPaint(DWORD thread, HWND filter);

bool MessageMatches(const MSG& m, HWND filter, UINT min, UINT max);

}  // namespace qplatform::detail
