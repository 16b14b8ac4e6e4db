// The control's images from a URL, served over loopback HTTP: images cut out of the
// download as they complete and painted, the ready states the host hears, the pull
// of SRC with its changing query, the statistics of URL images, and downloads that
// go wrong.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "loopback_http.h"
#include "loopback_peer.h"
#include "status_picture.h"
#include "urlmon/url_fetcher.h"
#include "win/clock.h"
#include "temp_folder.h"

namespace videoctl_test {
namespace {

// A 14-byte BMP file header claiming `total` bytes, and `rest` bytes behind it.
std::string Header(uint32_t total, size_t rest) {
    std::string out = "BM";
    for (int i = 0; i < 4; ++i) out += char((total >> (8 * i)) & 0xFF);
    out += std::string(8, '\0');
    return out + std::string(rest, 'x');
}

class UrlImageTest : public ControlTest {
protected:
    void TearDown() override {
        ControlTest::TearDown();
        qplatform::SetDownloadStallSeconds(30);
    }
    bool Reported(const std::string& line) const {
        for (const std::string& r : reports_)
            if (r == line) return true;
        return false;
    }
    // The colour in the middle of the control's picture.
    COLORREF Middle() const { return Pixels().ColorAt(180, 120); }
    static bool Near(COLORREF c, int r, int g, int b) {
        return std::abs(GetRValue(c) - r) < 40 && std::abs(GetGValue(c) - g) < 40 && std::abs(GetBValue(c) - b) < 40;
    }
    // Lets the manual clock run on, a second per pass, until done.
    bool RunClockUntil(const std::function<bool()>& done) {
        return PumpUntil([&] {
            qplatform::AdvanceClock(1000);
            return done();
        });
    }

    LoopbackHttp http_;
};

TEST_F(UrlImageTest, ImagesServedInPiecesAreShownAsTheyCompleteWithReadyStatesAndStatistics) {
    const std::string red = StoredFrame(230, 20, 20), blue = StoredFrame(20, 20, 230);
    http_.Set("/two.qlx", {200, red + blue, "application/x-quelix", {red.size() / 2, red.size() + 100, red.size() + blue.size() / 2}});
    CreateControl({{"SRC", http_.Url("/two.qlx")}});
    ASSERT_TRUE(PumpUntil([&] { return http_.Requests("/two.qlx") == 1; }));
    // Each piece reaches the control when the next one arrives: half of the red image first.
    http_.Release();
    testing_peer::PumpBriefly(200);
    EXPECT_FALSE(Reported("event Cam.ReadyStateChange(3)"));
    http_.Release();
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 20, 20); })) << std::hex << Middle();
    EXPECT_TRUE(Reported("event Cam.ReadyStateChange(3)"));
    EXPECT_FALSE(Reported("event Cam.ReadyStateChange(4)"));
    http_.Release();
    ASSERT_TRUE(PumpUntil([&] { return Reported("event Cam.ReadyStateChange(4)"); }));
    EXPECT_TRUE(Near(Middle(), 20, 20, 230)) << std::hex << Middle();
    EXPECT_EQ(Get("ImagePath").text, http_.Url("/two.qlx"));
    // Two images within the first three-second period.
    Advance(3000);
    EXPECT_EQ(Status(), "1 frames/sec, Received " + std::to_string((red.size() + blue.size() + 2) / 3) +
                            " Bytes/sec ...");
    Advance(3000);
    EXPECT_EQ(Status(), "0 frames/sec, Received 0 Bytes/sec ...");
    EXPECT_EQ(http_.Requests("/two.qlx"), 1) << "no pull without ClientPullingDelay";
}

