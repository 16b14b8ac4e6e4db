// Sound buffers over the manual output, whose play cursor the test moves.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "dsound/dsound.h"
#include "dsound/manual/manual_output.h"
#include "win/win.h"

namespace {

using qplatform::dsound::ManualOutput;

// 16-bit mono at 8000 samples a second, so one second is 8000 × 2 = 16000 bytes and the block is 2
// bytes; a 100-byte buffer holds 50 samples.
WAVEFORMATEX Pcm16() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.nAvgBytesPerSec = 16000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// SetUp hands output_ to InstallOutput before DirectSoundCreate, so the device made here plays
// into output_, and each test moves the play cursor by calling output_.Consume.
class SoundBufferTest : public testing::Test {
protected:
    void SetUp() override {
        qplatform::dsound::InstallOutput(&output_);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "SoundOwner";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "SoundOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The priority level is set here because CreateSoundBuffer on a device without a
        // cooperative level returns DSERR_INVALIDCALL.
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
        ASSERT_EQ(ds_->SetCooperativeLevel(hwnd_, DSSCL_PRIORITY), DS_OK);
    }
    // The buffer is released before its device, and the installed output is cleared because it
    // points at output_, a member that goes away with the fixture.
    void TearDown() override {
        if (buffer_) buffer_->Release();
        if (ds_) ds_->Release();
        DestroyWindow(hwnd_);
        qplatform::dsound::InstallOutput(nullptr);
    }
    // Writes into buffer_ without releasing it, so a test that creates twice releases and nulls
    // buffer_ first.
    HRESULT Create(DWORD bytes, DWORD flags = DSBCAPS_CTRLVOLUME) {
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &format_};
        return ds_->CreateSoundBuffer(&desc, &buffer_, nullptr);
    }
    // Fills the whole buffer with 0, 1, 2, ... as bytes.
    void FillCounting() {
        void *p1, *p2;
        DWORD n1, n2;
        // With DSBLOCK_ENTIREBUFFER the offset and size are 0 and the whole buffer comes back in
        // p1; iota over bytes gives a 100-byte buffer the values 0 to 99.
        ASSERT_EQ(buffer_->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::iota(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1, uint8_t{0});
        ASSERT_EQ(buffer_->Unlock(p1, n1, p2, n2), DS_OK);
    }
    DWORD Play() {
        DWORD play = 0, write = 0;
        buffer_->GetCurrentPosition(&play, &write);
        return play;
    }

    ManualOutput output_;
    WAVEFORMATEX format_ = Pcm16();
    HWND hwnd_ = nullptr;
    LPDIRECTSOUND ds_ = nullptr;
    LPDIRECTSOUNDBUFFER buffer_ = nullptr;
};

TEST_F(SoundBufferTest, ALockAcrossTheEndGivesTwoRegionsAndOnlyOneWithoutASecondPointer) {
    ASSERT_EQ(Create(100), DS_OK);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Locking 30 bytes from 90 in a 100-byte buffer splits at the end: 10 bytes (90 to 99) in p1
    // and 20 from the start in p2, so p1 lies 90 bytes past p2.
    ASSERT_EQ(buffer_->Lock(90, 30, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 20u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 90);
    EXPECT_EQ(buffer_->Unlock(p1, n1, p2, n2), DS_OK);
    // Without a second pointer only the first region, the 10 bytes up to the end, is handed out.
    ASSERT_EQ(buffer_->Lock(90, 30, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    int foreign = 0;
    EXPECT_EQ(buffer_->Unlock(&foreign, 4, nullptr, 0), DSERR_INVALIDPARAM);
    // Offsets run 0 to 99 and sizes up to 100, for Lock and SetCurrentPosition alike.
    EXPECT_EQ(buffer_->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer_->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer_->SetCurrentPosition(100), DSERR_INVALIDPARAM);
}

TEST_F(SoundBufferTest, APlayingLoopHandsOutItsBytesInOrderAndAStoppedOneSilence) {
    ASSERT_EQ(Create(100), DS_OK);
    FillCounting();
    // Before Play the output gets zeros and the play cursor does not move.
    EXPECT_EQ(output_.Consume(10), std::vector<uint8_t>(10, 0));  // not started: silence, cursor stays
    EXPECT_EQ(Play(), 0u);
    ASSERT_EQ(buffer_->SetCurrentPosition(80), DS_OK);
    ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // From 80, 40 bytes give 80 to 99 and then wrap to 0 to 19, leaving the cursor at (80 + 40) %
    // 100 = 20.
    const std::vector<uint8_t> played = output_.Consume(40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(played[i], (80 + i) % 100);
    EXPECT_EQ(Play(), 20u);
    DWORD status = 0;
    buffer_->GetStatus(&status);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    ASSERT_EQ(buffer_->Stop(), DS_OK);
    EXPECT_EQ(output_.Consume(4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(Play(), 20u);

    // Played once, the buffer stops at its end.
    ASSERT_EQ(buffer_->SetCurrentPosition(90), DS_OK);
    // Without DSBPLAY_LOOPING, from 90 the output gets 90 to 99, then zeros, and the status drops
    // to 0.
    ASSERT_EQ(buffer_->Play(0, 0, 0), DS_OK);
    const std::vector<uint8_t> once = output_.Consume(20);
    EXPECT_EQ(once[9], 99);
    EXPECT_EQ(once[10], 0);
    buffer_->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(SoundBufferTest, VolumeMinimumSilencesAndVolumeNeedsItsCapability) {
    ASSERT_EQ(Create(100), DS_OK);
    FillCounting();
    // At the minimum volume the output gets zeros while the cursor still advances: 20 bytes pass,
    // so the next two read are 20 and 21.
    ASSERT_EQ(buffer_->SetVolume(DSBVOLUME_MIN), DS_OK);
    ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(output_.Consume(20), std::vector<uint8_t>(20, 0));
    ASSERT_EQ(buffer_->SetVolume(DSBVOLUME_MAX), DS_OK);
    EXPECT_EQ(output_.Consume(2), (std::vector<uint8_t>{20, 21}));
    // DSBVOLUME_MAX is 0 and DSBVOLUME_MIN is -10000, so 1 and -10001 lie just outside the range.
    EXPECT_EQ(buffer_->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer_->SetVolume(-10001), DSERR_INVALIDPARAM);
    buffer_->Release();
    buffer_ = nullptr;
    ASSERT_EQ(Create(100, 0), DS_OK);
    EXPECT_EQ(buffer_->SetVolume(0), DSERR_CONTROLUNAVAIL);
}

TEST_F(SoundBufferTest, CreationChecksTheDescriptionTheFormatAndTheLevel) {
    // A null format, a tag other than PCM and a dwSize of 20 are each refused, and buffer_ stays
    // null through all three.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 11520, 0, nullptr};
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer_, nullptr), DSERR_INVALIDPARAM);
    WAVEFORMATEX truespeech = format_;
    truespeech.wFormatTag = 0x22;
    desc.lpwfxFormat = &truespeech;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer_, nullptr), DSERR_BADFORMAT);
    desc.lpwfxFormat = &format_;
    desc.dwSize = 20;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer_, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer_, nullptr);

    LPDIRECTSOUND other = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DS_OK);
    desc.dwSize = sizeof desc;
    EXPECT_EQ(other->CreateSoundBuffer(&desc, &buffer_, nullptr), DSERR_INVALIDCALL);  // no level set
    EXPECT_EQ(other->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    other->Release();

    // With the output unavailable, DirectSoundCreate fails with DSERR_NODRIVER and writes null to
    // its out pointer.
    output_.SetAvailable(false);
    EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
