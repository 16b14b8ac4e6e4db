// The seam between DirectSound's buffers (direct_sound.cpp) and the output
// that takes their bytes. Filled with the SDL2 output (sdl/) at platform
// start-up; tests install the manual one (manual/), which they drive.
#pragma once

#include <cstdint>
#include <memory>

#include "mmtimer/mmsystem.h"

namespace qplatform::dsound {

// What an output plays: a sound buffer, which hands out its next bytes and
// moves its play cursor past them (silence while it is stopped).
class Source {
public:
    virtual ~Source() = default;
    virtual void Pull(uint8_t* out, uint32_t bytes) = 0;
};

// One stream of the device, opened per sound buffer in the buffer's format.
class Stream {
public:
    // Returns once the source is no longer pulled.
    virtual ~Stream() = default;
};

class Output {
public:
    virtual ~Output() = default;
    // Whether the device can play at all; DirectSoundCreate fails when it cannot.
    virtual bool Acquire() = 0;
    virtual void Unacquire() = 0;
    // Starts pulling source in the format; null when the device refuses it.
    virtual std::unique_ptr<Stream> Open(const WAVEFORMATEX& format, Source* source) = 0;
};

// nullptr restores the SDL2 output. Buffers keep the output they were made with.
void InstallOutput(Output* output);
Output& SdlOutput();

}  // namespace qplatform::dsound
