#include <utility>
#include <vector>

#include "recording_window.h"

namespace {

class TimerTest : public RecordingWindowTest {};

TEST_F(TimerTest, FiresOnTheManualClockAndCoalesces) {
    HWND h = Make(0);
    ASSERT_EQ(SetTimer(h, 11, 3000, nullptr), 11u);
    qplatform::PumpPendingMessages();
    qplatform::AdvanceClock(2999);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 0);
    qplatform::AdvanceClock(1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 1);
    qplatform::AdvanceClock(30000);  // ten periods late: still one WM_TIMER
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 2);
    qplatform::AdvanceClock(3000);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 3) << "the next period counts from the last tick";
    auto tick = std::find_if(log_.begin(), log_.end(), [](auto& r) { return r.msg == WM_TIMER; });
    EXPECT_EQ(tick->wParam, 11u);

    EXPECT_TRUE(KillTimer(h, 11));
    EXPECT_FALSE(KillTimer(h, 11));
    qplatform::AdvanceClock(10000);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 3);
}

TEST_F(TimerTest, ResettingATimerRestartsItsPeriodAndTinyPeriodsAreClamped) {
    HWND h = Make(0);
    SetTimer(h, 10, 1000, nullptr);
    qplatform::AdvanceClock(900);
    EXPECT_EQ(SetTimer(h, 10, 1000, nullptr), 10u);  // same id: replaced
    qplatform::AdvanceClock(900);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 0);
    KillTimer(h, 10);

    SetTimer(h, 12, 0, nullptr);  // zero and negative periods become the system minimum
    qplatform::AdvanceClock(USER_TIMER_MINIMUM - 1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 0);
    qplatform::AdvanceClock(1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 1);
    SetTimer(h, 13, static_cast<UINT>(-40), nullptr);
    qplatform::AdvanceClock(1000000);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 2) << "only timer 12 fired again; -40 reads as the maximum";
}

int g_proc_calls = 0;
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_proc_calls; }

TEST_F(TimerTest, ThreadTimersCallTheirProcedureAndForgedOnesDoNot) {
    g_proc_calls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 50, CountingTimerProc);
    ASSERT_NE(id, 0u);
    qplatform::AdvanceClock(50);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(g_proc_calls, 1);
    KillTimer(nullptr, id);
    MSG forged{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(CountingTimerProc), 0, {0, 0}};
    DispatchMessageA(&forged);
    EXPECT_EQ(g_proc_calls, 1);
}

TEST_F(TimerTest, TickCountWrapsAndTimersSurviveTheWrap) {
    qplatform::UseManualClock(0xFFFFFF00u);
    DWORD before = GetTickCount();
    HWND h = Make(0);
    SetTimer(h, 1, 0x200, nullptr);
    qplatform::AdvanceClock(0x200);
    DWORD after = GetTickCount();
    EXPECT_LT(after, before) << "wrapped";
    EXPECT_EQ(static_cast<DWORD>(after - before), 0x200u);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(Count(h, WM_TIMER), 1);
}

