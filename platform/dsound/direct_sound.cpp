// DirectSound's device and secondary buffers over the installed output. A
// buffer's bytes, cursor and state are under its lock; the caller writes the
// regions it locked without the lock, as with the system's buffers.
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "dsound/dsound.h"
#include "dsound/dsound_seam.h"
#include "win/win.h"

namespace qplatform::dsound {
namespace {

// The installed output, read by each DirectSoundCreate; null means the SDL2 output. Atomic, so
// InstallOutput and DirectSoundCreate on different threads don't race on it.
std::atomic<Output*> g_output{nullptr};

Output& CurrentOutput() {
    Output* o = g_output.load();
    return o ? *o : SdlOutput();
}

// Only 8- or 16-bit PCM, mono or stereo, at 100 to 200000 samples per second, whose nBlockAlign is
// one frame: stereo 16-bit needs 2 * 16 / 8 = 4. nAvgBytesPerSec is not checked.
bool PlayableFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= 100 &&
           f.nSamplesPerSec <= 200000 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// Both the buffer the program holds and the Source its stream pulls from; the program's calls and
// the output's pulls meet in mutex_. It starts with one reference, the caller's.
class SoundBuffer final : public IDirectSoundBuffer, public Source {
public:
    // The format is copied, so the caller's WAVEFORMATEX need not outlive creation.
    SoundBuffer(Output& output, const DSBUFFERDESC& desc)
        : output_(output), flags_(desc.dwFlags), format_(*desc.lpwfxFormat), data_(desc.dwBufferBytes, 0) {
        // Silence is 0x80, the midpoint of unsigned 8-bit samples, and 0 for signed 16-bit ones.
        silence_ = format_.wBitsPerSample == 8 ? 0x80 : 0x00;
        std::memset(data_.data(), silence_, data_.size());
    }

    // Kept out of the constructor: once the stream is open the output may call Pull on this
    // object. False when the output refuses the format.
    bool Start() {
        stream_ = output_.Open(format_, this);
        return stream_ != nullptr;
    }

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        // Drops the stream before anything else, then balances the Acquire made in
        // CreateSoundBuffer, then frees itself.
        if (left == 0) {
            stream_.reset();  // no more pulls after this
            output_.Unacquire();
            delete this;
        }
        return left;
    }

    HRESULT GetStatus(LPDWORD status) override {
        if (!status) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (play) *play = play_;
        if (write) *write = WriteCursorLocked();
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (position >= data_.size()) return DSERR_INVALIDPARAM;
        // Rounded down to a frame boundary: with nBlockAlign 4, position 10 becomes 8. Positions
        // at or past the end are refused.
        play_ = position - position % format_.nBlockAlign;
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(mutex_);
        *volume = volume_;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = volume;
        // Hundredths of a decibel become an amplitude factor 10^(volume/2000): -2000 gives 0.1,
        // -600 about 0.5, 0 gives 1.0 (the plain copy in Copy). DSBVOLUME_MIN is forced to exactly
        // 0, silence.
        gain_ = volume == DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2, DWORD flags) override {
        if (!p1 || !n1 || (flags & ~(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER))) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        const DWORD size = static_cast<DWORD>(data_.size());
        if (flags & DSBLOCK_FROMWRITECURSOR) offset = WriteCursorLocked();
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        // A wrapping range splits in two: size 1000, offset 900, bytes 300 gives 100 bytes at 900
        // and 200 at 0. Without p2 only the first region is handed out.
        const DWORD first = std::min(bytes, size - offset);
        *p1 = data_.data() + offset;
        *n1 = first;
        if (p2) *p2 = first < bytes ? data_.data() : nullptr;
        if (n2) *n2 = p2 && first < bytes ? bytes - first : 0;
        return DS_OK;
    }

