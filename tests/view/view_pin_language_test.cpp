// The PIN dialog of the viewer's language, and an empty PIN handed to the decoder.
#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "scoped_locale.h"
#include "res/npquelix_resource.h"
#include "view/enckeydlg.h"

namespace view_test {
namespace {

TEST_F(ViewTest, AJapaneseViewAsksWithTheJapaneseDialogAndAnEmptyPinIsTriedAsGiven) {
    ScopedLocale japanese("ja_JP.UTF-8");
    CreateView();
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    ConnectView();
    ASSERT_NE(view_->m_pEncKeyDlgJp, nullptr);
    EXPECT_EQ(view_->m_pEncKeyDlg, nullptr);
    EXPECT_NE(::GetDlgItem(view_->m_pEncKeyDlgJp->m_hWnd, IDC_PIN_JP), nullptr);
    qplatform::GetHeadlessDesktop().PressButton(view_->m_pEncKeyDlgJp->m_hWnd, IDOK);
    EXPECT_EQ(view_->m_pEncKeyDlgJp->m_bAccepted, 1);
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nDecodeErrors, 1) << "the empty PIN reached the decoder, which refused it";
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nDecodeErrors, 2) << "and no dialog asks again";
    EXPECT_FALSE(IsWindowVisible(view_->m_pEncKeyDlgJp->m_hWnd));
}

}  // namespace
}  // namespace view_test
