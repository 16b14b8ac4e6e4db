// Encrypted frames: the PIN dialog opened once, frames shown as encrypted until a
// PIN is accepted, then decoded with it; a wrong PIN counts as a decode error.
#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "view/enckeydlg.h"

namespace view_test {
namespace {

// The paints the host window receives, counted on their way to the view.
int g_paints = 0;
WNDPROC g_viewProc = nullptr;
LRESULT CountPaints(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_paints += m == WM_PAINT;
    return CallWindowProcA(g_viewProc, h, m, w, l);
}

TEST_F(ViewTest, EncryptedFramesWaitForThePinThenDecodeWithIt) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    ConnectView();
    ASSERT_NE(view_->m_pEncKeyDlg, nullptr);
    EXPECT_EQ(view_->m_pEncKeyDlgJp, nullptr);
    EXPECT_TRUE(IsWindowVisible(view_->m_pEncKeyDlg->m_hWnd));
    EXPECT_NE(view_->m_nFrameTimer, 0u) << "the frame timer runs on while the dialog is open";
    EXPECT_TRUE(ShowsStatus("THIS IMAGE IS SECURELY ENCRYPTED"));
    ASSERT_TRUE(NextFrame());
    EXPECT_TRUE(ShowsStatus("THIS IMAGE IS SECURELY ENCRYPTED"));

    qplatform::GetHeadlessDesktop().TypeText(view_->m_pEncKeyDlg->m_hWnd, "1234\r");
    EXPECT_EQ(view_->m_pEncKeyDlg->m_bAccepted, 1);
    EXPECT_FALSE(IsWindowVisible(view_->m_pEncKeyDlg->m_hWnd));
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_bRedrawnAfterPin, 1);
    EXPECT_EQ(view_->m_nLastWinWidth, 360) << "decoded and drawn";
    EXPECT_EQ(view_->m_nDecodeErrors, 0);
    const Orientation o = ReadOrientation(WindowPixels(), 360, 243);
    EXPECT_EQ(o.blueRight, 1);
}

// The first frame decoded with the accepted PIN asks for one more paint at once. A
// fixed size keeps the window's own resize from asking for it.
TEST_F(ViewTest, TheFirstFrameDecodedWithThePinIsPaintedOnceMore) {
    CreateView({{"FIXED_WIDTH", "360"}, {"FIXED_HEIGHT", "243"}});
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    ConnectView();
    ASSERT_NE(view_->m_pEncKeyDlg, nullptr);
    g_viewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));
    g_paints = 0;
    ASSERT_TRUE(NextFrame());
    const int encrypted = g_paints;
    qplatform::GetHeadlessDesktop().TypeText(view_->m_pEncKeyDlg->m_hWnd, "1234\r");
    testing_peer::PumpBriefly(20);
    g_paints = 0;
    ASSERT_TRUE(NextFrame());
    const int firstDecoded = g_paints;
    SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    EXPECT_EQ(encrypted, 1);
    EXPECT_EQ(firstDecoded, 2);
    const Orientation o = ReadOrientation(WindowPixels(), 360, 243);
    EXPECT_EQ(o.blueRight, 1) << "decoded";
}

TEST_F(ViewTest, WrongPinIsADecodeErrorAndCancelKeepsFramesEncrypted) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    ConnectView();
    qplatform::GetHeadlessDesktop().TypeText(view_->m_pEncKeyDlg->m_hWnd, "9999\r");
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nDecodeErrors, 1);
    EXPECT_TRUE(HasStatus("Image Decompression Error : 6"));
    EXPECT_TRUE(ShowsStatus("THIS IMAGE IS SECURELY ENCRYPTED"));
    view_->Stop();  // no further frames: the count stays 1
    ASSERT_TRUE(AdvanceUntil(3000, [&] { return HasStatus("Bytes/sec ...(1)"); })) << "the statistics count it";
    DestroyView();

    CreateView();
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    ConnectView();
    qplatform::GetHeadlessDesktop().PressButton(view_->m_pEncKeyDlg->m_hWnd, IDCANCEL);
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nDecodeErrors, 0);
    EXPECT_TRUE(ShowsStatus("THIS IMAGE IS SECURELY ENCRYPTED"));
    EXPECT_EQ(qplatform::GetHeadlessDesktop().Shown().size(), 0u + [&] {
        int dialogs = 0;
        for (const auto& item : qplatform::GetHeadlessDesktop().Shown()) dialogs += item.kind != "messagebox";
        return dialogs;
    }()) << "no message box";
}

}  // namespace
}  // namespace view_test
