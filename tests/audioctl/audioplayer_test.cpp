// The player's ticks against a sound buffer whose play cursor the test moves
// (the manual output), on the manual clock: each AdvanceClock(80) is one tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "audio_fixture.h"
#include "audioctl/audioplayer.h"
#include "desktop/desktop.h"
#include "dsound/manual/manual_output.h"
#include "fake_driver.h"
#include "reference_decode.h"
#include "win/clock.h"

namespace audio_test {
namespace {

constexpr DWORD kSize = 11520;

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxSocketInit());
        qplatform::dsound::InstallOutput(&output_);
        qplatform::UseManualClock(0);
        CAudioPlayer::ResetStarvationCount();  // shared by the module's players
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "AudioControlWindow";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "AudioControlWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(device_.Init(hwnd_));
    }
    void TearDown() override {
        player_.Close();
        device_.Release();
        DestroyWindow(hwnd_);
        qplatform::UseRealClock();
        qplatform::dsound::InstallOutput(nullptr);
    }

    void OpenAndStart() {
        ASSERT_TRUE(player_.Open(("127.0.0.1:" + std::to_string(server_.Port())).c_str(), &device_));
        player_.Start();
        uint16_t from = 0;
        ASSERT_EQ(server_.Receive(2000, &from), (std::vector<uint8_t>{AUDIO_CMD_START, 0, 0, 0, 0}));
        clientPort_ = from;
    }
    // Sends blocks of coded audio and waits until the socket has them.
    void Feed(int blocks) {
        std::vector<uint8_t> payload = CodedBytes(static_cast<size_t>(blocks) * 32, 1000 + seq_);
        coded_.insert(coded_.end(), payload.begin(), payload.end());
        ASSERT_TRUE(server_.SendTo(clientPort_, Packet(seq_++, payload)));
        ASSERT_TRUE(PumpUntil([&] { return player_.GetSocket()->GetExpectedSeqNum() == seq_; }));
    }
    void Tick() { qplatform::AdvanceClock(80); }
    // Moves the play cursor on by playing bytes.
    void PlayBytes(uint32_t n) { output_.Consume(n); }
    DWORD PlayCursor() {
        DWORD play = 0;
        player_.GetSoundBuffer()->GetCurrentPosition(&play, nullptr);
        return play;
    }
    std::vector<uint8_t> Buffer(DWORD from, DWORD to) {
        void *p1, *p2;
        DWORD n1, n2;
        player_.GetSoundBuffer()->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        std::vector<uint8_t> out(static_cast<uint8_t*>(p1) + from, static_cast<uint8_t*>(p1) + to);
        player_.GetSoundBuffer()->Unlock(p1, n1, p2, n2);
        return out;
    }
    // The decoded PCM of everything fed, bytes [from, to).
    std::vector<uint8_t> Decoded(size_t from, size_t to) {
        const std::vector<uint8_t> all = ReferenceDecode(coded_);
        return std::vector<uint8_t>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
    }
    int Commands(uint8_t code) {
        int n = 0;
        for (std::vector<uint8_t> c; !(c = server_.Receive(50)).empty();) n += c[0] == code;
        return n;
    }
    bool Playing() {
        DWORD status = 0;
        player_.GetSoundBuffer()->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    qplatform::dsound::ManualOutput output_;
    Recorder recorder_;
    UdpPeer server_{"127.0.0.1"};
    HWND hwnd_ = nullptr;
    CSoundDevice device_;
    CAudioPlayer player_;
    uint16_t clientPort_ = 0;
    uint32_t seq_ = 0;
    std::vector<uint8_t> coded_;
};