// A callback that works longer than its timer's period: the clock moves on by its work.
constexpr uint64_t kWorkMs = 15;
void WorkingTimerProc(HWND, UINT, UINT_PTR, DWORD) { qplatform::AdvanceClock(kWorkMs); }
LRESULT WorkingWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_TIMER) {
        qplatform::AdvanceClock(kWorkMs);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// As desktop timers are: due again a period after the callback ended, not after it was
// taken, or a callback longer than its period would leave the queue never empty.
TEST_F(TimerTest, ATimerIsDueAgainAPeriodAfterItsCallbackEnded) {
    HWND w = MakeWithProc(WorkingWindowProc, "WorkingTimerWindow");
    struct Case {
        const char* what;
        HWND hwnd;
        TIMERPROC proc;
    } cases[] = {{"thread timer", nullptr, WorkingTimerProc}, {"window timer", w, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UINT_PTR id = SetTimer(c.hwnd, 5, USER_TIMER_MINIMUM, c.proc);
        ASSERT_NE(id, 0u);
        qplatform::AdvanceClock(USER_TIMER_MINIMUM);
        for (int round = 0; round < 3; ++round) {
            MSG m;
            ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
            ASSERT_EQ(m.message, static_cast<UINT>(WM_TIMER));
            DispatchMessageA(&m);  // the clock moves on by more than the period
            EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "round " << round;
            qplatform::AdvanceClock(USER_TIMER_MINIMUM - 1);
            EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "round " << round;
            qplatform::AdvanceClock(1);
        }
        KillTimer(c.hwnd, id);
    }
}

// Callbacks that outlast their periods cannot keep one pump going: it takes the timers due
// when it began, each once, and returns.
int g_working_calls = 0;
void EndlessWorkProc(HWND, UINT, UINT_PTR, DWORD) {
    if (++g_working_calls < 100) qplatform::AdvanceClock(2 * USER_TIMER_MINIMUM);  // bounded if the pump is not
}

TEST_F(TimerTest, APumpTakesOnlyTheTimersDueWhenItBegan) {
    g_working_calls = 0;
    UINT_PTR a = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, EndlessWorkProc);
    UINT_PTR b = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, EndlessWorkProc);
    qplatform::AdvanceClock(USER_TIMER_MINIMUM);
    EXPECT_EQ(qplatform::PumpPendingMessages(), 2);
    EXPECT_EQ(g_working_calls, 2);
    qplatform::AdvanceClock(USER_TIMER_MINIMUM);
    EXPECT_EQ(qplatform::PumpPendingMessages(), 2) << "the next pump takes them again";
    EXPECT_EQ(g_working_calls, 4);
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
}

// Due timers come earliest first, those due at the same time in the order they were set;
// setting one again moves it, and a destroyed window's timers go with it.
TEST_F(TimerTest, DueTimersComeEarliestFirstAndTiesInTheOrderSet) {
    HWND h = Make(0), gone = Make(0);
    struct Set {
        HWND hwnd;
        UINT_PTR id;
        UINT ms;
    } sets[] = {{h, 1, 300}, {h, 2, 100}, {gone, 3, 50}, {h, 4, 200}, {h, 5, 100}, {gone, 6, 100}, {h, 6, 250}};
    for (const Set& s : sets) ASSERT_EQ(SetTimer(s.hwnd, s.id, s.ms, nullptr), s.id);
    qplatform::AdvanceClock(50);
    SetTimer(h, 2, 50, nullptr);  // again: now due at 100 too, after 5
    DestroyWindow(gone);
    qplatform::AdvanceClock(250);
    std::vector<std::pair<HWND, WPARAM>> order;
    MSG m;
    while (order.size() < 10 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_TIMER) order.push_back({m.hwnd, m.wParam});
        DispatchMessageA(&m);
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, WPARAM>>{{h, 5}, {h, 2}, {h, 4}, {h, 6}, {h, 1}}));
}

}  // namespace

// A move of the clock reaches what runs on continuously (a sound device) before the
// timers due at the new time, whichever was added first.
TEST(ClockListeners, DevicesHearAMoveBeforeTimersWhateverTheOrderOfAdding) {
    qplatform::UseManualClock(0);
    std::vector<std::string> heard;
    const int timer = qplatform::AddClockListener([&] { heard.push_back("timer"); });
    const int device = qplatform::AddClockListener([&] { heard.push_back("device"); }, qplatform::ClockOrder::kDevices);
    const int later = qplatform::AddClockListener([&] { heard.push_back("later timer"); });
    qplatform::AdvanceClock(80);
    EXPECT_EQ(heard, (std::vector<std::string>{"device", "timer", "later timer"}));
    qplatform::RemoveClockListener(device);
    qplatform::RemoveClockListener(timer);
    heard.clear();
    qplatform::AdvanceClock(80);
    EXPECT_EQ(heard, (std::vector<std::string>{"later timer"}));
    qplatform::RemoveClockListener(later);
    qplatform::UseRealClock();
}
