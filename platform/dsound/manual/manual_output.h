// An output that takes bytes only when told: the test moves each buffer's play
// cursor by consuming from it, and reads back what was played.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "dsound/dsound_seam.h"

namespace qplatform::dsound {

class ManualOutput : public Output {
public:
    // false: DirectSoundCreate and CreateSoundBuffer fail as without a device.
    void SetAvailable(bool available) { available_ = available; }

    bool Acquire() override { return available_; }
    void Unacquire() override {}
    std::unique_ptr<Stream> Open(const WAVEFORMATEX& format, Source* source) override;

    // Plays bytes of the newest open stream: its buffer's play cursor moves on by
    // them (when it is playing). Returns what was played.
    std::vector<uint8_t> Consume(uint32_t bytes);
    // Plays bytes without keeping them (for long runs): nothing is allocated once warm.
    void Advance(uint32_t bytes);
    // Everything played so far, across streams.
    std::vector<uint8_t> Played() const;
    int OpenStreams() const;

private:
    friend class ManualStream;
    mutable std::mutex mutex_;
    bool available_ = true;
    std::vector<Source*> sources_;
    std::vector<uint8_t> played_;
    std::vector<uint8_t> scratch_;
};

}  // namespace qplatform::dsound