TEST_F(PlayerTest, TheFirstTickWithPcmKeepsTheNewest1920BytesBehind960OfSilenceAndPlaysFromZero) {
    OpenAndStart();
    Feed(10);  // 4800 bytes of PCM
    Tick();
    EXPECT_EQ(player_.GetSocket()->GetPcmAvailable(), 0);  // 2880 discarded, 1920 written
    EXPECT_EQ(player_.GetWriteOffset(), 2880u);
    EXPECT_EQ(Buffer(0, 960), std::vector<uint8_t>(960, 0));
    EXPECT_EQ(Buffer(960, 2880), Decoded(2880, 4800));
    EXPECT_TRUE(Playing());
    EXPECT_EQ(PlayCursor(), 0u);
    EXPECT_EQ(Commands(AUDIO_CMD_KEEPALIVE), 1);
}

TEST_F(PlayerTest, AStartWithLessThan1920BytesWritesOnlyTheSilenceAndPlaysAllTheSame) {
    OpenAndStart();
    Feed(2);  // 960 bytes
    Tick();
    EXPECT_EQ(player_.GetWriteOffset(), 960u);
    EXPECT_EQ(player_.GetSocket()->GetPcmAvailable(), 960);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(player_.IsPlaying());
}

TEST_F(PlayerTest, SilenceGoesBeforeNewDataOnlyWhenMoreThan10800BytesAreFree) {
    for (DWORD played : {2160u, 2161u}) {  // free 10800, then 10801
        SCOPED_TRACE(played);
        OpenAndStart();
        Feed(4);
        Tick();
        ASSERT_EQ(player_.GetWriteOffset(), 2880u);
        PlayBytes(played);
        Feed(1);
        Tick();
        const bool silence = played == 2161u;
        EXPECT_EQ(player_.GetWriteOffset(), 2880u + (silence ? 480u : 0u) + 480u);
        EXPECT_EQ(Buffer(silence ? 3360 : 2880, silence ? 3840 : 3360), Decoded(1920, 2400));
        if (silence) {
            EXPECT_EQ(Buffer(2880, 3360), std::vector<uint8_t>(480, 0));
        }
        player_.Close();
        coded_.clear();
        seq_ = 0;
        Commands(0);
    }
}

TEST_F(PlayerTest, AWriteAcrossTheEndFillsBothRegionsAndWrapsTheOffset) {
    OpenAndStart();
    Feed(4);
    Tick();
    PlayBytes(8000);
    Feed(19);  // 9120 bytes from offset 2880: 8640 to the end, 480 from the start
    Tick();
    EXPECT_EQ(player_.GetWriteOffset(), 480u);
    EXPECT_EQ(Buffer(2880, kSize), Decoded(1920, 1920 + 8640));
    EXPECT_EQ(Buffer(0, 480), Decoded(1920 + 8640, 1920 + 9120));
}

TEST_F(PlayerTest, WritesAreCutToTheBufferAndSilenceIsNot) {
    OpenAndStart();
    Feed(30);  // 14400 bytes, decoded without a tick
    player_.GetSocket()->DecodePending();
    EXPECT_TRUE(player_.WriteData(20000));
    EXPECT_EQ(player_.GetWriteOffset(), 0u);  // 11520 written, once round
    EXPECT_EQ(player_.GetSocket()->GetPcmAvailable(), 14400 - 11520);
    EXPECT_TRUE(player_.WriteSilence(11200));
    EXPECT_EQ(player_.GetWriteOffset(), 11200u);
    EXPECT_TRUE(player_.WriteSilence(480));  // across the end: both regions
    EXPECT_EQ(player_.GetWriteOffset(), 160u);
    EXPECT_EQ(Buffer(0, 160), std::vector<uint8_t>(160, 0));
    EXPECT_EQ(Buffer(11200, kSize), std::vector<uint8_t>(320, 0));
    EXPECT_FALSE(player_.WriteData(4000));  // 2880 left: the region is not filled
    EXPECT_EQ(player_.GetWriteOffset(), 160u);
}

