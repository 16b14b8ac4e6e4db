// The decoding half of the audio socket: finds the system's TrueSpeech driver,
// takes its TrueSpeech and 16-bit PCM formats, and converts the coded ring's
// whole 32-byte blocks into the PCM ring once per player tick.
#include <cstring>
#include <new>
#include <thread>

#include "audioctl/audiosocket.h"
#include "mfc/module_state.h"

namespace {

constexpr int kPcmRingBytes = 65536;
constexpr int kCodedRingBytes = 32768;
// Only whole multiples of this size leave the coded ring on a tick; any remainder waits for a
// later tick.
constexpr DWORD kBlockBytes = 32;
// Added to one second of each format to size the conversion buffers.
constexpr DWORD kBufferSlack = 65536;

// Passed through the enumeration's context value to both callbacks. The found field stays null
// until a format carrying the tag is seen.
struct EnumContext {
    HACMDRIVERID found;
    WORD tag;
};

// A zeroed format block as large as the largest format of any driver (at least a
// WAVEFORMATEX), tagged, with the format details that describe it.
WAVEFORMATEX* NewFormatBlock(WORD tag, ACMFORMATDETAILS* details) {
    DWORD size = 0;
    // Passing a null handle asks for the maximum over all drivers. If the call fails, size stays 0
    // and is raised to the minimum on the next line.
    acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size);
    if (size < sizeof(WAVEFORMATEX)) size = sizeof(WAVEFORMATEX);
    // The trailing () zero-initialises every byte of the block.
    auto* block = reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) BYTE[size]());
    if (block == nullptr) return nullptr;
    block->wFormatTag = tag;
    // The count of bytes beyond the WAVEFORMATEX header, so a block of sizeof(WAVEFORMATEX) + N
    // bytes gets cbSize N.
    block->cbSize = static_cast<WORD>(size - sizeof(WAVEFORMATEX));
    std::memset(details, 0, sizeof *details);
    details->cbStruct = sizeof(ACMFORMATDETAILS);
    details->dwFormatTag = tag;
    // The details point into the block, so they must not be used after the block is freed with
    // FreeAcmFormat.
    details->pwfx = block;
    details->cbwfx = size;
    return block;
}

// Returns null both when allocation fails and when the ring reports no free space. The caller owns
// whatever is returned.
CMyStreamBuf* NewRing(int bytes) {
    auto* ring = new (std::nothrow) CMyStreamBuf(bytes);
    if (ring != nullptr && ring->GetFree() <= 0) {  // no store behind it
        delete ring;
        ring = nullptr;
    }
    return ring;
}

}  // namespace

// This pairs with the new BYTE[] in NewFormatBlock. Passing null does nothing, because delete[] of
// null is a no-op.
void FreeAcmFormat(WAVEFORMATEX* format) { delete[] reinterpret_cast<BYTE*>(format); }

BOOL FindFormatEnumProc(HACMDRIVERID driverId, LPACMFORMATDETAILS details, DWORD_PTR_T context, DWORD) {
    auto* c = reinterpret_cast<EnumContext*>(context);
    if (details->dwFormatTag == c->tag) {
        c->found = driverId;
        // Returning FALSE ends acmFormatEnum at the first format with the wanted tag.
        return FALSE;
    }
    return TRUE;
}

BOOL FindDriverEnumProc(HACMDRIVERID driverId, DWORD_PTR_T context, DWORD) {
    auto* c = reinterpret_cast<EnumContext*>(context);
    HACMDRIVER driver = nullptr;
    if (acmDriverOpen(&driver, driverId, 0) != MMSYSERR_NOERROR) return FALSE;  // ends the whole search
    ACMFORMATDETAILS details;
    WAVEFORMATEX* block = NewFormatBlock(c->tag, &details);
    MMRESULT result = MMSYSERR_NOMEM;
    // If the block could not be made, result stays MMSYSERR_NOMEM, which stops the driver search.
    if (block != nullptr) result = acmFormatEnum(driver, &details, FindFormatEnumProc, context, 0);
    FreeAcmFormat(block);
    acmDriverClose(driver, 0);
    // The search goes on to the next driver only when nothing has been found yet and this driver's
    // format enumeration succeeded.
    return c->found == nullptr && result == MMSYSERR_NOERROR;
}

