// Multimedia timers on the manual clock: ticks as the clock moves, and a kill
// that waits for a running tick.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "mmtimer/mmsystem.h"
#include "win/clock.h"
#include "win/win.h"

namespace {

// CountTick fills this record through the timer's user value from the timer's thread while the
// test reads it, which is why count and thread are atomic.
struct Ticks {
    std::atomic<int> count{0};
    std::atomic<DWORD> thread{0};
    UINT id = 0;
};

void CountTick(UINT id, UINT, DWORD_PTR_T user, DWORD_PTR_T, DWORD_PTR_T) {
    auto* t = reinterpret_cast<Ticks*>(user);
    t->thread = GetCurrentThreadId();
    t->id = id;
    ++t->count;
}

class MmTimerTest : public testing::Test {
protected:
    // The manual clock makes each timer fire only when a test moves it with AdvanceClock, and
    // TearDown puts the real clock back so later tests are not left on it.
    void SetUp() override { qplatform::UseManualClock(1000); }
    void TearDown() override { qplatform::UseRealClock(); }
};

TEST_F(MmTimerTest, PeriodicTicksFollowTheClockOnTheTimersOwnThread) {
    Ticks ticks;
    const UINT id = timeSetEvent(80, 0, CountTick, reinterpret_cast<DWORD_PTR_T>(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    qplatform::AdvanceClock(79);
    EXPECT_EQ(ticks.count, 0);
    qplatform::AdvanceClock(1);  // the advance returns once the due tick has run
    EXPECT_EQ(ticks.count, 1);
    // The clock has moved 79 + 1 + 240 = 320 since the timer was set, so the due times 160, 240
    // and 320 add three ticks to the first one, for 4.
    qplatform::AdvanceClock(240);
    EXPECT_EQ(ticks.count, 4);
    EXPECT_NE(ticks.thread, GetCurrentThreadId());
    EXPECT_EQ(ticks.id, id);
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    // Without the kill, 800 more would have given ten ticks at a period of 80, so an unchanged
    // count shows that nothing fired after the kill.
    qplatform::AdvanceClock(800);
    EXPECT_EQ(ticks.count, 4);
    // Killing the same id twice is refused, and a null callback makes timeSetEvent return 0.
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    EXPECT_EQ(timeSetEvent(80, 0, nullptr, 0, TIME_PERIODIC), 0u);
}

// The tick and the test hand off through this record: entered and release are read under the
// mutex, and cv wakes each side in turn.
struct Blocking {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    std::atomic<bool> finished{false};
};

void BlockingTick(UINT, UINT, DWORD_PTR_T user, DWORD_PTR_T, DWORD_PTR_T) {
    auto* b = reinterpret_cast<Blocking*>(user);
    std::unique_lock<std::mutex> lock(b->mutex);
    b->entered = true;
    b->cv.notify_all();
    b->cv.wait(lock, [&] { return b->release; });
    b->finished = true;
}

TEST_F(MmTimerTest, KillReturnsOnlyAfterTheRunningTickHasEnded) {
    Blocking b;
    const UINT id = timeSetEvent(80, 0, BlockingTick, reinterpret_cast<DWORD_PTR_T>(&b), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // AdvanceClock returns only after the due tick has run, and this tick blocks until it is
    // released, so the advance runs on its own thread to keep the test thread free.
    std::thread advancer([] { qplatform::AdvanceClock(80); });
    {
        std::unique_lock<std::mutex> lock(b.mutex);
        b.cv.wait(lock, [&] { return b.entered; });
    }
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        timeKillEvent(id);
        killed = true;
    });
    // The kill is waiting on the tick; let the tick go and the kill follows it.
    EXPECT_FALSE(killed.load());
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.release = true;
        b.cv.notify_all();
    }
    killer.join();
    // finished is set before the tick returns, so it being true as soon as the killer joins shows
    // that timeKillEvent waited for the running tick.
    EXPECT_TRUE(b.finished.load());
    // The advancer can only return after the released tick has ended, so it is joined last.
    advancer.join();
}

struct SelfKill {
    UINT id = 0;
    std::atomic<int> count{0};
};

void KillItself(UINT, UINT, DWORD_PTR_T user, DWORD_PTR_T, DWORD_PTR_T) {
    auto* s = reinterpret_cast<SelfKill*>(user);
    ++s->count;
    timeKillEvent(s->id);
}

TEST_F(MmTimerTest, ATickMayKillItsOwnTimer) {
    SelfKill s;
    // A period of 10 over 100 would give ten ticks; a count of 1 shows the kill from inside the
    // first tick took effect without waiting on the tick that made it.
    s.id = timeSetEvent(10, 0, KillItself, reinterpret_cast<DWORD_PTR_T>(&s), TIME_PERIODIC);
    qplatform::AdvanceClock(100);
    EXPECT_EQ(s.count, 1);
}

}  // namespace
