// The frame key: Argon2id of the PIN and the stream's salt. Deriving it is slow on purpose,
// so each side keeps the key of the last (salt, PIN) pair and derives once per stream.
#pragma once

#include "adv1_format.h"

namespace dud6 {

class FrameKeyCache {
public:
    FrameKeyCache() = default;
    ~FrameKeyCache();
    FrameKeyCache(const FrameKeyCache&) = delete;
    FrameKeyCache& operator=(const FrameKeyCache&) = delete;

    // The key for pin (pinLength bytes, 1 to 11) and salt, or null when derivation fails.
    const uint8_t* Get(const char* pin, size_t pinLength, const uint8_t* salt);

private:
    void Forget();

    bool valid_ = false;
    uint8_t salt_[kSaltSize] = {};
    char pin_[16] = {};
    size_t pinLength_ = 0;
    uint8_t key_[kKeySize] = {};
};

}  // namespace dud6
