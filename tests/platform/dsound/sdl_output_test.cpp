// The SDL2 output under SDL's disk driver: what plays lands in a file, at the
// pace of the manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsound/dsound.h"
#include "temp_folder.h"
#include "win/clock.h"
#include "win/win.h"

namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND OwnerWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "SdlSoundOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "SdlSoundOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SdlOutputTest, TheDiskDriverCapturesWhatThePlayCursorPassesAsTheClockMoves) {
    const TempFolder folder("dsound_capture");
    const std::string path = folder.File("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    qplatform::UseManualClock(5000);
    HWND hwnd = OwnerWindow();
    LPDIRECTSOUND ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(hwnd, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, 1600, 0, &f};
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(buffer->Lock(0, 1600, &p1, &n1, &p2, &n2, 0), DS_OK);
    for (DWORD i = 0; i < n1; ++i) static_cast<uint8_t*>(p1)[i] = static_cast<uint8_t>(i % 251 + 1);
    buffer->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    DWORD play = 1;
    qplatform::AdvanceClock(100);  // 1600 bytes at 16000 a second: once round
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    qplatform::AdvanceClock(50);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 800u);
    buffer->Release();
    ds->Release();
    DestroyWindow(hwnd);
    qplatform::UseRealClock();

    const std::vector<uint8_t> captured = ReadFile(path);
    // SDL writes a little silence of its own while it opens the device, before it asks for
    // bytes; from the first byte of the buffer on, the file holds what the cursor passed.
    const auto start = std::find_if(captured.begin(), captured.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(captured.end() - start, 2400);
    for (size_t i = 0; i < 2400; ++i) ASSERT_EQ(start[static_cast<long>(i)], (i % 1600) % 251 + 1) << i;
}

TEST(SdlOutputTest, WithoutAWorkingDriverThereIsNoDirectSound) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LPDIRECTSOUND ds = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

}  // namespace