TEST_F(UrlImageTest, EachDownloadEndsByStartingThePullOfSrcWithTheNextDummyValue) {
    const std::string green = StoredFrame(20, 230, 20);
    for (const std::string src : {"/still.qlx", "/still.qlx?cam=1"}) {
        SCOPED_TRACE(src);
        reports_.clear();
        http_.Set("/still.qlx", {200, green, "application/x-quelix"});
        const size_t before = http_.Paths().size();
        CreateControl({{"SRC", http_.Url(src)}, {"ClientPullingDelay", "1000"}});
        ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 20, 230, 20); }));
        ASSERT_TRUE(RunClockUntil([&] { return http_.Paths().size() >= before + 3; }));
        const std::vector<std::string> paths = http_.Paths();
        EXPECT_EQ(paths[before], src);
        int first = -1, second = -1;
        const std::string mark = src.find('?') == std::string::npos ? "?dummy=" : "&dummy=";
        ASSERT_EQ(paths[before + 1].rfind(src + mark, 0), 0u) << paths[before + 1];
        first = std::stoi(paths[before + 1].substr(src.size() + mark.size()));
        ASSERT_EQ(paths[before + 2].rfind(src + mark, 0), 0u) << paths[before + 2];
        second = std::stoi(paths[before + 2].substr(src.size() + mark.size()));
        EXPECT_EQ(second, first + 1);
        // The path is the URL last opened; it stays at 3 while pulling.
        ASSERT_TRUE(PumpUntil([&] { return Get("ImagePath").text.find("dummy=" + std::to_string(second)) != std::string::npos; }));
        EXPECT_TRUE(Reported("event Cam.ReadyStateChange(3)"));
        EXPECT_FALSE(Reported("event Cam.ReadyStateChange(4)"));
        ctl_->Teardown();
        ctl_.reset();
    }
}

TEST_F(UrlImageTest, ImagePathDownloadsTheGivenUrlAndThePullStillDownloadsSrc) {
    http_.Set("/other.qlx", {200, StoredFrame(230, 230, 20), "application/x-quelix"});
    http_.Set("/src.qlx", {200, StoredFrame(20, 230, 230), "application/x-quelix"});
    CreateControl({{"SRC", http_.Url("/src.qlx")}, {"ClientPullingDelay", "1000"}});
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 20, 230, 230); }));
    Set("ImagePath", Text(http_.Url("/other.qlx")));
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 230, 20); }));
    EXPECT_EQ(Get("ImagePath").text, http_.Url("/other.qlx"));
    ASSERT_TRUE(RunClockUntil([&] { return Near(Middle(), 20, 230, 230); }));
    EXPECT_NE(Get("ImagePath").text.find("/src.qlx?dummy="), std::string::npos) << Get("ImagePath").text;
}

// 300 small images in one download, arriving in the transfer's pieces of at most 16 KB:
// every one is taken, the last is shown, all are counted, and none reads as malformed.
TEST_F(UrlImageTest, AFastStreamOfImagesIsShownToTheLastAndCountedWhole) {
    const std::string red = StoredFrame(230, 20, 20), blue = StoredFrame(20, 20, 230);
    ASSERT_LT(red.size(), 16384u / 2) << "several images to a piece";
    std::string body;
    for (int i = 0; i < 299; ++i) body += red;
    body += blue;
    http_.Set("/fast.qlx", {200, body, "application/x-quelix"});
    CreateControl({{"SRC", http_.Url("/fast.qlx")}});
    ASSERT_TRUE(PumpUntil([&] { return Reported("event Cam.ReadyStateChange(4)"); })) << Status();
    EXPECT_TRUE(Near(Middle(), 20, 20, 230)) << std::hex << Middle();
    EXPECT_EQ(Status().find("Image Data Error"), std::string::npos) << Status();
    Advance(3000);
    EXPECT_EQ(Status(), "100 frames/sec, Received " + std::to_string((body.size() + 2) / 3) + " Bytes/sec ...");
}

