/*
 * Tests of the message loop, using RecordingWindowTest's windows with its message log and paint
 * list. They check that sent messages run at once and posted ones wait for the loop, that paint
 * comes last with merged invalid areas, and that hidden or empty windows are not painted. They
 * also check that a nested modal loop still delivers timers and posted messages, that thread posts
 * and watched descriptors wake or run on a blocked loop, and that WM_QUIT comes after earlier
 * posts. Watchdog bounds the waits that should return at once.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "recording_window.h"

namespace {

// Private message numbers above WM_USER, so they cannot clash with the messages windows get on
// their own.
constexpr UINT WM_A = WM_USER + 10;
constexpr UINT WM_B = WM_USER + 11;
constexpr UINT WM_C = WM_USER + 12;

class MessageLoopTest : public RecordingWindowTest {};

TEST_F(MessageLoopTest, SentMessagesArriveAtOncePostedOnesInOrder) {
    HWND h = Make(WS_VISIBLE);
    // The pump and the clear that follows drop the messages from window creation, so only the
    // test's own messages are logged.
    qplatform::PumpPendingMessages();
    log_.clear();
    PostMessageA(h, WM_A, 1, 0);
    PostMessageA(h, WM_B, 2, 0);
    SendMessageA(h, WM_C, 3, 0);
    // SendMessageA runs the handler before it returns, while the two posts wait until the next
    // pump.
    EXPECT_EQ(MessagesTo(h), (std::vector<UINT>{WM_C}));
    qplatform::PumpPendingMessages();
    EXPECT_EQ(MessagesTo(h), (std::vector<UINT>{WM_C, WM_A, WM_B}));
}

TEST_F(MessageLoopTest, PaintComesOnlyWhenNothingElseIsQueuedAndMergesInvalidations) {
    HWND h = Make(WS_VISIBLE);
    qplatform::PumpPendingMessages();
    log_.clear();
    paints_.clear();
    // The union of a and b is left min(10,50)=10, top min(10,30)=10, right max(20,60)=60 and
    // bottom max(20,40)=40, which is the merged rect checked below.
    RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
    InvalidateRect(h, &a, FALSE);
    PostMessageA(h, WM_A, 0, 0);
    // Only this invalidation asks for an erase, yet it is enough for one WM_ERASEBKGND covering
    // the whole merged region.
    InvalidateRect(h, &b, TRUE);
    PostMessageA(h, WM_B, 0, 0);

    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_A);
    DispatchMessageA(&m);
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_B);
    DispatchMessageA(&m);
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&m);
    // PM_NOREMOVE only looks, so this confirms that no second paint is waiting.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "painted once, nothing left";

    ASSERT_EQ(paints_.size(), 1u);
    RECT merged{10, 10, 60, 40};
    EXPECT_TRUE(EqualRect(&paints_[0], &merged));
    EXPECT_EQ(Count(h, WM_ERASEBKGND), 1) << "one erase for the merged region";
}

TEST_F(MessageLoopTest, UpdateWindowPaintsAtOnceAndHiddenOrEmptyWindowsNeverPaint) {
    HWND shown = Make(WS_VISIBLE);
    HWND hidden = Make(0);
    // A visible child with a zero-size rect, which has nothing to paint.
    HWND empty = Make(WS_CHILD | WS_VISIBLE, shown, {0, 0, 0, 0});
    qplatform::PumpPendingMessages();
    log_.clear();
    InvalidateRect(shown, nullptr, FALSE);
    InvalidateRect(hidden, nullptr, FALSE);
    InvalidateRect(empty, nullptr, FALSE);
    // UpdateWindow paints before it returns, and the count stays at 1 after the pump because that
    // paint cleared the update region.
    UpdateWindow(shown);
    EXPECT_EQ(Count(shown, WM_PAINT), 1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(shown, WM_PAINT), 1);
    EXPECT_EQ(Count(hidden, WM_PAINT), 0);
    EXPECT_EQ(Count(empty, WM_PAINT), 0);
    // The hidden window keeps its update region and is painted only once it is shown.
    ShowWindow(hidden, SW_SHOW);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(hidden, WM_PAINT), 1) << "the update waits until the window is shown";
}

// A handler that runs a nested loop, as a modal dialog does, until told to stop.
std::atomic<bool> g_end_modal{false};
// ModalProc records each message its nested loop takes here; each test sets it to a vector of its
// own.
std::vector<UINT>* g_seen_in_modal = nullptr;

// WM_A runs a nested loop that stops when g_end_modal is set or GetMessageA returns false; WM_B
// sets the flag, and a WM_TIMER sets it after being dispatched.
LRESULT ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_A) {
        MSG msg;
        while (!g_end_modal && GetMessageA(&msg, nullptr, 0, 0)) {
            g_seen_in_modal->push_back(msg.message);
            DispatchMessageA(&msg);
            if (msg.message == WM_TIMER) g_end_modal = true;
        }
        return 0;
    }
    if (m == WM_B) g_end_modal = true;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(MessageLoopTest, NestedModalLoopKeepsDispatchingTimersAndPostedMessages) {
    HWND h = MakeWithProc(ModalProc, "ModalTestWindow");
    HWND other = Make(0);
    std::vector<UINT> seen;
    g_seen_in_modal = &seen;
    g_end_modal = false;

    // With a null callback SetTimer returns the id it was given, 7, and advancing the clock by the
    // period makes the timer due.
    ASSERT_EQ(SetTimer(other, 7, 100, nullptr), 7u);
    qplatform::AdvanceClock(100);
    PostMessageA(other, WM_C, 0, 0);
    PostMessageA(h, WM_B, 0, 0);  // ends the modal loop once reached
    SendMessageA(h, WM_A, 0, 0);  // runs the nested loop until WM_B
    // WM_B ends the loop before the timer is taken, so the due timer is still waiting.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_C, WM_B})) << "posted messages before the timer";
    g_end_modal = false;
    // The timer is still due: the nested loop delivers it after the posted message.
    PostMessageA(other, WM_C, 0, 0);
    seen.clear();
    SendMessageA(h, WM_A, 0, 0);
    // This time only WM_C is queued ahead of the timer, so WM_TIMER is taken next and ends the
    // nested loop.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_C, static_cast<UINT>(WM_TIMER)}));
    qplatform::PumpPendingMessages();
    // The timer reached other once, and both WM_C posts were dispatched through the nested loops.
    EXPECT_EQ(Count(other, WM_TIMER), 1);
    EXPECT_EQ(Count(other, WM_C), 2);
}

TEST_F(MessageLoopTest, PostThreadMessageFromAnotherThreadWakesABlockedLoop) {
    qplatform::UseRealClock();
    DWORD me = GetCurrentThreadId();
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // make sure this thread has a queue
    std::thread poster([me] {
        // The delay gives GetMessageA time to block before the post arrives.
        usleep(20000);
        EXPECT_TRUE(PostThreadMessageA(me, WM_A, 42, 7));
    });
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));  // blocks until the post
    poster.join();
    // A thread message has no window, so hwnd is null.
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, WM_A);
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_EQ(m.lParam, 7);
    // An id that has no queue makes the post fail with ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageA(0xFFFFFFF0u, WM_A, 0, 0)) << "a thread without a queue";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageLoopTest, WatchedDescriptorRunsItsCallbackOnTheLoop) {
    int fds[2];
    // O_NONBLOCK lets the callback's read loop stop when the pipe is empty instead of blocking.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    HWND h = Make(0);
    int calls = 0;
    // The callback runs on the loop thread during a pump and drains the pipe, so POLLIN is not
    // still ready on the next pump.
    int id = qplatform::WatchFd(fds[0], POLLIN, [&](short revents) {
        ++calls;
        char c;
        while (read(fds[0], &c, 1) == 1) {
        }
        EXPECT_TRUE(revents & POLLIN);
        PostMessageA(h, WM_A, 0, 0);
    });
    ASSERT_GT(id, 0);
    qplatform::PumpPendingMessages();
    // Nothing has been written yet, so the descriptor is not ready.
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(calls, 1);
    // The message posted from the callback is dispatched in the same pump.
    EXPECT_EQ(Count(h, WM_A), 1);
    qplatform::UnwatchFd(id);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    qplatform::PumpPendingMessages();
    // After UnwatchFd a write no longer reaches the callback.
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(MessageLoopTest, QuitEndsGetMessageAfterPostedMessages) {
    HWND h = Make(0);
    PostMessageA(h, WM_A, 0, 0);
    // The quit is posted after WM_A, so WM_A comes first; then GetMessageA returns false with
    // WM_QUIT and the exit code 3 in wParam.
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_A);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

}  // namespace

namespace {

// Unblocks the calling thread's loop with a thread message once `ms` of real time passed
// without Done(): a wait that should have ended at once cannot hang the test.
class Watchdog {
public:
    // worker_ is declared last, so thread_, the mutex, the condition variable and both flags are
    // set up before the worker thread starts using them.
    explicit Watchdog(int ms) : thread_(GetCurrentThreadId()), worker_([this, ms] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait returns false only when the time ran out without Done; the thread message then
        // wakes the blocked loop.
        if (!done_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
            fired_ = true;
            PostThreadMessageA(thread_, WM_NULL, 0, 0);
        }
    }) {}
    // Destruction calls Done, so the worker is joined even when an ASSERT leaves the test early; a
    // second Done skips the join because the thread is no longer joinable.
    ~Watchdog() { Done(); }
    void Done() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        if (worker_.joinable()) worker_.join();
    }
    bool Fired() const { return fired_; }

private:
    DWORD thread_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread worker_;
};

// The thread does not wake its own queue when it posts: the wait must look at the queue first.
TEST_F(MessageLoopTest, WaitMessageReturnsAtOnceForAMessageTheThreadPostedItself) {
    HWND h = Make(0);
    MSG m;
    ASSERT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "no timers, nothing queued";
    // Posted once to a window and once to the thread, through a null hwnd.
    for (HWND to : {h, static_cast<HWND>(nullptr)}) {
        ASSERT_TRUE(PostMessageA(to, WM_A, 0, 0));
        Watchdog watchdog(5000);
        EXPECT_TRUE(WaitMessage());
        watchdog.Done();
        EXPECT_FALSE(watchdog.Fired()) << "WaitMessage slept on a message of its own thread";
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_A, WM_A, PM_REMOVE));
        EXPECT_EQ(m.hwnd, to);
        // Empties the queue, including any WM_NULL from the watchdog, before the next round.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

// A handler that posts again at once keeps a message ready all the time; the descriptors'
// callbacks still run before each message is taken.
TEST_F(MessageLoopTest, GetMessageRunsDescriptorCallbacksWhileASelfPostingHandlerKeepsTheQueueBusy) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    // takenAtCallback stays -1 until the callback first runs, then keeps the number of messages
    // taken by that time.
    int taken = 0, takenAtCallback = -1;
    int id = qplatform::WatchFd(fds[0], POLLIN, [&](short) {
        char c;
        while (read(fds[0], &c, 1) == 1) {
        }
        if (takenAtCallback < 0) takenAtCallback = taken;
    });
    ASSERT_GT(id, 0);
    // From here on each taken WM_A is posted again, so the queue is never empty.
    ASSERT_TRUE(PostMessageA(nullptr, WM_A, 0, 0));
    for (; taken < 50; ++taken) {
        if (taken == 10) {
            // The write happens before the eleventh take, so the callback must run inside that
            // GetMessageA while taken is still 10.
            ASSERT_EQ(write(fds[1], "x", 1), 1);
        }
        MSG m;
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        ASSERT_EQ(m.message, WM_A);
        PostMessageA(nullptr, WM_A, 0, 0);  // the handler's own post
    }
    EXPECT_EQ(takenAtCallback, 10) << "the ready descriptor waited behind the posted messages";
    qplatform::UnwatchFd(id);
    MSG m;
    // Takes off the WM_A left by the last post.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
