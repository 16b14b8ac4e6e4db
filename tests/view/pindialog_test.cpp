// The plug-in's PIN dialogs: made hidden from their templates, shown by the view,
// hidden by OK or Cancel, with what the view reads back.
#include <gtest/gtest.h>

#include "desktop/headless/headless_desktop.h"
#include "res/npquelix_resource.h"
#include "scoped_locale.h"
#include "view/enckeydlg.h"
#include "win/loop_seam.h"

namespace {

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

// Each test starts and ends with an empty headless desktop. TearDown pumps pending messages first,
// so anything the dialogs posted is handled before the clear.
class PinDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Headless().Clear(); }
    void TearDown() override {
        qplatform::PumpPendingMessages();
        Headless().Clear();
    }
};

// Reads at most 63 characters of the window's text into a zeroed buffer.
std::string Text(HWND h) {
    char buf[64] = {};
    ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

TEST_F(PinDialogTest, EachLanguageMakesItsOwnDialogHiddenAndReadyForAPin) {
    {
        // The dialog's window exists, hidden, as soon as the object is built.
        CEncKeyDlg dlg;
        ASSERT_NE(dlg.m_hWnd, nullptr);
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_EQ(Text(dlg), "Image Encryption Mode");
        HWND edit = ::GetDlgItem(dlg, IDC_PIN);
        ASSERT_NE(edit, nullptr);
        // The edit control accepts at most 11 characters.
        EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 11);
        EXPECT_EQ(dlg.m_bAccepted, 0);
        EXPECT_TRUE(dlg.m_strPin.IsEmpty());
    }
    // The Japanese dialog is built under a Japanese locale and has its own edit id, with no
    // IDC_PIN control.
    ScopedLocale japanese("ja_JP.UTF-8");
    CEncKeyDlgJp dlg;
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_EQ(Text(dlg), "\x89\xe6\x91\x9c\x88\xc3\x8d\x86\x89\xbb\x83\x82\x81\x5b\x83\x68");  // 画像暗号化モード
    EXPECT_NE(::GetDlgItem(dlg, IDC_PIN_JP), nullptr);
    EXPECT_EQ(::GetDlgItem(dlg, IDC_PIN), nullptr);
}

TEST_F(PinDialogTest, OkAcceptsTheTypedPinOfAtMostElevenCharactersAndHidesTheDialog) {
    CEncKeyDlg dlg;
    dlg.ShowWindow(SW_SHOW);
    // Twelve characters are typed, and the edit keeps eleven.
    Headless().TypeText(dlg, "123456789012");
    EXPECT_EQ(Text(::GetDlgItem(dlg, IDC_PIN)), "12345678901");  // the twelfth is refused
    EXPECT_EQ(dlg.m_bAccepted, 0);
    Headless().PressButton(dlg, IDOK);
    EXPECT_EQ(dlg.m_bAccepted, 1);
    EXPECT_EQ(dlg.m_strPin, "12345678901");
    EXPECT_FALSE(dlg.IsWindowVisible());
    // OK hides the dialog but keeps its window, so m_strPin can still be read afterwards.
    EXPECT_TRUE(::IsWindow(dlg));  // the view keeps the object and its window
}

TEST_F(PinDialogTest, CancelLeavesItUnacceptedAndAnEmptyPinIsAccepted) {
    CEncKeyDlg cancelled;
    cancelled.ShowWindow(SW_SHOW);
    Headless().TypeText(cancelled, "4321");
    // Cancel discards the typed text, so m_strPin stays empty and m_bAccepted stays 0.
    Headless().PressButton(cancelled, IDCANCEL);
    EXPECT_EQ(cancelled.m_bAccepted, 0);
    EXPECT_TRUE(cancelled.m_strPin.IsEmpty());
    EXPECT_FALSE(cancelled.IsWindowVisible());

    CEncKeyDlgJp empty;
    empty.ShowWindow(SW_SHOW);
    // OK with nothing typed still accepts, with an empty PIN.
    Headless().PressButton(empty, IDOK);
    EXPECT_EQ(empty.m_bAccepted, 1);
    EXPECT_TRUE(empty.m_strPin.IsEmpty());
}

TEST_F(PinDialogTest, ARightClickMovesTheFocusOnInsteadOfOpeningAMenu) {
    CEncKeyDlg dlg;
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDC_PIN));
    // Each right click moves the focus to the next control, from the label to OK and from OK to
    // Cancel, and none of the shown items is a menu.
    Headless().RightClick(dlg, IDC_STATIC);  // the label
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDOK));
    Headless().RightClick(dlg, IDOK);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDCANCEL));
    for (const qplatform::ShownItem& item : Headless().TakeShown()) EXPECT_NE(item.kind, "menu");
}

TEST_F(PinDialogTest, DeletingTheObjectDestroysItsWindow) {
    auto* dlg = new CEncKeyDlg(nullptr);
    HWND hwnd = dlg->m_hWnd;
    ASSERT_TRUE(::IsWindow(hwnd));
    // Deleting the object also destroys its window.
    delete dlg;
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
