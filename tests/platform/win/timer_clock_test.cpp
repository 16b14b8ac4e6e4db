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