// ImagePath starts the statistics when it is set, not when its first image arrives:
// here the first image comes two seconds later and the statistics still come at three.
TEST_F(UrlImageTest, ImagePathStartsTheStatisticsBeforeItsFirstImage) {
    const std::string image = StoredFrame(230, 230, 20);
    http_.Set("/late.qlx", {200, image, "application/x-quelix", {}, /*hang=*/true});
    CreateControl();
    Set("ImagePath", Text(http_.Url("/late.qlx")));
    ASSERT_TRUE(PumpUntil([&] { return http_.Requests("/late.qlx") == 1; }));
    Advance(2000);
    http_.Release();
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 230, 20); })) << std::hex << Middle();
    EXPECT_EQ(Status().find(" frames/sec"), std::string::npos) << Status();
    Advance(1000);
    EXPECT_EQ(Status(), "1 frames/sec, Received " + std::to_string((image.size() + 2) / 3) + " Bytes/sec ...");
}

TEST_F(UrlImageTest, WithoutSrcThePullDownloadsNothing) {
    http_.Set("/other.qlx", {200, StoredFrame(230, 230, 20), "application/x-quelix"});
    CreateControl({{"ClientPullingDelay", "1000"}});
    Set("ImagePath", Text(http_.Url("/other.qlx")));
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 230, 20); }));
    const size_t before = http_.Paths().size();
    for (int i = 0; i < 3; ++i) {
        qplatform::AdvanceClock(1000);
        testing_peer::PumpBriefly(20);
    }
    EXPECT_EQ(Get("ImagePath").text, http_.Url("/other.qlx")) << "no other URL was opened";
    EXPECT_EQ(http_.Paths().size(), before);
}

// A URL image has the short overlay, its statistics come every three seconds, and saved
// as ".qlx" it is the stored image byte for byte.
TEST_F(UrlImageTest, AnImageHasTheShortOverlayItsStatisticsEveryThreeSecondsAndIsSavedAsReceived) {
    const std::string image = StoredFrame(230, 20, 20);
    http_.Set("/one.qlx", {200, image, "application/x-quelix"});
    CreateControl({{"SRC", http_.Url("/one.qlx")}, {"ShowText", "1"}});
    ASSERT_TRUE(PumpUntil([&] { return Reported("event Cam.ReadyStateChange(4)"); }));
    ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 20, 20); }));
    EXPECT_EQ(Call("GetVITCMsg").text, "CH#0 02/03/01 10:20:30.00") << "time stamp and channel, whatever the items";

    const std::string before = Status();
    Advance(2999);
    EXPECT_EQ(Status(), before) << "no statistics before three seconds";
    Advance(1);
    EXPECT_NE(Status().find(" frames/sec, Received "), std::string::npos) << Status();

    const TempFolder folder("quelix-urlsave");
    const std::string path = folder.File("image.qlx");
    qplatform::GetHeadlessDesktop().QueueSaveFileAnswer(path);
    Call("SaveImage");
    std::ifstream in(path, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(saved.size(), image.size());
    EXPECT_TRUE(saved == image) << "the stored image unchanged";
}

// Loaded from the page, only ShowText 1 turns the overlay on; set by script, any other value turns it off.
TEST_F(UrlImageTest, OnlyShowTextOneTurnsTheOverlayOn) {
    http_.Set("/red.qlx", {200, StoredFrame(230, 20, 20), "application/x-quelix"});
    http_.Set("/blue.qlx", {200, StoredFrame(20, 20, 230), "application/x-quelix"});
    const auto overlaid = [&] {  // the white box of black text along the picture's top
        const qplatform::Pixels p = Pixels();
        for (int x = 1; x < 40; ++x)
            if ((p.At(x, 1) & 0xFFFFFF) != 0xFFFFFF) return false;
        return true;
    };
    for (const char* value : {"1", "2", "0", "-1"}) {
        SCOPED_TRACE(value);
        reports_.clear();
        CreateControl({{"SRC", http_.Url("/red.qlx")}, {"ShowText", value}});
        ASSERT_TRUE(PumpUntil([&] { return Reported("event Cam.ReadyStateChange(4)"); }));
        testing_peer::PumpBriefly(50);
        ASSERT_TRUE(Near(Middle(), 230, 20, 20));
        EXPECT_EQ(overlaid(), std::string(value) == "1");
        EXPECT_EQ(Call("GetVITCMsg").text.empty(), std::string(value) != "1") << Call("GetVITCMsg").text;
        if (std::string(value) == "1") {
            Set("ShowText", Num(2));
            Set("ImagePath", Text(http_.Url("/blue.qlx")));
            ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 20, 20, 230); }));
            EXPECT_FALSE(overlaid()) << "ShowText 2 set by script";
            Set("ShowText", Num(1));
            Set("ImagePath", Text(http_.Url("/red.qlx")));
            ASSERT_TRUE(PumpUntil([&] { return Near(Middle(), 230, 20, 20); }));
            EXPECT_TRUE(overlaid()) << "ShowText 1 set by script";
        }
        ctl_->Teardown();
        ctl_.reset();
    }
}