TEST_F(PlayerTest, ThreeStarvedTicksStopTheBufferTheNextPcmOnlyRearmsAndTheOneAfterRestarts) {
    OpenAndStart();
    Feed(4);
    Tick();
    ASSERT_TRUE(Playing());
    PlayBytes(1280);
    Feed(3);
    Tick();
    EXPECT_EQ(CAudioPlayer::GetStarvationCount(), 0);
    Tick();
    Tick();
    EXPECT_TRUE(Playing());
    EXPECT_EQ(CAudioPlayer::GetStarvationCount(), 2);
    Tick();
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(player_.IsWaitingRestart());
    Feed(5);
    Tick();  // only clears the wait; the PCM stays
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(player_.IsWaitingRestart());
    EXPECT_EQ(player_.GetSocket()->GetPcmAvailable(), 2400);
    Tick();  // restarts as at the first start
    EXPECT_TRUE(Playing());
    EXPECT_EQ(player_.GetWriteOffset(), 2880u);
    EXPECT_EQ(PlayCursor(), 0u);
    EXPECT_EQ(Buffer(0, 960), std::vector<uint8_t>(960, 0));
    EXPECT_EQ(Buffer(960, 2880), Decoded(3360 + 480, 3360 + 2400));
}

// Starved to a stop, then started again: the start begins stopped, not waiting.
TEST_F(PlayerTest, AStartAfterAStarvedStopPlaysOnTheFirstTickWithPcm) {
    OpenAndStart();
    Feed(4);
    Tick();
    Tick();
    Tick();
    Tick();
    ASSERT_TRUE(player_.IsWaitingRestart());
    player_.Start();
    EXPECT_FALSE(player_.IsWaitingRestart());
    Feed(4);
    Tick();
    EXPECT_TRUE(Playing());
    EXPECT_EQ(player_.GetWriteOffset(), 2880u);
}

// The buffer has gone round with sound everywhere when the stream stops: the cursor
// plays what was written last, then silence, never the sound of a lap before.
TEST_F(PlayerTest, WhenTheStreamStopsThePlayedSoundIsNeverPlayedAgain) {
    OpenAndStart();
    Feed(4);
    Tick();
    for (int i = 0; i < 10; ++i) {  // 1440 bytes a tick in, as many played
        Feed(3);
        PlayBytes(1440);
        Tick();
    }
    ASSERT_EQ(player_.GetWriteOffset(), (2880u + 14400u) % kSize);
    ASSERT_EQ(CAudioPlayer::GetStarvationCount(), 0);
    Tick();  // no more sound comes
    EXPECT_TRUE(Playing());
    EXPECT_EQ(output_.Consume(2880), Decoded(16320 - 2880, 16320)) << "what was written is played";
    EXPECT_EQ(output_.Consume(1280), std::vector<uint8_t>(1280, 0));
    Tick();
    EXPECT_TRUE(Playing());
    EXPECT_EQ(output_.Consume(5000), std::vector<uint8_t>(5000, 0));
}

TEST_F(PlayerTest, ATickWithPcmButLittleRoomCountsAsStarved) {
    OpenAndStart();
    Feed(4);
    Tick();  // write offset 2880
    PlayBytes(3000);  // the cursor has passed what was written: 120 bytes free
    Feed(1);
    Tick();
    EXPECT_EQ(CAudioPlayer::GetStarvationCount(), 1);
    EXPECT_TRUE(Playing());
    Tick();
    Tick();
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(player_.IsWaitingRestart());
}

TEST_F(PlayerTest, CloseSaysStopOnceWhenNeverPlayingAndTwiceWhenPlaying) {
    OpenAndStart();
    Tick();
    player_.Close();
    EXPECT_EQ(Commands(AUDIO_CMD_STOP), 1);
    OpenAndStart();
    Feed(4);
    Tick();
    ASSERT_TRUE(player_.IsPlaying());
    player_.Close();
    EXPECT_EQ(Commands(AUDIO_CMD_STOP), 2);
    Tick();  // no timer is left
    EXPECT_EQ(Commands(AUDIO_CMD_KEEPALIVE), 0);
}

