// The Audio Compression Manager over the TrueSpeech driver: enumeration,
// metrics, the conversion and the header and handle rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acm/msacm.h"
#include "reference_decode.h"

namespace {

struct Found {
    std::vector<HACMDRIVERID> ids;
};

// Returning TRUE keeps the enumeration going, so every driver is collected.
BOOL CollectDriver(HACMDRIVERID id, DWORD_PTR_T user, DWORD) {
    reinterpret_cast<Found*>(user)->ids.push_back(id);
    return TRUE;
}

struct Formats {
    std::vector<WAVEFORMATEX> seen;
    WORD stopAt = 0;
};

// Copies only the fixed WAVEFORMATEX part of each format, and returns FALSE at the first format
// whose tag equals stopAt, which ends the enumeration there.
BOOL CollectFormat(HACMDRIVERID, LPACMFORMATDETAILS details, DWORD_PTR_T user, DWORD) {
    auto* f = reinterpret_cast<Formats*>(user);
    f->seen.push_back(*details->pwfx);
    return details->dwFormatTag != f->stopAt;
}

class AcmTest : public testing::Test {
protected:
    void SetUp() override {
        Found found;
        // Setup demands exactly one installed driver and opens it; the largest format size over
        // all drivers sizes block_, so any format the driver lists fits.
        ASSERT_EQ(acmDriverEnum(CollectDriver, reinterpret_cast<DWORD_PTR_T>(&found), 0), 0u);
        ASSERT_EQ(found.ids.size(), 1u);
        id_ = found.ids[0];
        ASSERT_EQ(acmDriverOpen(&driver_, id_, 0), 0u);
        DWORD size = 0;
        ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), 0u);
        block_.assign(size, 0);
    }
    void TearDown() override {
        if (driver_) acmDriverClose(driver_, 0);
    }

    // Enumerates into block_ with the flags; the block's bits are the filter.
    Formats Enumerate(DWORD flags, WORD bits = 0, WORD stopAt = 0) {
        Formats formats;
        formats.stopAt = stopAt;
        // With the block zeroed, wBitsPerSample is the only field set for the
        // ACM_FORMATENUMF_WBITSPERSAMPLE filter; the driver writes each listed format into this
        // same block.
        std::fill(block_.begin(), block_.end(), 0);
        wfx()->wBitsPerSample = bits;
        ACMFORMATDETAILS details{};
        details.cbStruct = sizeof details;
        details.pwfx = wfx();
        details.cbwfx = static_cast<DWORD>(block_.size());
        EXPECT_EQ(acmFormatEnum(driver_, &details, CollectFormat, reinterpret_cast<DWORD_PTR_T>(&formats), flags), 0u);
        return formats;
    }
    WAVEFORMATEX* wfx() { return reinterpret_cast<WAVEFORMATEX*>(block_.data()); }

    HACMDRIVERID id_ = nullptr;
    HACMDRIVER driver_ = nullptr;
    std::vector<uint8_t> block_;
};

TEST_F(AcmTest, TheDriverOffersTrueSpeechAndSixteenBitPcmAndStopsWhereTheCallbackSays) {
    EXPECT_EQ(block_.size(), 50u);  // TrueSpeech's 18 + 32 bytes are the largest format
    Formats all = Enumerate(0);
    ASSERT_EQ(all.seen.size(), 2u);
    EXPECT_EQ(all.seen[0].wFormatTag, 0x22);
    EXPECT_EQ(all.seen[0].nBlockAlign, 32);
    EXPECT_EQ(all.seen[0].nSamplesPerSec, 8000u);
    EXPECT_EQ(all.seen[0].cbSize, 32);
    EXPECT_EQ(all.seen[1].wFormatTag, WAVE_FORMAT_PCM);

    Formats sixteen = Enumerate(ACM_FORMATENUMF_WBITSPERSAMPLE, 16);
    ASSERT_EQ(sixteen.seen.size(), 1u);
    EXPECT_EQ(sixteen.seen[0].wBitsPerSample, 16);
    EXPECT_EQ(sixteen.seen[0].nBlockAlign, 2);
    // No 8-bit format is listed, so filtering on 8 produces no callback.
    EXPECT_TRUE(Enumerate(ACM_FORMATENUMF_WBITSPERSAMPLE, 8).seen.empty());

    // With stopAt set to the first format's tag, the callback ends the enumeration after one
    // format.
    Formats stopped = Enumerate(0, 0, 0x22);
    EXPECT_EQ(stopped.seen.size(), 1u);
    EXPECT_EQ(wfx()->wFormatTag, 0x22);  // the block holds the format it stopped at
}

