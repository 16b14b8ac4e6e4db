// The Audio Compression Manager's calls over the installed drivers. Handles are
// objects of this file, checked against the live ones so a stale handle is refused.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "acm/acm_seam.h"
#include "acm/msacm.h"

// Wraps one installed driver. The manager owns these wrappers in ids, and handles are compared by
// address, so a wrapper freed when the list is replaced leaves its old handle stale.
struct HACMDRIVERID__ {
    qplatform::acm::Driver* driver;
};
// An open driver, allocated with new and tracked in Manager::drivers. streams counts the open
// streams using it, and acmDriverClose refuses while it is above zero.
struct HACMDRIVER__ {
    HACMDRIVERID__* id;
    int streams = 0;
    bool closes_with_stream = false;  // opened by acmStreamOpen for a null driver
};
// An open conversion stream. prepared counts the headers currently prepared on it, and
// acmStreamClose refuses while it is above zero.
struct HACMSTREAM__ {
    HACMDRIVER__* driver;
    std::unique_ptr<qplatform::acm::Conversion> conversion;
    int prepared = 0;
};

namespace qplatform::acm {
namespace {

// Shared state for every call in this file. ids owns the wrappers; drivers and streams hold raw
// pointers made with new, and each handle is looked up in them before it is dereferenced.
struct Manager {
    std::recursive_mutex mutex;  // callbacks may call back into the manager
    std::vector<std::unique_ptr<HACMDRIVERID__>> ids;
    std::set<HACMDRIVER__*> drivers;
    std::set<HACMSTREAM__*> streams;
};

// Allocated once and never deleted, so the manager stays usable even for calls made while static
// objects are being destroyed.
Manager& M() {
    static Manager* m = new Manager;
    return *m;
}

// The caller holds the lock. Clearing ids frees the old wrappers, while open driver handles may
// still point at them; LiveDriver refuses those handles from then on.
void SetDriversLocked(const std::vector<Driver*>& drivers) {
    M().ids.clear();
    for (Driver* d : drivers) M().ids.push_back(std::make_unique<HACMDRIVERID__>(HACMDRIVERID__{d}));
}

// A linear scan by address, so a pointer that is not one of the current wrappers is never
// dereferenced.
bool LiveId(HACMDRIVERID id) {
    return std::any_of(M().ids.begin(), M().ids.end(), [&](const auto& p) { return p.get() == id; });
}
// Both tests are needed: a handle opened before InstallDrivers is still in drivers, but its id no
// longer is.
bool LiveDriver(HACMDRIVER had) { return M().drivers.count(had) != 0 && LiveId(had->id); }
bool LiveStream(HACMSTREAM has) { return M().streams.count(has) != 0; }

// Each set flag adds one comparison, and unset flags match anything. The tag comes from
// pafd->dwFormatTag, not from the block. Example: with only NCHANNELS set and want.nChannels 1,
// both TrueSpeech formats pass.
bool Matches(const WAVEFORMATEX& f, const WAVEFORMATEX& want, DWORD tag, DWORD flags) {
    if ((flags & ACM_FORMATENUMF_WFORMATTAG) && f.wFormatTag != tag) return false;
    if ((flags & ACM_FORMATENUMF_NCHANNELS) && f.nChannels != want.nChannels) return false;
    if ((flags & ACM_FORMATENUMF_NSAMPLESPERSEC) && f.nSamplesPerSec != want.nSamplesPerSec) return false;
    if ((flags & ACM_FORMATENUMF_WBITSPERSAMPLE) && f.wBitsPerSample != want.wBitsPerSample) return false;
    return true;
}

}  // namespace

void InstallDrivers(const std::vector<Driver*>& drivers) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    SetDriversLocked(drivers);
}

std::vector<Driver*> BuiltinDrivers() { return {&truespeech::TheDriver()}; }

}  // namespace qplatform::acm

using namespace qplatform::acm;

// The ids are copied first, so a callback that reinstalls drivers cannot invalidate the loop; the
// LiveId check then skips wrappers freed meanwhile.
MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR_T dwInstance, DWORD fdwEnum) {
    if (fnCallback == nullptr) return MMSYSERR_INVALPARAM;
    if (fdwEnum & ~(ACM_DRIVERENUMF_NOLOCAL | ACM_DRIVERENUMF_DISABLED)) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    std::vector<HACMDRIVERID> ids;
    for (auto& id : M().ids) ids.push_back(id.get());
    for (HACMDRIVERID id : ids) {
        if (!LiveId(id)) continue;
        // Disabled drivers are reported only when asked for, and then carry the DISABLED support
        // bit.
        DWORD support = id->driver->Support();
        if (!id->driver->Enabled()) {
            if (!(fdwEnum & ACM_DRIVERENUMF_DISABLED)) continue;
            support |= ACMDRIVERDETAILS_SUPPORTF_DISABLED;
        }
        if (!fnCallback(id, dwInstance, support)) break;
    }
    return MMSYSERR_NOERROR;
}