    // The caller wrote into data_ in place, so there is nothing to copy; only checks that each
    // region lies inside the buffer.
    HRESULT Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) override {
        if (!Within(p1, n1) || (p2 && !Within(p2, n2))) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    // The first argument is ignored. Play while already playing keeps the cursor and only resets
    // the looping choice.
    HRESULT Play(DWORD, DWORD priority, DWORD flags) override {
        if (priority != 0 || (flags & ~DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    // Keeps the play cursor, so a later Play resumes where it stopped.
    HRESULT Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        playing_ = false;
        return DS_OK;
    }

    // Copies from the play cursor up to the buffer's end at most, then wraps: size 1000, play_
    // 900, bytes 300 takes 100 bytes, wraps to 0, then 200 more when looping. A one-shot buffer
    // stops at the wrap, leaving play_ at 0 and 200 bytes of silence.
    void Pull(uint8_t* out, uint32_t bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t size = static_cast<uint32_t>(data_.size());
        uint32_t done = 0;
        while (done < bytes && playing_) {
            const uint32_t n = std::min(bytes - done, size - play_);
            Copy(out + done, data_.data() + play_, n);
            done += n;
            play_ += n;
            if (play_ == size) {
                play_ = 0;
                if (!looping_) playing_ = false;  // a buffer played once stops at its end
            }
        }
        // Whatever the loop did not fill, because the buffer is stopped or has ended, is silence.
        std::memset(out + done, silence_, bytes - done);
    }

private:
    ~SoundBuffer() override = default;

    bool Within(LPVOID p, DWORD n) const {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // The end address itself is allowed, which then admits only n = 0.
        return b >= data_.data() && b <= data_.data() + data_.size() &&
               n <= static_cast<size_t>(data_.data() + data_.size() - b);
    }

    // Ahead of the play cursor by what the device has taken but not yet sounded:
    // here one block, as the output plays what it pulls.
    DWORD WriteCursorLocked() const {
        // A stopped buffer has its write cursor at the play cursor.
        if (!playing_) return play_;
        // Wraps at the end: size 1000, nBlockAlign 4, play_ 996 gives 0.
        return static_cast<DWORD>((play_ + format_.nBlockAlign) % data_.size());
    }

    // At full gain a plain copy; otherwise each sample is scaled and rounded. 16-bit samples go
    // through memcpy, as the bytes need not be aligned.
    void Copy(uint8_t* out, const uint8_t* in, uint32_t n) const {
        if (gain_ == 1.0f) {
            std::memcpy(out, in, n);
        } else if (format_.wBitsPerSample == 16) {
            for (uint32_t i = 0; i + 1 < n; i += 2) {
                int16_t s;
                std::memcpy(&s, in + i, 2);
                s = static_cast<int16_t>(std::lrint(s * gain_));
                std::memcpy(out + i, &s, 2);
            }
        } else {
            for (uint32_t i = 0; i < n; ++i)
                out[i] = static_cast<uint8_t>(0x80 + std::lrint((static_cast<int>(in[i]) - 0x80) * gain_));
        }
    }

    Output& output_;
    std::atomic<ULONG> refs_{1};
    const DWORD flags_;
    const WAVEFORMATEX format_;
    std::mutex mutex_;
    std::vector<uint8_t> data_;
    uint8_t silence_ = 0;
    DWORD play_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    LONG volume_ = DSBVOLUME_MAX;
    float gain_ = 1.0f;
    std::unique_ptr<Stream> stream_;
};

// Holds the Acquire made in DirectSoundCreate and gives it back with its last Release.
class DirectSound final : public IDirectSound {
public:
    explicit DirectSound(Output& output) : output_(output) {}

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            output_.Unacquire();
            delete this;
        }
        return left;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override {
        // Any level from 1 to 4 is stored; its only use here is that CreateSoundBuffer refuses
        // until one is set.
        if (!IsWindow(hwnd) || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        level_ = level;
        return DS_OK;
    }

    // Buffers live on by themselves: releasing the device leaves them playable.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, LPUNKNOWN outer) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (outer) return DSERR_NOAGGREGATION;
        if (!desc || desc->dwSize != sizeof(DSBUFFERDESC) || desc->dwReserved != 0) return DSERR_INVALIDPARAM;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_UNSUPPORTED;
        // No cooperative level has been set yet.
        if (level_ == 0) return DSERR_INVALIDCALL;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX || !desc->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        if (!PlayableFormat(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
        // Each buffer acquires the output once more, given back in its own Release, also when
        // Start fails below.
        if (!output_.Acquire()) return DSERR_NODRIVER;
        auto* buffer = new SoundBuffer(output_, *desc);
        if (!buffer->Start()) {
            buffer->Release();
            return DSERR_BADFORMAT;
        }
        *out = buffer;
        return DS_OK;
    }

private:
    ~DirectSound() override = default;
    Output& output_;
    std::atomic<ULONG> refs_{1};
    DWORD level_ = 0;
};

}  // namespace

// Only the pointer is stored; devices and buffers made earlier keep the output they got.
void InstallOutput(Output* output) { g_output.store(output); }

}  // namespace qplatform::dsound

HRESULT DirectSoundCreate(LPCGUID pcGuidDevice, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter) {
    using namespace qplatform::dsound;
    if (!ppDS) return DSERR_INVALIDPARAM;
    *ppDS = nullptr;
    if (pUnkOuter) return DSERR_NOAGGREGATION;
    if (pcGuidDevice) return DSERR_NODRIVER;  // only the default device exists
    Output& output = CurrentOutput();
    // Balanced by the device's last Release.
    if (!output.Acquire()) return DSERR_NODRIVER;
    *ppDS = new DirectSound(output);
    return DS_OK;
}
