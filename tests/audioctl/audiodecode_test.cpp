// The decoding half: whole blocks per pass, the keep-alive, the PCM ring's
// refusal, and the driver search with its messages.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "fake_driver.h"
#include "reference_decode.h"

namespace audio_test {
namespace {

class AudioDecodeTest : public SocketFixture {
protected:
    // Drains every PCM byte the socket holds, expecting ReadPcm to hand over the full count. With
    // nothing available it returns an empty vector without calling ReadPcm.
    std::vector<uint8_t> Pcm() {
        std::vector<uint8_t> out(static_cast<size_t>(socket_->GetPcmAvailable()));
        if (!out.empty()) {
            EXPECT_EQ(socket_->ReadPcm(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
        }
        return out;
    }
};

// Coded audio converts in 32-byte blocks of 480 PCM bytes each. Here 31 bytes make no block, and
// 31 + 69 = 100 bytes make three blocks (96 bytes, 1440 PCM) with 4 left over. Then 4 + 28 = 32
// bytes make the last block.
TEST_F(AudioDecodeTest, EachPassConvertsTheWholeBlocksAndLeavesTheRestForTheNext) {
    const std::vector<uint8_t> coded = CodedBytes(31 + 69 + 28);
    Deliver(Packet(0, std::vector<uint8_t>(coded.begin(), coded.begin() + 31)));
    socket_->DecodePending();
    EXPECT_EQ(socket_->GetCodedAvailable(), 31);
    EXPECT_EQ(socket_->GetPcmAvailable(), 0);
    ExpectCommand(AUDIO_CMD_KEEPALIVE);  // sent whether or not anything was converted

    Deliver(Packet(1, std::vector<uint8_t>(coded.begin() + 31, coded.begin() + 100)));
    socket_->DecodePending();
    EXPECT_EQ(socket_->GetCodedAvailable(), 4);
    EXPECT_EQ(Pcm(), ReferenceDecode(std::vector<uint8_t>(coded.begin(), coded.begin() + 96)));
    ExpectCommand(AUDIO_CMD_KEEPALIVE);

    Deliver(Packet(2, std::vector<uint8_t>(coded.begin() + 100, coded.end())));
    socket_->DecodePending();
    EXPECT_EQ(socket_->GetCodedAvailable(), 0);
    // The decoder goes on from where it was: the stream decodes as one.
    const std::vector<uint8_t> whole = ReferenceDecode(coded);
    // The third pass yields exactly the PCM from byte 1440 onward of a one-piece decode of all 128
    // bytes, so decoder state carries across passes.
    EXPECT_EQ(Pcm(), std::vector<uint8_t>(whole.begin() + 96 * 15, whole.end()));
    EXPECT_TRUE(Recorder::Messages().empty());
    EXPECT_EQ(socket_->GetSilenceByte(), 0);
    EXPECT_EQ(socket_->GetPcmFormat()->wBitsPerSample, 16);
}

// Four packets of 1088 bytes are 136 blocks, which decode to 136 * 480 = 65280 PCM bytes. One more
// block would add 480 bytes where only 256 are free, so its PCM is discarded while its 32 coded
// bytes are still consumed.
TEST_F(AudioDecodeTest, AResultLargerThanThePcmRingsFreeSpaceIsDroppedWhole) {
    const std::vector<uint8_t> coded = CodedBytes(136 * 32 + 32);
    for (uint32_t i = 0; i < 4; ++i)
        Deliver(Packet(i, std::vector<uint8_t>(coded.begin() + i * 1088, coded.begin() + (i + 1) * 1088)));
    socket_->DecodePending();
    ASSERT_EQ(socket_->GetPcmAvailable(), 136 * 480);  // 256 bytes left of 65536
    Deliver(Packet(4, std::vector<uint8_t>(coded.end() - 32, coded.end())));
    socket_->DecodePending();
    EXPECT_EQ(socket_->GetPcmAvailable(), 136 * 480);
    EXPECT_EQ(socket_->GetCodedAvailable(), 0);  // taken bytes are gone
}

// Drivers in front of the system's TrueSpeech driver, and what the socket then says.
struct SearchCase {
    const char* name;
    std::vector<std::vector<qplatform::acm::Format>> fakes;  // in enumeration order
    std::vector<int> opens;                                  // per fake: opens allowed (-1: any)
    const char* message;                                     // null: none
    // Whether GetPcmFormat returns non-null once the constructor's driver search is done.
    bool pcm_format;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

const WORD kTs = WAVE_FORMAT_TRUESPEECH;

std::vector<SearchCase> SearchCases() {
    // The rows cover: a TrueSpeech fake that may never be opened; one whose only PCM format is
    // 8-bit; one allowing three opens, so the stream's open fails after the PCM format is found;
    // one whose first 16-bit PCM rate (11025) differs from its TrueSpeech rate (8000); and one
    // with no TrueSpeech format at all.
    return {
        {"ADriverThatFailsToOpenEndsTheSearch", {{MakeFormat(kTs, 1, 8000, 32)}}, {0},
         "Error finding true-speech driver.", false},
        {"NoSixteenBitPcmFormat", {{MakeFormat(kTs, 1, 8000), MakeFormat(WAVE_FORMAT_PCM, 8, 8000)}}, {-1},
         "Error getting PCM format info.", false},
        {"TheDriverDoesNotOpenForTheStream",
         {{MakeFormat(kTs, 1, 8000), MakeFormat(WAVE_FORMAT_PCM, 16, 8000)}}, {3}, "Failed to open driver.", true},
        {"NoStreamBetweenTheFormats",
         {{MakeFormat(kTs, 1, 8000), MakeFormat(WAVE_FORMAT_PCM, 16, 11025), MakeFormat(WAVE_FORMAT_PCM, 16, 8000)}},
         {-1}, "Failed to open a stream to do Driver to PCM format conversion.", true},
        {"ADriverWithoutTrueSpeechIsPassedOver", {{MakeFormat(WAVE_FORMAT_PCM, 16, 44100)}}, {-1}, nullptr, true},
    };
}

class DriverSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(DriverSearch, Apply) {
    const SearchCase& c = GetParam();
    std::vector<std::unique_ptr<FakeDriver>> fakes;
    std::vector<qplatform::acm::Driver*> drivers;
    for (size_t i = 0; i < c.fakes.size(); ++i) {
        fakes.push_back(std::make_unique<FakeDriver>(c.fakes[i], c.opens[i]));
        drivers.push_back(fakes.back().get());
    }
    // The system's TrueSpeech driver comes last, so it is reached only when every fake is passed
    // over; a message from an earlier fake means the search ended there.
    drivers.push_back(&qplatform::acm::truespeech::TheDriver());
    DriverScope scope(drivers);
    // The Recorder clears the headless desktop before the socket's constructor searches, so
    // Messages holds only what this socket showed.
    Recorder recorder;
    CAudioSocket socket;
    const std::vector<std::string> messages = Recorder::Messages();
    if (c.message) EXPECT_EQ(messages, std::vector<std::string>{c.message});
    else EXPECT_TRUE(messages.empty());
    EXPECT_EQ(socket.GetPcmFormat() != nullptr, c.pcm_format);
}

INSTANTIATE_TEST_SUITE_P(AudioDecode, DriverSearch, testing::ValuesIn(SearchCases()),
                         [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// The 8-bit PCM format at 22050 is skipped, and the first 16-bit PCM format, 11025, wins over the
// later 8000 one.
TEST(AudioDecodeFormats, TheFirstTrueSpeechAndTheFirstSixteenBitPcmFormatAreUsed) {
    FakeDriver fake({MakeFormat(WAVE_FORMAT_PCM, 8, 22050), MakeFormat(kTs, 1, 8000, 32), MakeFormat(kTs, 1, 16000),
                     MakeFormat(WAVE_FORMAT_PCM, 16, 11025), MakeFormat(WAVE_FORMAT_PCM, 16, 8000)});
    DriverScope scope({&fake});
    Recorder recorder;
    CAudioSocket socket;
    ASSERT_NE(socket.GetPcmFormat(), nullptr);
    EXPECT_EQ(socket.GetPcmFormat()->nSamplesPerSec, 11025u);
}

TEST_F(AudioDecodeTest, WithoutAStreamEveryPassWithABlockShowsTheFailureAndDropsTheBytes) {
    FakeDriver fake({MakeFormat(kTs, 1, 8000), MakeFormat(WAVE_FORMAT_PCM, 16, 8000)});
    DriverScope scope({&fake});
    // The fixture's socket was built in SetUp before this scope existed, so only this second
    // socket searches the fake driver.
    CAudioSocket socket;  // "Failed to open a stream ..." shown
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, kAllEvents, nullptr));
    socket.SetServer(("127.0.0.1:" + std::to_string(server_.Port())).c_str());
    socket.DecodePending();  // nothing buffered: no conversion, no message
    ExpectCommand(AUDIO_CMD_KEEPALIVE);
    ASSERT_EQ(Recorder::Messages().size(), 1u);
    CString address;
    UINT port = 0;
    socket.GetSockName(address, port);
    ASSERT_TRUE(server_.SendTo(static_cast<uint16_t>(port), Packet(0, 40)));
    // This socket is no CountingSocket, so Deliver cannot wait on it; the 40 payload bytes
    // reaching its coded ring signal receipt instead.
    ASSERT_TRUE(PumpUntil([&] { return socket.GetCodedAvailable() == 40; }));
    socket.DecodePending();
    EXPECT_EQ(Recorder::Messages().back(), "Failed to convert a stream.");
    // One 32-byte block was taken and failed to convert, so it is gone, and the other 8 bytes wait
    // for a later pass.
    EXPECT_EQ(socket.GetCodedAvailable(), 8);
    EXPECT_EQ(socket.GetPcmAvailable(), 0);
    ExpectCommand(AUDIO_CMD_KEEPALIVE);
}

}  // namespace
}  // namespace audio_test