// Each successful call asks the driver to Open and makes a new handle, so opening one id twice
// gives two independent handles.
MMRESULT acmDriverOpen(LPHACMDRIVER phad, HACMDRIVERID hadid, DWORD fdwOpen) {
    if (phad == nullptr) return MMSYSERR_INVALPARAM;
    if (fdwOpen != 0) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (!LiveId(hadid)) return MMSYSERR_INVALHANDLE;
    if (!hadid->driver->Enabled()) return MMSYSERR_NOTENABLED;
    if (!hadid->driver->Open()) return MMSYSERR_ERROR;
    auto* had = new HACMDRIVER__{hadid};
    M().drivers.insert(had);
    *phad = had;
    return MMSYSERR_NOERROR;
}

// Only membership in drivers is checked, not LiveDriver, so a handle whose id went stale can still
// be closed and freed.
MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) {
    if (fdwClose != 0) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (M().drivers.count(had) == 0) return MMSYSERR_INVALHANDLE;
    if (had->streams > 0) return ACMERR_BUSY;
    M().drivers.erase(had);
    delete had;
    return MMSYSERR_NOERROR;
}

// A non-null hao is tried as an open driver first, then as a driver id. The count covers every
// installed driver, disabled ones included.
MMRESULT acmMetrics(HACMOBJ hao, UINT uMetric, LPVOID pMetric) {
    if (pMetric == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    std::vector<Driver*> over;
    if (hao == nullptr) {
        for (auto& id : M().ids) over.push_back(id->driver);
    } else {
        auto* had = static_cast<HACMDRIVER>(hao);
        if (LiveDriver(had)) over.push_back(had->id->driver);
        else if (LiveId(static_cast<HACMDRIVERID>(hao))) over.push_back(static_cast<HACMDRIVERID>(hao)->driver);
        else return MMSYSERR_INVALHANDLE;
    }
    DWORD value = 0;
    switch (uMetric) {
    case ACM_METRIC_COUNT_DRIVERS: value = static_cast<DWORD>(over.size()); break;
    // The largest block any format needs. For the TrueSpeech driver this is sizeof(WAVEFORMATEX) +
    // 32, from its TrueSpeech format.
    case ACM_METRIC_MAX_SIZE_FORMAT:
        for (Driver* d : over)
            for (const Format& f : d->Formats()) value = std::max<DWORD>(value, static_cast<DWORD>(f.block.size()));
        break;
    default: return MMSYSERR_NOTSUPPORTED;
    }
    // Always writes exactly one DWORD, copied bytewise so pMetric need not be aligned.
    std::memcpy(pMetric, &value, sizeof value);
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatEnum(HACMDRIVER had, LPACMFORMATDETAILS pafd, ACMFORMATENUMCB fnCallback, DWORD_PTR_T dwInstance,
                       DWORD fdwEnum) {
    // The caller's block must hold at least a plain WAVEFORMATEX. Formats larger than cbwfx are
    // skipped rather than refused.
    if (pafd == nullptr || fnCallback == nullptr || pafd->cbStruct < sizeof(ACMFORMATDETAILS) ||
        pafd->pwfx == nullptr || pafd->cbwfx < sizeof(WAVEFORMATEX))
        return MMSYSERR_INVALPARAM;
    const DWORD known = ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC |
                        ACM_FORMATENUMF_WBITSPERSAMPLE;
    if (fdwEnum & ~known) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (!LiveDriver(had)) return MMSYSERR_INVALHANDLE;
    // The block is overwritten by each format: keep what the flags compare against.
    const WAVEFORMATEX want = *pafd->pwfx;
    const DWORD tag = pafd->dwFormatTag;
    const std::vector<Format>& formats = had->id->driver->Formats();
    const DWORD support = had->id->driver->Support();
    // dwFormatIndex is the position in the driver's own list, so skipped formats leave gaps in the
    // reported indices.
    for (size_t i = 0; i < formats.size(); ++i) {
        const Format& f = formats[i];
        if (!Matches(f.wfx(), want, tag, fdwEnum) || f.block.size() > pafd->cbwfx) continue;
        // Zeroing the whole block first leaves no bytes of a longer earlier format behind a
        // shorter one.
        std::memset(pafd->pwfx, 0, pafd->cbwfx);
        std::memcpy(pafd->pwfx, f.block.data(), f.block.size());
        pafd->dwFormatIndex = static_cast<DWORD>(i);
        pafd->dwFormatTag = f.wfx().wFormatTag;
        pafd->fdwSupport = support;
        // Names longer than the field are cut to 127 characters plus the terminator.
        std::snprintf(pafd->szFormat, sizeof pafd->szFormat, "%s", f.name.c_str());
        if (!fnCallback(had->id, pafd, dwInstance, support)) break;
    }
    return MMSYSERR_NOERROR;
}

// With a null had, every enabled driver that agrees to Open is tried in install order. Their
// temporary handles are freed on return, and only the driver that can convert gets a lasting
// handle.
MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR_T dwCallback, DWORD_PTR_T, DWORD fdwOpen) {
    if (pwfxSrc == nullptr || pwfxDst == nullptr) return MMSYSERR_INVALPARAM;
    if (fdwOpen & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME))
        return MMSYSERR_INVALFLAG;
    // Conversions run in the caller's call: no callbacks, no filters.
    if ((fdwOpen & ACM_STREAMOPENF_ASYNC) || dwCallback != 0 || pwfltr != nullptr) return MMSYSERR_NOTSUPPORTED;
    const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
    // phas may be null only for a query.
    if (!query && phas == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    std::vector<HACMDRIVER> candidates;
    std::vector<std::unique_ptr<HACMDRIVER__>> temporary;  // drivers opened for a null had
    if (had != nullptr) {
        if (!LiveDriver(had)) return MMSYSERR_INVALHANDLE;
        candidates.push_back(had);
    } else {
        for (auto& id : M().ids) {
            if (!id->driver->Enabled() || !id->driver->Open()) continue;
            temporary.push_back(std::make_unique<HACMDRIVER__>(HACMDRIVER__{id.get()}));
            candidates.push_back(temporary.back().get());
        }
    }
    for (HACMDRIVER d : candidates) {
        std::unique_ptr<Conversion> conversion = d->id->driver->OpenConversion(*pwfxSrc, *pwfxDst);
        if (!conversion) continue;
        // A query creates nothing: the conversion just made is destroyed when it goes out of
        // scope.
        if (query) return MMSYSERR_NOERROR;
        HACMDRIVER owner = d;
        if (had == nullptr) {
            // The caller never sees this driver handle. closes_with_stream makes acmStreamClose
            // free it together with its last stream.
            owner = new HACMDRIVER__{d->id, 0, true};
            M().drivers.insert(owner);
        }
        auto* stream = new HACMSTREAM__{owner, std::move(conversion)};
        ++owner->streams;
        M().streams.insert(stream);
        *phas = stream;
        return MMSYSERR_NOERROR;
    }
    return ACMERR_NOTPOSSIBLE;
}

// Closing the last stream of a driver handle that acmStreamOpen made for a null had also frees
// that handle.
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
    if (fdwClose != 0) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (!LiveStream(has)) return MMSYSERR_INVALHANDLE;
    if (has->prepared > 0) return ACMERR_BUSY;
    if (--has->driver->streams == 0 && has->driver->closes_with_stream) {
        M().drivers.erase(has->driver);
        delete has->driver;
    }
    M().streams.erase(has);
    delete has;
    return MMSYSERR_NOERROR;
}