TEST_F(AcmTest, ConversionDecodesWholeBlocksAsLibavcodecDoes) {
    Formats all = Enumerate(0, 0, 0x22);
    // Every enumeration reuses block_, so each format is copied out before the next call
    // overwrites it; this copy keeps the TrueSpeech extra bytes that CollectFormat's copies leave
    // out.
    std::vector<uint8_t> truespeech = block_;
    Enumerate(ACM_FORMATENUMF_WBITSPERSAMPLE, 16);
    std::vector<uint8_t> pcm = block_;
    HACMSTREAM stream = nullptr;
    auto* src = reinterpret_cast<WAVEFORMATEX*>(truespeech.data());
    auto* dst = reinterpret_cast<WAVEFORMATEX*>(pcm.data());
    // The reverse direction, 16-bit PCM to TrueSpeech, is refused; a query needs no stream handle.
    EXPECT_EQ(acmStreamOpen(nullptr, driver_, dst, src, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              static_cast<MMRESULT>(ACMERR_NOTPOSSIBLE));
    ASSERT_EQ(acmStreamOpen(&stream, driver_, src, dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME), 0u);

    // The first chunk of 100 bytes holds three 32-byte blocks plus 4 spare bytes; pos advances
    // only by what was used, so the second chunk starts at byte 96 and holds exactly 40 blocks,
    // within the 1380 bytes made.
    const std::vector<uint8_t> coded = CodedBytes(100 + 32 * 40);
    std::vector<uint8_t> out(81536);
    std::vector<uint8_t> decoded;
    size_t pos = 0;
    for (size_t len : {size_t{100}, size_t{32 * 40}}) {
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = const_cast<uint8_t*>(coded.data() + pos);
        h.cbSrcLength = static_cast<DWORD>(len);
        h.pbDst = out.data();
        h.cbDstLength = static_cast<DWORD>(out.size());
        // A header must be prepared before it converts, and while a header is prepared the stream
        // refuses to close.
        EXPECT_EQ(acmStreamConvert(stream, &h, 0), static_cast<MMRESULT>(ACMERR_UNPREPARED));
        ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), 0u);
        EXPECT_EQ(acmStreamClose(stream, 0), static_cast<MMRESULT>(ACMERR_BUSY));
        ASSERT_EQ(acmStreamConvert(stream, &h, 0), 0u);
        EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
        EXPECT_EQ(h.cbSrcLengthUsed, len / 32 * 32);
        // Each 32-byte block decodes to 480 bytes: the 100-byte chunk uses 96 and gives 1440, and
        // the 1280-byte chunk uses all of it and gives 19200.
        EXPECT_EQ(h.cbDstLengthUsed, len / 32 * 480);
        decoded.insert(decoded.end(), out.begin(), out.begin() + h.cbDstLengthUsed);
        pos += h.cbSrcLengthUsed;
        ASSERT_EQ(acmStreamUnprepareHeader(stream, &h, 0), 0u);
        EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), static_cast<MMRESULT>(ACMERR_UNPREPARED));
    }
    // Only the 1376 consumed bytes go to the reference, which runs one decoder across all blocks,
    // so the two conversions must match a single continuous decode.
    std::vector<uint8_t> used(coded.begin(), coded.begin() + static_cast<long>(pos));
    EXPECT_EQ(decoded, ReferenceDecode(used));
    // The driver cannot close while a stream on it is open, and a second close of the stream finds
    // the handle gone.
    EXPECT_EQ(acmDriverClose(driver_, 0), static_cast<MMRESULT>(ACMERR_BUSY));
    EXPECT_EQ(acmStreamClose(stream, 0), 0u);
    EXPECT_EQ(acmStreamClose(stream, 0), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
}

TEST_F(AcmTest, ADestinationTooSmallTakesOnlyTheBlocksThatFit) {
    Enumerate(0, 0, 0x22);
    std::vector<uint8_t> truespeech = block_;
    Enumerate(ACM_FORMATENUMF_WBITSPERSAMPLE, 16);
    HACMSTREAM stream = nullptr;
    // wfx() still holds the 16-bit PCM format left there by the second enumeration.
    ASSERT_EQ(acmStreamOpen(&stream, driver_, reinterpret_cast<WAVEFORMATEX*>(truespeech.data()), wfx(), nullptr, 0,
                            0, 0),
              0u);
    // Ten source blocks against room for three decoded ones plus 100 bytes too few for a fourth:
    // conversion takes 3 blocks, 96 bytes in and 1440 out.
    std::vector<uint8_t> coded = CodedBytes(32 * 10), out(480 * 3 + 100);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = coded.data();
    h.cbSrcLength = 320;
    h.pbDst = out.data();
    h.cbDstLength = static_cast<DWORD>(out.size());
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), 0u);
    ASSERT_EQ(acmStreamConvert(stream, &h, 0), 0u);
    EXPECT_EQ(h.cbSrcLengthUsed, 96u);
    EXPECT_EQ(h.cbDstLengthUsed, 1440u);
    acmStreamUnprepareHeader(stream, &h, 0);
    acmStreamClose(stream, 0);
}

}  // namespace
