// The image stream reader: images cut out of the browser's deliveries, every whole
// one as soon as it is complete, with the format and overflow errors the viewer sees.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmppushstream.h"
#include "desktop/desktop.h"
#include "desktop/headless/headless_desktop.h"
#include "recording_browser.h"

namespace {

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

class RecordingTarget : public CBmpPushTarget {
public:
    void Status(const char* message) override { statuses.push_back(message); }
    void ShowBmpFrame(BYTE* data, int32 length, int flag) override {
        frames.emplace_back(data, data + length);
        flags.push_back(flag);
    }
    std::vector<std::string> statuses;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> flags;
};

// An image of the stream: "BM", its whole length, then a pattern of its own.
std::vector<uint8_t> Image(uint32_t length, uint8_t seed, uint32_t claimed = 0) {
    std::vector<uint8_t> img(length);
    for (uint32_t i = 0; i < length; ++i) img[i] = uint8_t(seed + i * 13);
    uint32_t total = claimed ? claimed : length;
    img[0] = 'B';
    img[1] = 'M';
    for (int i = 0; i < 4; ++i) img[2 + i] = uint8_t(total >> (8 * i));
    return img;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class BmpPushStreamTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        Headless().Clear();
        record.end = 0;
        stream = new CBmpPushStream("application/x-quelix", &record, false, NP_NORMAL, &target);
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override {
        delete stream;
        Headless().Clear();
        BrowserTest::TearDown();
    }
    int32 Deliver(const std::vector<uint8_t>& bytes, size_t from = 0, size_t count = SIZE_MAX) {
        if (count == SIZE_MAX) count = bytes.size() - from;
        return stream->Write(0, int32(count), const_cast<uint8_t*>(bytes.data() + from));
    }
    std::vector<qplatform::ShownItem> Boxes() { return Headless().TakeShown(); }

    NPStream record{};
    RecordingTarget target;
    CBmpPushStream* stream = nullptr;
};

TEST_F(BmpPushStreamTest, AnImageInThreePiecesIsShownOnceOnTheDeliveryThatCompletesIt) {
    EXPECT_EQ(stream->WriteReady(), 491520);
    std::vector<uint8_t> img = Image(20000, 1);
    EXPECT_EQ(Deliver(img, 0, 7000), 7000);
    EXPECT_EQ(Deliver(img, 7000, 7000), 7000);
    EXPECT_TRUE(target.frames.empty());
    EXPECT_EQ(Deliver(img, 14000), 6000);
    ASSERT_EQ(target.frames.size(), 1u);
    EXPECT_EQ(target.frames[0], img);
    EXPECT_EQ(target.flags[0], 0);
    EXPECT_EQ(stream->WriteReady(), 491520);  // taken out whole
    EXPECT_TRUE(target.statuses.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BmpPushStreamTest, EveryWholeImageIsTakenOnTheDeliveryThatCompletesIt) {
    std::vector<uint8_t> a = Image(5000, 2), b = Image(70000, 3), c = Image(300, 4);
    Deliver(Join({a, b}));
    ASSERT_EQ(target.frames.size(), 2u);
    EXPECT_EQ(target.frames[0], a);
    EXPECT_EQ(target.frames[1], b) << "longer than 65,535 bytes, whole";
    Deliver(c, 0, 100);
    EXPECT_EQ(target.frames.size(), 2u);
    Deliver(c, 100);
    ASSERT_EQ(target.frames.size(), 3u);
    EXPECT_EQ(target.frames[2], c);

    // Two at once and then the end of the stream: both were shown.
    Deliver(Join({a, c}));
    ASSERT_EQ(target.frames.size(), 5u);
    EXPECT_EQ(target.frames[4], c);
    EXPECT_EQ(stream->DestroyStream(0), 0);
}

// 300 images of 5,118 bytes in one stream, in pieces of at most 16 KB as WriteReady
// allows: every one is shown, none is cut, no overflow.
TEST_F(BmpPushStreamTest, AFastStreamOfSmallImagesIsShownWholeToTheEnd) {
    std::vector<uint8_t> all;
    for (int i = 0; i < 300; ++i) {
        const std::vector<uint8_t> img = Image(5118, uint8_t(i));
        all.insert(all.end(), img.begin(), img.end());
    }
    size_t at = 0;
    while (at < all.size()) {
        const int32 ready = stream->WriteReady();
        ASSERT_GT(ready, 0);
        const size_t n = std::min({all.size() - at, size_t(16384), size_t(ready)});
        ASSERT_EQ(Deliver(all, at, n), int32(n)) << "at " << at;
        at += n;
    }
    ASSERT_EQ(target.frames.size(), 300u);
    EXPECT_EQ(target.frames[299], Image(5118, uint8_t(299)));
    EXPECT_TRUE(target.statuses.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BmpPushStreamTest, ShortAndMalformedDataAtAnImageBoundary) {
    // 14 bytes or fewer: nothing yet, nothing said.
    std::vector<uint8_t> img = Image(400, 5);
    Deliver(img, 0, 14);
    EXPECT_TRUE(target.frames.empty());
    EXPECT_TRUE(target.statuses.empty());
    Deliver(img, 14);
    ASSERT_EQ(target.frames.size(), 1u);

    // No "BM": the status line says so, the buffer is emptied, the stream goes on.
    std::vector<uint8_t> junk(100, 'x');
    Deliver(junk);
    EXPECT_EQ(target.statuses, std::vector<std::string>{"Image Data Error - Bad Image Format"});
    EXPECT_EQ(stream->WriteReady(), 491520);
    Deliver(img);
    EXPECT_EQ(target.frames.size(), 2u);

    // A length of 0 empties the buffer without a word.
    std::vector<uint8_t> zero = Image(40, 6, 0);
    for (int i = 2; i < 6; ++i) zero[i] = 0;
    Deliver(zero);
    EXPECT_EQ(target.frames.size(), 2u);
    EXPECT_EQ(target.statuses.size(), 1u);
    EXPECT_EQ(stream->WriteReady(), 491520);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BmpPushStreamTest, AnImageTooLargeHoldsTheHeadUntilTheBufferOverflows) {
    std::vector<uint8_t> big = Image(131072, 7);
    Deliver(big, 0, 100000);
    Deliver(big, 100000);
    EXPECT_TRUE(target.frames.empty());  // 131,072 bytes: never delivered

    // Fill to 20,000 bytes free; the browser is offered all of them, and a
    // delivery of exactly that much is refused (the ring keeps one byte free).
    std::vector<uint8_t> filler(524288 - 20000 - 131072, 0);
    EXPECT_EQ(stream->WriteReady(), 524288 - 131072 - 32768);
    Deliver(filler);
    EXPECT_EQ(stream->WriteReady(), 20000);
    std::vector<uint8_t> more(20000, 0);
    EXPECT_EQ(Deliver(more), -2);
    std::vector<qplatform::ShownItem> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "AppendData Error -- Resync the buffer.");
    EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
    EXPECT_EQ(stream->WriteReady(), 491520);  // emptied

    // More than the free space: -1, and the same box.
    Deliver(big);
    std::vector<uint8_t> over(524288 - 131072 + 1, 0);
    EXPECT_EQ(Deliver(over), -1);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(stream->WriteReady(), 491520);

    // After the resync the stream reads images again.
    Deliver(Image(600, 8));
    EXPECT_EQ(target.frames.size(), 1u);
}

TEST_F(BmpPushStreamTest, AStreamWithoutALengthGetsTheRingsAndOneWithALengthKeepsIt) {
    Deliver(Image(20, 9));
    EXPECT_EQ(record.end, 524288u);

    NPStream sized{};
    sized.end = 1234;
    auto* other = new CBmpPushStream("application/x-quelix", &sized, false, NP_NORMAL, &target);
    std::vector<uint8_t> img = Image(20, 9);
    other->Write(0, 20, img.data());
    EXPECT_EQ(sized.end, 1234u);
    delete other;

    auto* orphan = new CBmpPushStream("application/x-quelix", &sized, false, NP_NORMAL, nullptr);
    EXPECT_EQ(orphan->Write(0, 20, img.data()), 20);
    EXPECT_EQ(orphan->DestroyStream(0), 1);
    delete orphan;
}

}  // namespace