// The PREPARED bit refuses a second prepare of the same header. A null buffer is allowed only with
// zero length.
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare) {
    if (pash == nullptr || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (fdwPrepare != 0) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (!LiveStream(has)) return MMSYSERR_INVALHANDLE;
    if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_INVALPARAM;
    if ((pash->pbSrc == nullptr && pash->cbSrcLength) || (pash->pbDst == nullptr && pash->cbDstLength))
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    ++has->prepared;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
    if (pash == nullptr || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (fdwConvert != 0) return MMSYSERR_INVALFLAG;
    Conversion* conversion;
    {
        std::lock_guard<std::recursive_mutex> lock(M().mutex);
        if (!LiveStream(has)) return MMSYSERR_INVALHANDLE;
        if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
        conversion = has->conversion.get();
    }
    // The stream's owner converts on one thread at a time; the manager's lock is not held meanwhile.
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    pash->cbSrcLengthUsed = 0;
    pash->cbDstLengthUsed = 0;
    uint32_t srcUsed = 0, dstUsed = 0;
    if (!conversion->Convert(pash->pbSrc, pash->cbSrcLength, &srcUsed, pash->pbDst, pash->cbDstLength, &dstUsed))
        return ACMERR_NOTPOSSIBLE;
    // Only whole blocks that fit both buffers are used. Example with the TrueSpeech decoder: 100
    // source bytes and 1000 destination bytes give min(3, 2) = 2 blocks, so srcUsed is 64 and
    // dstUsed is 960.
    pash->cbSrcLengthUsed = srcUsed;
    pash->cbDstLengthUsed = dstUsed;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare) {
    if (pash == nullptr || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (fdwUnprepare != 0) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    if (!LiveStream(has)) return MMSYSERR_INVALHANDLE;
    // Only the header's own bit is checked, and clearing it lowers the stream's prepared count so
    // that acmStreamClose can succeed once it reaches zero.
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    --has->prepared;
    return MMSYSERR_NOERROR;
}
