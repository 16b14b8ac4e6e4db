// A view showing images from the page's SRC URL: the browser's streams cut into
// images, the sizes kept or dropped, the rates of the statistics, the pull timer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "npcallbacks.h"
#include "win/clock.h"
#include "temp_folder.h"

namespace view_test {
namespace {

const Attributes kSrcPage = {{"SRC", "http://camera/still.qlx"}, {"ClientPullingDelay", "500"}};

class ViewUrlImageTest : public ViewTest {
protected:
    // A stored frame as the server's camera gives it: a live frame saved as ".qlx".
    std::vector<uint8_t> StoredFrame() {
        StartServer();
        ConnectView();
        const TempFolder folder("quelix_url");
        const std::string path = folder.File("still.qlx");
        EXPECT_TRUE(view_->SaveCompressedImage(path.c_str()));
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        view_->Disconnect();
        qplatform::GetHeadlessDesktop().Clear();
        return bytes;
    }
    // One browser stream carrying the bytes, delivered as WriteReady allows in pieces of at most `piece`.
    void Stream(const std::vector<uint8_t>& bytes, size_t piece) {
        NPStream stream{};
        stream.url = "http://camera/still.qlx";
        uint16 stype = NP_NORMAL;
        char mime[] = "application/x-quelix";
        ASSERT_EQ(NPP_NewStream(&npp_, mime, &stream, false, &stype), NPERR_NO_ERROR);
        size_t at = 0;
        while (at < bytes.size()) {
            const int32 ready = NPP_WriteReady(&npp_, &stream);
            ASSERT_GT(ready, 0);
            const size_t n = std::min({bytes.size() - at, piece, size_t(ready)});
            ASSERT_EQ(NPP_Write(&npp_, &stream, int32(at), int32(n), const_cast<uint8_t*>(bytes.data() + at)), int32(n));
            at += n;
        }
        EXPECT_EQ(NPP_DestroyStream(&npp_, &stream, 0), NPERR_NO_ERROR);
    }
    int GetUrlCalls() const {
        int n = 0;
        for (const std::string& call : browser_.calls) n += call.rfind("GetURL ", 0) == 0;
        return n;
    }
};

TEST_F(ViewUrlImageTest, StreamedImagesAreShownLikeFramesAndPulledAgain) {
    CreateView(kSrcPage);
    const std::vector<uint8_t> frame = StoredFrame();
    ASSERT_GT(frame.size(), 62u);
    const int pulledBefore = GetUrlCalls();

    std::vector<uint8_t> two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    view_->m_nLastWinWidth = 0;  // set again only by a stored frame drawn
    Stream(two, 1000);
    testing_peer::PumpBriefly(20);
    EXPECT_EQ(view_->m_bUrlImage, 1);
    EXPECT_EQ(view_->m_nFrameLength, int(frame.size()));
    EXPECT_EQ(std::memcmp(view_->m_recvBuf, frame.data(), frame.size()), 0);
    EXPECT_EQ(view_->m_nSrcFrames, 2);
    EXPECT_EQ(view_->m_nLastWinWidth, 360) << "decoded and drawn";
    EXPECT_EQ(view_->m_nDecodeErrors, 0);
    const Orientation o = ReadOrientation(WindowPixels(), 360, 243);
    EXPECT_EQ(o.blueRight, 1);
    EXPECT_EQ(o.greenUp, 1);

    // The pull timer asks the browser for the URL again every 500 ms.
    ASSERT_NE(view_->m_nPullTimer, 0u);
    for (int i = 0; i < 3; ++i) qplatform::AdvanceClock(500), testing_peer::PumpBriefly(5);
    EXPECT_EQ(GetUrlCalls(), pulledBefore + 3);
    EXPECT_EQ(browser_.calls.back().find("\"http://camera/still.qlx\" null") != std::string::npos, true);
}

// An image whose header gives it fewer data bytes than its own VitcInfo block goes
// to the decoder with that size, which refuses it: the error is reported and counted.
TEST_F(ViewUrlImageTest, AnImageShorterThanItsVitcInfoIsADecodeError) {
    CreateView(kSrcPage);
    std::vector<uint8_t> image = StoredFrame();
    ASSERT_GT(image.size(), size_t(QLX_HEADER_SIZE + VITC_INFO_SIZE));
    const DWORD declared = VITC_INFO_SIZE - 8;
    std::memcpy(image.data() + offsetof(QlxFileHeader, info.biSizeImage), &declared, sizeof declared);
    view_->ShowBmpFrame(image.data(), int(image.size()), 0);
    testing_peer::PumpBriefly(20);
    EXPECT_EQ(view_->m_nDecodeErrors, 1);
    EXPECT_TRUE(HasStatus("Image Decompression Error : 2"));
}

// With SRC the overlay is the short one, channel and time, whatever its items.
TEST_F(ViewUrlImageTest, AnImageHasTheShortOverlay) {
    CreateView(kSrcPage);
    const std::vector<uint8_t> frame = StoredFrame();
    view_->ShowText(1);
    view_->m_nOverlayFlags = 5;  // time and title
    Stream(frame, 100000);
    testing_peer::PumpBriefly(20);
    EXPECT_STREQ(view_->m_szOverlayText, "CH#0 02/03/01 10:20:30.45");
}

TEST_F(ViewUrlImageTest, ImagesOfTheReceiveBufferSizeOrMoreAreDropped) {
    CreateView(kSrcPage);
    std::vector<uint8_t> image(131072, 0);
    view_->ShowBmpFrame(image.data(), 131072, 0);
    EXPECT_EQ(view_->m_bUrlImage, 0);
    EXPECT_EQ(view_->m_nFrameLength, 0);
    EXPECT_EQ(view_->m_nSrcFrames, 0);
    view_->ShowBmpFrame(image.data(), 131071, 0);
    EXPECT_EQ(view_->m_bUrlImage, 1);
    EXPECT_EQ(view_->m_nFrameLength, 131071);
    view_->ShowBmpFrame(image.data(), 10, 1);  // the flag nobody passes
    EXPECT_EQ(view_->m_bUrlImage, 0);
    EXPECT_EQ(view_->m_nFrameLength, 0);
}

TEST_F(ViewUrlImageTest, RatesAreRoundedUpPerWholeSecondAndWaitForOne) {
    CreateView(kSrcPage);
    view_->KillTimer(view_->m_nStatsTimer);  // the test reads the rates itself
    std::vector<uint8_t> image(1000, 0);
    view_->m_dwLastStatsTick = GetTickCount();
    for (int i = 0; i < 7; ++i) view_->ShowBmpFrame(image.data(), 1000, 0);
    qplatform::AdvanceClock(3000);
    int fps = -1, bps = -1;
    view_->GetSrcStats(&fps, &bps);
    EXPECT_EQ(fps, 3);
    EXPECT_EQ(bps, 2334);
    view_->ShowBmpFrame(image.data(), 1000, 0);
    qplatform::AdvanceClock(999);
    view_->GetSrcStats(&fps, &bps);
    EXPECT_EQ(fps, 0);
    EXPECT_EQ(bps, 0);
    EXPECT_EQ(view_->m_nSrcFrames, 1) << "the counts wait for the next tick";
    qplatform::AdvanceClock(1000);
    view_->GetSrcStats(nullptr, &bps);
    EXPECT_EQ(bps, 1000);
}

TEST_F(ViewUrlImageTest, WithoutAPullingDelayTheUrlIsNeverAskedAgain) {
    CreateView({{"SRC", "http://camera/still.qlx"}});
    std::vector<uint8_t> image(100, 0);
    view_->ShowBmpFrame(image.data(), 100, 0);
    EXPECT_EQ(view_->m_nPullTimer, 0u);
    qplatform::AdvanceClock(5000);
    testing_peer::PumpBriefly(10);
    EXPECT_EQ(GetUrlCalls(), 0);
}

}  // namespace
}  // namespace view_test
