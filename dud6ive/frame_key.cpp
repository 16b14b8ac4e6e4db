/*
 * Keeps the Argon2id key for the last (salt, PIN) pair. Get returns the stored key when length,
 * salt and PIN bytes all match; otherwise it wipes the old PIN and key, derives a new one, and
 * records the inputs only after success.
 */
#include "frame_key.h"

#include <sodium.h>

#include <cstring>

namespace dud6 {

FrameKeyCache::~FrameKeyCache() { Forget(); }

void FrameKeyCache::Forget() {
    sodium_memzero(pin_, sizeof pin_);
    sodium_memzero(key_, sizeof key_);
    pinLength_ = 0;
    valid_ = false;
}

const uint8_t* FrameKeyCache::Get(const char* pin, size_t pinLength, const uint8_t* salt) {
    // pin_ is 16 bytes, so lengths of 1 to 15 pass this check.
    if (pinLength == 0 || pinLength >= sizeof pin_) return nullptr;
    if (valid_ && pinLength == pinLength_ && std::memcmp(salt, salt_, kSaltSize) == 0 &&
        sodium_memcmp(pin, pin_, pinLength) == 0) {
        return key_;
    }
    Forget();
    if (crypto_pwhash(key_, sizeof key_, pin, pinLength, salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                      crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        Forget();
        return nullptr;
    }
    std::memcpy(salt_, salt, kSaltSize);
    std::memcpy(pin_, pin, pinLength);
    pinLength_ = pinLength;
    valid_ = true;
    return key_;
}

}  // namespace dud6
