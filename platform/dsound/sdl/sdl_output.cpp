// The SDL2 output: one SDL audio device per sound buffer, whose callback pulls
// the buffer. SDL's "disk" and "dummy" drivers have no clock of their own (the
// disk driver with SDL_DISKAUDIODELAY=0 takes bytes as fast as it can), so
// under them a device takes bytes only as the platform clock moves on; under
// the manual clock an advance returns once every such device has caught up.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

#include "dsound/dsound_seam.h"
#include "win/clock.h"

namespace qplatform::dsound {
namespace {

class SdlStream;

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<SdlStream*> paced;
    int users = 0;
    int listener = 0;
};

Shared& S() {
    static Shared* s = new Shared;
    return *s;
}

bool ClockPacedDriver() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name && (std::strcmp(name, "disk") == 0 || std::strcmp(name, "dummy") == 0);
}

class SdlStream : public Stream {
public:
    SdlStream(const WAVEFORMATEX& format, Source* source) : source_(source) {
        bytesPerSecond_ = static_cast<uint64_t>(format.nSamplesPerSec) * format.nBlockAlign;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(format.nSamplesPerSec);
        want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.nChannels);
        want.samples = static_cast<Uint16>(std::max<DWORD>(16, format.nSamplesPerSec / 100));
        want.callback = &SdlStream::Callback;
        want.userdata = this;
        paced_ = ClockPacedDriver();
        start_ = NowMs();
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
        if (device_ == 0) return;
        quantum_ = static_cast<uint64_t>(have_.samples) * format.nBlockAlign;
        if (paced_) {
            std::lock_guard<std::mutex> lock(S().mutex);
            S().paced.insert(this);
        }
        SDL_PauseAudioDevice(device_, 0);
    }

    ~SdlStream() override {
        {
            std::lock_guard<std::mutex> lock(S().mutex);
            closing_ = true;
            S().paced.erase(this);
            S().changed.notify_all();
        }
        if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    }

    bool ok() const { return device_ != 0; }

    // Under the manual clock: whether the device has taken what the clock allows.
    bool CaughtUpLocked(uint64_t now) const { return closing_ || consumed_ + quantum_ > Allowed(now); }

private:
    uint64_t Allowed(uint64_t now) const { return now <= start_ ? 0 : (now - start_) * bytesPerSecond_ / 1000; }

    static void Callback(void* user, Uint8* out, int len) {
        auto* self = static_cast<SdlStream*>(user);
        if (self->paced_) {
            std::unique_lock<std::mutex> lock(S().mutex);
            while (!self->closing_) {
                const uint64_t now = NowMs();
                if (self->consumed_ + static_cast<uint64_t>(len) <= self->Allowed(now)) break;
                if (IsManualClock()) {
                    S().changed.wait(lock);
                } else {
                    const uint64_t missing = self->consumed_ + len - self->Allowed(now);
                    S().changed.wait_for(lock, std::chrono::milliseconds(1 + missing * 1000 / self->bytesPerSecond_));
                }
            }
            if (self->closing_) {
                std::memset(out, self->have_.silence, static_cast<size_t>(len));
                return;
            }
        }
        self->source_->Pull(out, static_cast<uint32_t>(len));
        std::lock_guard<std::mutex> lock(S().mutex);
        self->consumed_ += static_cast<uint64_t>(len);
        S().changed.notify_all();
    }

    Source* source_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    uint64_t bytesPerSecond_ = 0;
    uint64_t quantum_ = 0;
    uint64_t start_ = 0;
    uint64_t consumed_ = 0;  // under S().mutex
    bool closing_ = false;   // under S().mutex
    bool paced_ = false;
};

void OnClockMoved() {
    if (!IsManualClock()) {
        S().changed.notify_all();
        return;
    }
    std::unique_lock<std::mutex> lock(S().mutex);
    S().changed.notify_all();
    const uint64_t now = NowMs();
    // Bounded in real time, so a device that stopped taking bytes cannot hold the clock.
    S().changed.wait_for(lock, std::chrono::seconds(2), [&] {
        return std::all_of(S().paced.begin(), S().paced.end(), [&](SdlStream* s) { return s->CaughtUpLocked(now); });
    });
}

class SdlOutputImpl : public Output {
public:
    bool Acquire() override {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (S().users == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (S().listener == 0) S().listener = AddClockListener(OnClockMoved, ClockOrder::kDevices);
        ++S().users;
        return true;
    }

    void Unacquire() override {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (S().users > 0 && --S().users == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::unique_ptr<Stream> Open(const WAVEFORMATEX& format, Source* source) override {
        auto stream = std::make_unique<SdlStream>(format, source);
        if (!stream->ok()) return nullptr;
        return stream;
    }
};

}  // namespace

Output& SdlOutput() {
    static SdlOutputImpl* output = new SdlOutputImpl;
    return *output;
}

}  // namespace qplatform::dsound