HACMDRIVERID FindAcmDriver(WORD tag) {
    EnumContext context{nullptr, tag};
    if (acmDriverEnum(FindDriverEnumProc, reinterpret_cast<DWORD_PTR_T>(&context), 0) != MMSYSERR_NOERROR)
        return nullptr;
    // Null both when the driver enumeration fails and when no driver offers the tag.
    return context.found;
}

// Returns the block that the enumeration filled with the first matching format, or null. The
// caller frees the result with FreeAcmFormat.
WAVEFORMATEX* GetAcmDriverFormat(HACMDRIVERID driverId, WORD tag, WORD bitsPerSample) {
    HACMDRIVER driver = nullptr;
    if (acmDriverOpen(&driver, driverId, 0) != MMSYSERR_NOERROR) return nullptr;
    EnumContext context{nullptr, tag};
    ACMFORMATDETAILS details;
    WAVEFORMATEX* block = NewFormatBlock(tag, &details);
    MMRESULT result = MMSYSERR_NOMEM;
    if (block != nullptr) {
        if (bitsPerSample == 0) {
            result = acmFormatEnum(driver, &details, FindFormatEnumProc, reinterpret_cast<DWORD_PTR_T>(&context), 0);
        } else if (tag == WAVE_FORMAT_PCM) {
            // ACM_FORMATENUMF_WBITSPERSAMPLE restricts the enumeration to formats with this sample
            // width. Any tag other than PCM with a nonzero width leaves result at MMSYSERR_NOMEM,
            // so the function returns null.
            block->wBitsPerSample = bitsPerSample;
            result = acmFormatEnum(driver, &details, FindFormatEnumProc, reinterpret_cast<DWORD_PTR_T>(&context),
                                   ACM_FORMATENUMF_WBITSPERSAMPLE);
        }
    }
    // The block does not depend on the driver handle, so it outlives the close.
    acmDriverClose(driver, 0);
    if (context.found != nullptr && result == MMSYSERR_NOERROR) return block;
    FreeAcmFormat(block);
    return nullptr;
}

