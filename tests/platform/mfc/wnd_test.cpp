/*
 * Tests how windows built on the class library dispatch messages through their maps. It covers
 * attachment during creation, handler arguments and results, commands and inclusive command
 * ranges, map inheritance, timers under a manual clock, subclassing and unsubclassing a foreign
 * window, destruction, failed creation and runtime class data. The fixture starts a manual clock
 * at 1000 and gives each test a foreign popup as parent. TearDown destroys that popup, pumps the
 * queue and then restores the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/mfc.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace {

// A private message that only ON_MESSAGE handles, so whatever reaches the host proves that no map
// entry took it.
constexpr UINT WM_TEST_PING = WM_USER + 2;

// A window whose handlers record what reached them.
class CRecordingWnd : public CWnd {
    DECLARE_DYNCREATE(CRecordingWnd)
public:
    std::vector<std::string> calls;
    std::vector<UINT> rangeIds;
    std::vector<UINT_PTR> timers;
    CPoint lastPoint;
    UINT lastFlags = 0;
    int sizeCx = -1, sizeCy = -1;
    bool ncDestroyed = false;

protected:
    // SendMessage hands back the 77 returned here, which the tests compare against.
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM lParam) {
        calls.push_back("ping " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 77;
    }
    afx_msg void OnSave() { calls.push_back("save"); }
    // A range handler receives the id, so rangeIds shows which command in the range arrived.
    afx_msg void OnLevel(UINT id) { rangeIds.push_back(id); }
    afx_msg void OnTimer(UINT nIDEvent) { timers.push_back(nIDEvent); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        lastFlags = nFlags;
        lastPoint = point;
        calls.push_back("lbutton");
        // Passing the message on to the base is what lets a subclassed host's own procedure still
        // see it.
        CWnd::OnLButtonDown(nFlags, point);
    }
    // Returning 1 says the background is handled, and SendMessage reports the same 1.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return 1; }
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        sizeCx = cx;
        sizeCy = cy;
        CWnd::OnSize(nType, cx, cy);
    }
    // Marks the last message of the window's life so the destruction test can check it.
    void PostNcDestroy() override { ncDestroyed = true; }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRecordingWnd, CWnd)

BEGIN_MESSAGE_MAP(CRecordingWnd, CWnd)
    ON_MESSAGE(WM_TEST_PING, OnPing)
    ON_COMMAND(32775, OnSave)
    ON_COMMAND_RANGE(32781, 32790, OnLevel)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

// A derived class whose map adds one command and inherits the rest.
class CDerivedWnd : public CRecordingWnd {
public:
    afx_msg void OnOther() { calls.push_back("other"); }
    DECLARE_MESSAGE_MAP()
};

// The map chains to CRecordingWnd's, so save, the range, timers and size still dispatch in the
// derived class.
BEGIN_MESSAGE_MAP(CDerivedWnd, CRecordingWnd)
    ON_COMMAND(4465, OnOther)
END_MESSAGE_MAP()

// A plain window procedure standing in for a host's own window.
std::vector<UINT> g_foreignSeen;
// Records only the three message kinds the tests ask about and passes every message to
// DefWindowProcA.
LRESULT ForeignProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND || msg == WM_LBUTTONDOWN || msg == WM_TEST_PING) g_foreignSeen.push_back(msg);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND CreateForeignWindow() {
    // The class is registered once per process. Later calls reuse it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ForeignProc;
        wc.lpszClassName = "MfcTestForeign";
        RegisterClassA(&wc);
        registered = true;
    }
    // A top-level popup needs no parent, so it can serve as each test's parent and as a stray
    // window.
    return CreateWindowExA(0, "MfcTestForeign", "host", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        qplatform::UseManualClock(1000);
        g_foreignSeen.clear();
        parent = CreateForeignWindow();
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        qplatform::PumpPendingMessages();
        qplatform::UseRealClock();
    }
    HWND parent = nullptr;
};

TEST_F(WndTest, CreateAttachesBeforeCreationMessagesAndDispatchesTheMap) {
    CRecordingWnd wnd;
    // The 30 by 20 rectangle shows up as the size carried by WM_SIZE during creation.
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 30, 20), CWnd::FromHandle(parent), 0));
    ASSERT_NE(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(GetParent(wnd.m_hWnd), parent);
    // WM_SIZE of the creation reached the map, so the object was attached in time.
    EXPECT_EQ(wnd.sizeCx, 30);
    EXPECT_EQ(wnd.sizeCy, 20);

    EXPECT_EQ(SendMessageA(wnd.m_hWnd, WM_TEST_PING, 5, 6), 77);
    EXPECT_EQ(SendMessageA(wnd.m_hWnd, WM_ERASEBKGND, 0, 0), 1);
    // MAKELPARAM packs -3 into a 16-bit word. The check on -3 shows that the handler unpacks the
    // coordinates as signed values.
    SendMessageA(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 12));
    EXPECT_EQ(wnd.lastFlags, (UINT)MK_LBUTTON);
    EXPECT_EQ(wnd.lastPoint, CPoint(-3, 12));
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"ping 5 6", "lbutton"}));
}

TEST_F(WndTest, CommandsAndCommandRangesReachTheirHandlers) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), 0));
    // The range bounds 32781 and 32790 are inclusive. 32780 and 32791 lie just outside, so they
    // reach no handler. 4465 comes only from the derived map.
    struct Case {
        UINT id;
        bool toRange;
        const char* call;
    } cases[] = {
        {32775, false, "save"}, {4465, false, "other"}, {32781, true, nullptr},
        {32790, true, nullptr}, {32786, true, nullptr}, {32780, false, nullptr}, {32791, false, nullptr},
    };
    for (const Case& c : cases) {
        wnd.calls.clear();
        wnd.rangeIds.clear();
        SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        if (c.call) {
            EXPECT_EQ(wnd.calls, std::vector<std::string>{c.call}) << c.id;
        } else {
            EXPECT_TRUE(wnd.calls.empty()) << c.id;
        }
        EXPECT_EQ(wnd.rangeIds, c.toRange ? std::vector<UINT>{c.id} : std::vector<UINT>{}) << c.id;
    }
}

TEST_F(WndTest, TimersFireThroughTheMapUntilKilled) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), 0));
    // SetTimer returns the id. Nothing fires at 2999 ms, one tick arrives at exactly 3000 ms, and
    // after KillTimer another 6000 ms adds nothing.
    EXPECT_EQ(wnd.SetTimer(11, 3000), 11u);
    qplatform::AdvanceClock(2999);
    qplatform::PumpPendingMessages();
    EXPECT_TRUE(wnd.timers.empty());
    qplatform::AdvanceClock(1);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(wnd.timers, std::vector<UINT_PTR>{11});
    EXPECT_TRUE(wnd.KillTimer(11));
    qplatform::AdvanceClock(6000);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(wnd.timers.size(), 1u);
}

TEST_F(WndTest, SubclassRoutesAForeignWindowThroughTheMapAndUnsubclassRestoresIt) {
    CRecordingWnd wnd;
    // Subclassing attaches the object to the existing handle and puts the map in front of the
    // host's procedure.
    ASSERT_TRUE(wnd.SubclassWindow(parent));
    EXPECT_EQ(wnd.GetSafeHwnd(), parent);

    // Handled by the map, then the default handling reaches the host's own procedure.
    SendMessageA(parent, WM_LBUTTONDOWN, 0, MAKELPARAM(4, 5));
    EXPECT_EQ(wnd.calls, std::vector<std::string>{"lbutton"});
    EXPECT_EQ(g_foreignSeen, std::vector<UINT>{WM_LBUTTONDOWN});
    // A map entry without a call to the default keeps the message from the host.
    SendMessageA(parent, WM_TEST_PING, 1, 2);
    EXPECT_EQ(g_foreignSeen.size(), 1u);
    // A command without an entry goes on to the host.
    SendMessageA(parent, WM_COMMAND, 9999, 0);
    EXPECT_EQ(g_foreignSeen.back(), (UINT)WM_COMMAND);

    // Unsubclassing hands back the handle, detaches the object and takes it out of the permanent
    // map. Later messages go straight to ForeignProc.
    EXPECT_EQ(wnd.UnsubclassWindow(), parent);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(parent), nullptr);
    wnd.calls.clear();
    SendMessageA(parent, WM_TEST_PING, 1, 2);
    EXPECT_TRUE(wnd.calls.empty());
    EXPECT_EQ(g_foreignSeen.back(), (UINT)WM_TEST_PING);
}

TEST_F(WndTest, DeletingASubclassingObjectLeavesTheForeignWindowAlive) {
    {
        CRecordingWnd wnd;
        ASSERT_TRUE(wnd.SubclassWindow(parent));
    }
    EXPECT_TRUE(IsWindow(parent));
    SendMessageA(parent, WM_TEST_PING, 0, 0);
    EXPECT_EQ(g_foreignSeen.back(), (UINT)WM_TEST_PING);
}

TEST_F(WndTest, DestroyingTheWindowDetachesTheObjectAndCallsPostNcDestroy) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), 0));
    HWND hwnd = wnd.m_hWnd;
    // Destroying the parent also destroys the child. That clears m_hWnd, runs PostNcDestroy and
    // drops the permanent mapping.
    DestroyWindow(parent);  // children go with their parent
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_TRUE(wnd.ncDestroyed);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    // A fresh parent is made so that TearDown has a window to destroy.
    parent = CreateForeignWindow();
}

TEST_F(WndTest, CreateFailsWithoutAParentForAChildAndLeavesNoHookArmed) {
    CRecordingWnd wnd;
    // A child style with no parent makes creation fail.
    EXPECT_FALSE(wnd.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), nullptr, 0));
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    // The next window created elsewhere is not taken by the failed object.
    HWND other = CreateForeignWindow();
    EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    DestroyWindow(other);
}

TEST(RuntimeClassTest, DynamicCreationAndKindOf) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CRecordingWnd);
    EXPECT_STREQ(cls->m_lpszClassName, "CRecordingWnd");
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(cls));
    // CreateObject builds a new CRecordingWnd that the test owns and deletes.
    CObject* obj = cls->CreateObject();
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_EQ(obj->GetRuntimeClass(), cls);
    delete obj;
    // CCmdTarget is expected to give null here, unlike the dynamically creatable CRecordingWnd.
    EXPECT_EQ(RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);
}

}  // namespace
