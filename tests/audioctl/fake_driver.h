// ACM drivers for the decoder's search: formats chosen by the test, opens that
// may fail, and no conversion of their own.
#pragma once

#include <cstring>
#include <vector>

#include "acm/acm_seam.h"
#include "acm/msacm.h"

namespace audio_test {

inline qplatform::acm::Format MakeFormat(WORD tag, WORD bits, DWORD rate, WORD extra = 0) {
    qplatform::acm::Format f;
    f.block.assign(sizeof(WAVEFORMATEX) + extra, 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.block.data());
    w->wFormatTag = tag;
    w->nChannels = 1;
    w->nSamplesPerSec = rate;
    w->wBitsPerSample = bits;
    w->nBlockAlign = tag == WAVE_FORMAT_PCM ? bits / 8 : 32;
    w->nAvgBytesPerSec = rate * w->nBlockAlign;
    w->cbSize = extra;
    f.name = "fake";
    return f;
}

class FakeDriver : public qplatform::acm::Driver {
public:
    explicit FakeDriver(std::vector<qplatform::acm::Format> formats, int opens = -1)
        : formats_(std::move(formats)), opens_(opens) {}
    DWORD Support() const override { return ACMDRIVERDETAILS_SUPPORTF_CODEC; }
    bool Open() override {
        if (opens_ == 0) return false;
        if (opens_ > 0) --opens_;
        return true;
    }
    const std::vector<qplatform::acm::Format>& Formats() const override { return formats_; }
    std::unique_ptr<qplatform::acm::Conversion> OpenConversion(const WAVEFORMATEX&, const WAVEFORMATEX&) override {
        return nullptr;
    }

private:
    std::vector<qplatform::acm::Format> formats_;
    int opens_;
};

// Installs drivers for one test and puts the system's back afterwards.
class DriverScope {
public:
    explicit DriverScope(std::vector<qplatform::acm::Driver*> drivers) { qplatform::acm::InstallDrivers(drivers); }
    ~DriverScope() { qplatform::acm::InstallDrivers(qplatform::acm::BuiltinDrivers()); }
};

}  // namespace audio_test
