// The whole road: the simulator's audio service streams TrueSpeech packets, the
// player decodes them and plays them through SDL's disk driver into a file, all
// on the manual clock. What the file holds is libavcodec's decoding of what the
// simulator sent, in order, after silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "audio_fixture.h"
#include "audio_service.h"
#include "audioctl/audioplayer.h"
#include "reference_decode.h"
#include "temp_folder.h"
#include "win/clock.h"

namespace audio_test {
namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(AudioEndToEnd, ThePlayerFedByTheSimulatorPlaysTheDecodedBlocksIntoTheCaptureFile) {
    const TempFolder folder("audio_e2e");
    const std::string path = folder.File("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_TRUE(AfxSocketInit());
    qplatform::UseManualClock(0);
    CAudioPlayer::ResetStarvationCount();  // shared by the module's players

    camserver::AudioSettings settings;
    settings.port = 0;
    settings.clock = [] { return qplatform::NowMs(); };
    camserver::AudioService service(settings);
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;

    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "AudioEndToEndWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "AudioEndToEndWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CSoundDevice device;
    ASSERT_TRUE(device.Init(hwnd));
    CAudioPlayer player;
    ASSERT_TRUE(player.Open(("127.0.0.1:" + std::to_string(service.Port())).c_str(), &device));
    player.Start();
    ASSERT_TRUE(service.WaitForCommands(1, 5000));
    ASSERT_TRUE(service.Streaming());

    std::vector<int> starvation;
    for (int tick = 0; tick < 50; ++tick) {
        service.SendDue();
        const uint32_t sent = service.PacketsSent();
        ASSERT_TRUE(PumpUntil([&] { return player.GetSocket()->GetExpectedSeqNum() == sent; }));
        qplatform::AdvanceClock(80);  // the device plays 80 ms, then the tick runs
        starvation.push_back(CAudioPlayer::GetStarvationCount());
    }
    const uint32_t packets = service.PacketsSent();
    player.Close();  // before the cursor reaches unwritten bytes
    device.Release();
    DestroyWindow(hwnd);
    qplatform::UseRealClock();
    // Every tick sent a keep-alive before Close's STOP: wait for the service to take the STOP.
    const auto stopped = [&] {
        const std::vector<camserver::AudioCommand> c = service.Commands();
        return !c.empty() && c.back().code == 2;
    };
    for (size_t n = service.Commands().size(); !stopped() && service.WaitForCommands(n + 1, 5000); ++n) {
    }
    ASSERT_TRUE(stopped());
    EXPECT_FALSE(service.Streaming());
    service.Stop();

    // The first packet alone is less than a start's 1920 bytes: the first tick starts
    // the buffer on silence and the second finds the cursor past the write offset.
    // Both count as starved; no tick after them does.
    EXPECT_EQ(starvation[0], 1);
    EXPECT_EQ(starvation[1], 1);
    const int starved = static_cast<int>(std::count_if(starvation.begin(), starvation.end(), [](int c) { return c > 0; }));
    EXPECT_EQ(starved, 2);

    std::vector<uint8_t> coded;
    for (uint32_t p = 0; p < packets; ++p)
        for (int b = 0; b < settings.blocksPerPacket; ++b) {
            const uint8_t* block = camserver::AudioService::BankBlock(static_cast<int>(p) * settings.blocksPerPacket + b);
            coded.insert(coded.end(), block, block + 32);
        }
    const std::vector<uint8_t> decoded = ReferenceDecode(coded);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> captured{std::istreambuf_iterator<char>(in), {}};
    // Silence leads (80 ms of a stopped buffer, the start's 960 bytes, and what the
    // cursor passed while starved) and follows (the device after Close).
    const auto first = std::find_if(captured.begin(), captured.end(), [](uint8_t b) { return b != 0; });
    const auto last = std::find_if(captured.rbegin(), captured.rend(), [](uint8_t b) { return b != 0; }).base();
    ASSERT_GE(first - captured.begin(), 1280 + 960);
    ASSERT_GE(last - first, 48 * 1280);
    const auto at = std::search(decoded.begin(), decoded.end(), first, first + 64);
    ASSERT_NE(at, decoded.end());
    EXPECT_LT(at - decoded.begin(), 1920);
    // Between them the decoded stream in order; the only other bytes are the player's
    // 480-byte silences in front of data after a starved tick, one at most per such tick.
    auto c = first;
    auto d = at;
    int silences = 0;
    while (c != last) {
        ASSERT_NE(d, decoded.end()) << "played more than was sent";
        if (*c == *d) {
            ++c, ++d;
            continue;
        }
        ASSERT_GE(last - c, 480) << "a difference at byte " << (c - captured.begin());
        ASSERT_TRUE(std::all_of(c, c + 480, [](uint8_t b) { return b == 0; })) << "a difference at byte " << (c - captured.begin());
        c += 480;
        ++silences;
    }
    EXPECT_LE(silences, starved);
}

}  // namespace
}  // namespace audio_test