TEST_F(PlayerTest, MuteActsOnTheBufferOnceItExistsAndVolumeGoesToTheServer) {
    player_.SetMute(TRUE);  // nothing to mute yet
    OpenAndStart();
    LONG volume = 1;
    player_.GetSoundBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
    player_.SetMute(TRUE);
    player_.GetSoundBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, DSBVOLUME_MIN);
    player_.SetMute(FALSE);
    player_.GetSoundBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
    player_.SetVolume(9);
    EXPECT_EQ(server_.Receive(), (std::vector<uint8_t>{AUDIO_CMD_VOLUME, 9, 0, 0, 0}));
}

TEST_F(PlayerTest, AServerTheSocketRefusesOpensNothing) {
    const std::string host(32, 'h');
    EXPECT_FALSE(player_.Open((host + ":" + std::to_string(server_.Port())).c_str(), &device_));
    EXPECT_EQ(player_.GetSoundBuffer(), nullptr);
    player_.Start();  // without a sound buffer: nothing
    Tick();
    EXPECT_EQ(Commands(AUDIO_CMD_START), 0);
    EXPECT_EQ(Commands(AUDIO_CMD_KEEPALIVE), 0);
}

TEST_F(PlayerTest, OpenNeedsADeviceWithDirectSoundAndAPcmFormat) {
    CSoundDevice empty;
    EXPECT_FALSE(player_.Open("127.0.0.1:8839", &empty));
    EXPECT_EQ(player_.GetSocket(), nullptr);
    EXPECT_FALSE(player_.Open(nullptr, &device_));
    player_.Start();  // without a sound buffer: nothing
    {
        FakeDriver fake({MakeFormat(WAVE_FORMAT_TRUESPEECH, 1, 8000)});
        DriverScope scope({&fake});
        CAudioPlayer player;
        EXPECT_FALSE(player.Open(("127.0.0.1:" + std::to_string(server_.Port())).c_str(), &device_));  // no PCM format: no sound buffer
        EXPECT_EQ(player.GetSoundBuffer(), nullptr);
        player.Close();
    }
    EXPECT_FALSE(CSoundDevice().Init(nullptr));
}

// A desktop whose message boxes stay open until the test answers them, as a
// person would; the box is shown while the timer's tick waits for it.
class WaitingDesktop : public qplatform::Desktop {
public:
    int MessageBox(HWND, const std::string& text, const std::string&, UINT) override {
        std::unique_lock<std::mutex> lock(mutex_);
        shown_.push_back(text);
        changed_.notify_all();
        changed_.wait(lock, [&] { return answered_; });
        return IDOK;
    }
    void WaitShown() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !shown_.empty(); });
    }
    void Answer() {
        std::lock_guard<std::mutex> lock(mutex_);
        answered_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> Shown() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> shown_;
    bool answered_ = false;
};

TEST_F(PlayerTest, CloseReturnsWhileTheConversionFailureIsStillWaitingForItsAnswer) {
    FakeDriver fake({MakeFormat(WAVE_FORMAT_TRUESPEECH, 1, 8000), MakeFormat(WAVE_FORMAT_PCM, 16, 8000)});
    DriverScope scope({&fake});
    OpenAndStart();  // no stream: every conversion fails
    // Static: the box's own thread leaves it only after the answer, after this test.
    static WaitingDesktop conversion;
    qplatform::SetDesktop(&conversion);
    Feed(1);
    std::thread tick([this] { Tick(); });  // the tick waits for the box
    conversion.WaitShown();
    EXPECT_EQ(conversion.Shown(), std::vector<std::string>{"Failed to convert a stream."});
    EXPECT_TRUE(player_.Close());  // on the window thread, the box still up
    tick.join();
    conversion.Answer();
    qplatform::SetDesktop(nullptr);
}

}  // namespace
}  // namespace audio_test