BOOL CAudioSocket::InitAcm() {
    // Shows the text in a message box and yields FALSE. Whatever was already created stays in its
    // member for the destructor to free.
    auto fail = [](LPCSTR text) {
        AfxMessageBox(text, MB_OK);
        return FALSE;
    };
    m_pPcmRing = NewRing(kPcmRingBytes);
    if (m_pPcmRing == nullptr) return fail("Error creating CMyStreamBuf object.");
    m_pCodedRing = NewRing(kCodedRingBytes);
    if (m_pCodedRing == nullptr) return fail("Error creating CMyStreamBuf object.");
    m_hDriverId = FindAcmDriver(WAVE_FORMAT_TRUESPEECH);
    if (m_hDriverId == nullptr) return fail("Error finding true-speech driver.");
    m_pTrueSpeechFormat = GetAcmDriverFormat(m_hDriverId, WAVE_FORMAT_TRUESPEECH, 0);
    if (m_pTrueSpeechFormat == nullptr) return fail("Error getting Driver format info.");
    m_pPcmFormat = GetAcmDriverFormat(m_hDriverId, WAVE_FORMAT_PCM, 16);
    if (m_pPcmFormat == nullptr) return fail("Error getting PCM format info.");
    // One second of each format and 64 KiB besides: room for everything the coded ring can hold.
    m_dwSrcCapacity = m_pTrueSpeechFormat->wBitsPerSample * m_pTrueSpeechFormat->nSamplesPerSec / 8 + kBufferSlack;
    // Worked example: 16-bit PCM at 8000 samples per second gives 16000 + 65536 = 81536 bytes.
    m_dwDstCapacity = m_pPcmFormat->wBitsPerSample * m_pPcmFormat->nSamplesPerSec / 8 + kBufferSlack;
    m_pSrcBuffer = new (std::nothrow) BYTE[m_dwSrcCapacity];
    m_pDstBuffer = new (std::nothrow) BYTE[m_dwDstCapacity];
    // An allocation failure here returns FALSE without any message box.
    if (m_pSrcBuffer == nullptr || m_pDstBuffer == nullptr) return FALSE;
    if (acmDriverOpen(&m_hDriver, m_hDriverId, 0) != MMSYSERR_NOERROR) {
        m_hDriver = nullptr;
        return fail("Failed to open driver.");
    }
    // A non-realtime stream from the TrueSpeech format to the 16-bit PCM format, on the driver
    // found above.
    if (acmStreamOpen(&m_hStream, m_hDriver, m_pTrueSpeechFormat, m_pPcmFormat, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        m_hStream = nullptr;
        return fail("Failed to open a stream to do Driver to PCM format conversion.");
    }
    std::memset(&m_streamHeader, 0, sizeof m_streamHeader);
    return TRUE;
}

BOOL CAudioSocket::ConvertAudio() {
    std::memset(&m_streamHeader, 0, sizeof m_streamHeader);
    m_streamHeader.cbStruct = sizeof(ACMSTREAMHEADER);
    // The header is rebuilt on every call. The source length comes from m_dwSrcLength, which
    // DecodePending sets, and the whole destination capacity is offered.
    m_streamHeader.pbSrc = m_pSrcBuffer;
    m_streamHeader.cbSrcLength = m_dwSrcLength;
    m_streamHeader.pbDst = m_pDstBuffer;
    m_streamHeader.cbDstLength = m_dwDstCapacity;
    acmStreamPrepareHeader(m_hStream, &m_streamHeader, 0);
    // On failure the header is unprepared here and the message wait runs. On success the header
    // stays prepared, so the caller can read cbDstLengthUsed and then unprepare it.
    if (acmStreamConvert(m_hStream, &m_streamHeader, 0) != MMSYSERR_NOERROR) {
        acmStreamUnprepareHeader(m_hStream, &m_streamHeader, 0);
        ShowConversionFailure();
        return FALSE;
    }
    return TRUE;
}

BOOL CAudioSocket::DecodePending() {
    DWORD taken = 0;
    EnterCriticalSection(&m_csRings);
    if (m_pCodedRing != nullptr && m_pSrcBuffer != nullptr) {
        // Worked example: 100 coded bytes give 96 taken, and 4 bytes stay in the ring.
        const DWORD whole = static_cast<DWORD>(m_pCodedRing->GetUsed()) / kBlockBytes * kBlockBytes;
        if (whole > 0 && m_pCodedRing->Read(m_pSrcBuffer, static_cast<int32_t>(whole)) > 0) taken = whole;
    }
    LeaveCriticalSection(&m_csRings);
    // Conversion runs outside the lock, so incoming datagrams can keep writing to the coded ring
    // meanwhile.
    if (taken > 0) {
        m_dwSrcLength = taken;
        // What the conversion does not consume is not kept.
        if (ConvertAudio()) {
            // Only a header marked done has its cbDstLengthUsed bytes copied into the PCM ring.
            if (m_streamHeader.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE) PutPcm();
            acmStreamUnprepareHeader(m_hStream, &m_streamHeader, 0);
        }
    }
    // A keepalive goes out on every tick, whether or not anything was decoded.
    SendCommand(AUDIO_CMD_KEEPALIVE, 0);
    return TRUE;
}

// The failure is shown by a thread of its own while the tick waits for the
// answer, unless the player ends its timer meanwhile: a message that needs the
// window thread then cannot hold up a Close running there.
struct CAudioSocket::PendingMessage {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
};

void CAudioSocket::ShowConversionFailure() {
    // The shared pointer keeps the state alive for the detached thread after this tick has
    // returned.
    auto message = std::make_shared<PendingMessage>();
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        // If waits were already abandoned, the wait below returns at once.
        if (m_bAbandonWaits) message->abandoned = true;
        m_pendingMessage = message;
    }
    std::thread([message] {
        AfxMessageBox("Failed to convert a stream.", MB_OK);
        std::lock_guard<std::mutex> lock(message->mutex);
        message->done = true;
        message->answered.notify_all();
    }).detach();
    {
        std::unique_lock<std::mutex> lock(message->mutex);
        message->answered.wait(lock, [&] { return message->done || message->abandoned; });
    }
    std::lock_guard<std::mutex> lock(m_messageMutex);
    // The pending pointer is cleared so that a later AbandonWaits finds nothing to release.
    m_pendingMessage.reset();
}

void CAudioSocket::AbandonWaits() {
    std::shared_ptr<PendingMessage> message;
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        // The flag is set under the same mutex that ShowConversionFailure reads it under, so a
        // message that starts later is abandoned from the outset. StartReceive clears it.
        m_bAbandonWaits = true;
        // A copy is taken so the notify happens without holding m_messageMutex.
        message = m_pendingMessage;
    }
    if (!message) return;
    std::lock_guard<std::mutex> lock(message->mutex);
    message->abandoned = true;
    message->answered.notify_all();
}