// The ring takes a chunk while at least 1,024 bytes are free: an image too large to take
// fills it to exactly that, and the download's last bytes still go in.
TEST_F(UrlImageTest, TheRingTakesAChunkWithExactly1024BytesFreeAndOverflowsBelow) {
    struct Case {
        size_t free;  // once the first piece is in
        bool overflows;
    };
    const size_t ring = 0x80000;
    const Case cases[] = {{1024, false}, {1023, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        const std::string body = Header(200000, ring - c.free - 14 + 10);
        http_.Set("/big", {200, body, "application/x-quelix", {ring - c.free}});
        const int asked = http_.Requests("/big");  // the case before asked too
        CreateControl({{"SRC", http_.Url("/big")}});
        ASSERT_TRUE(PumpUntil([&] { return http_.Requests("/big") == asked + 1; }));
        testing_peer::PumpBriefly(300);
        EXPECT_EQ(Status(), "") << "the first piece fits";
        http_.Release();
        ASSERT_TRUE(PumpUntil([&] { return !Status().empty(); }));
        testing_peer::PumpBriefly(100);
        EXPECT_EQ(Status() == "Stream Buffer Overflows.", c.overflows) << Status();
        ctl_->Teardown();
        ctl_.reset();
    }
}

TEST_F(UrlImageTest, BadDownloadsReadNothingPastWhatArrivedSayWhyAndThePullGoesOn) {
    qplatform::SetDownloadStallSeconds(1);
    const std::string good = StoredFrame(230, 20, 20);
    struct Case {
        const char* what;
        LoopbackHttp::Answer answer;
        std::string status;  // the status text begins with it
    };
    std::vector<Case> cases = {
        {"garbage", {200, std::string(3000, 'g')}, "Image Data Error - Bad Image Format"},
        {"an image longer than the stream", {200, Header(50000, 1000)}, "Image Data Error - Incomplete Image"},
        {"a good image cut short", {200, good.substr(0, good.size() - 1)}, "Image Data Error - Incomplete Image"},
        {"an image too big to take", {200, Header(131072, 131072 - 14)}, "Image Data Error - Image Too Large"},
        {"a missing resource", {404, "gone"}, "Image Download Error - "},
        {"a server that never answers", {200, "", "text/plain", {}, true}, "Image Download Error - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports_.clear();
        http_.Set("/bad", c.answer);
        const size_t before = http_.Paths().size();
        CreateControl({{"SRC", http_.Url("/bad")}, {"ClientPullingDelay", "1000"}});
        ASSERT_TRUE(PumpUntil([&] { return Status().rfind(c.status, 0) == 0; })) << Status();
        EXPECT_FALSE(Reported("event Cam.ReadyStateChange(3)"));
        // No image: the control still shows "LOADING ..." (a loaded machine may paint it later).
        PumpUntil([&] { return bool(status_picture::Shows(Pixels(), "LOADING ...", 360, 243)); }, 5000);
        EXPECT_TRUE(status_picture::Shows(Pixels(), "LOADING ...", 360, 243));
        // The end of the download started the pull timer.
        if (c.answer.hang) http_.Release();
        ASSERT_TRUE(RunClockUntil([&] { return http_.Paths().size() >= before + 2; }));
        if (c.answer.hang) http_.Release();
        ctl_->Teardown();
        ctl_.reset();
    }
}

}  // namespace
}  // namespace videoctl_test
