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
    std::vector<Timer> timers;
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

// Paint (paint.cpp): a window of this thread that needs painting, matching the filter.
HWND FindWindowNeedingPaint(DWORD thread, HWND filter);

bool MessageMatches(const MSG& m, HWND filter, UINT min, UINT max);

}  // namespace qplatform::detail
