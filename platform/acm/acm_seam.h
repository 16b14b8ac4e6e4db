// The seam between the Audio Compression Manager's calls (acm_manager.cpp) and
// its drivers. Filled with the system's drivers (BuiltinDrivers: the TrueSpeech
// driver of truespeech/) at platform start-up; tests install drivers of their own
// in front of it or instead of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mmtimer/mmsystem.h"

namespace qplatform::acm {

// One format a driver offers: the whole block (WAVEFORMATEX and its cbSize extra bytes).
struct Format {
    std::vector<uint8_t> block;
    std::string name;
    const WAVEFORMATEX& wfx() const { return *reinterpret_cast<const WAVEFORMATEX*>(block.data()); }
};

// One open conversion, from the source format to the destination format.
class Conversion {
public:
    virtual ~Conversion() = default;
    // Converts what fits of src into dst; false when the conversion failed.
    virtual bool Convert(const uint8_t* src, uint32_t srcLen, uint32_t* srcUsed, uint8_t* dst, uint32_t dstLen,
                         uint32_t* dstUsed) = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual bool Enabled() const { return true; }
    virtual DWORD Support() const = 0;  // ACMDRIVERDETAILS_SUPPORTF_ flags
    // false when the driver cannot be opened now.
    virtual bool Open() { return true; }
    virtual const std::vector<Format>& Formats() const = 0;
    // null when the driver cannot convert between the two formats.
    virtual std::unique_ptr<Conversion> OpenConversion(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) = 0;
};

// The drivers in enumeration order (not owned). Installing replaces the list;
// handles of removed drivers go stale.
void InstallDrivers(const std::vector<Driver*>& drivers);
// The system's own drivers: the TrueSpeech codec.
std::vector<Driver*> BuiltinDrivers();

namespace truespeech {
Driver& TheDriver();
}

}  // namespace qplatform::acm
