/*
 * Feeds a looping DirectSound buffer from the socket's PCM ring, one timer tick at a time. Open
 * makes the socket and the buffer in the socket's PCM format. Start rewinds, tells the server to
 * start and creates the timer. Each tick first decodes pending TrueSpeech, then writes new PCM
 * just behind the play cursor, silences what has been played, and stops playback once too many
 * ticks in a row find no data. The write offset, the unplayed count and the play flags are shared
 * by the window thread and the timer thread, and the starvation count is shared by every player.
 */
#include "audioctl/audioplayer.h"

#include <algorithm>
#include <cstring>

#include "mfc/module_state.h"

namespace {

constexpr DWORD kBufferBytes = 11520;
constexpr DWORD kStartBytes = 1920;        // audio written at each start, and the starvation mark
constexpr DWORD kStartSilence = 960;       // silence in front of it
constexpr DWORD kGapSilence = 480;         // silence in front of new data after a gap
// With the 11520-byte buffer, more than 10800 free bytes means at most 720 bytes were still
// queued.
constexpr DWORD kGapFreeSpace = 10800;     // free space that means the buffer ran nearly empty
// The counter is incremented before it is compared, so the third starved tick in a row is the one
// that stops.
constexpr LONG kStarvedTicksToStop = 2;    // stop when the count is then above this

// Shared by every player of the module.
std::atomic<LONG> g_starvation{0};

}  // namespace

int CAudioPlayer::GetStarvationCount() { return g_starvation.load(); }
void CAudioPlayer::ResetStarvationCount() { g_starvation = 0; }

BOOL CAudioPlayer::Open(LPCSTR server, CSoundDevice* device) {
    // The device is kept even when the checks below fail.
    m_pSoundDevice = device;
    if (!server || !device || !device->GetDirectSound()) return FALSE;
    // If Create fails, the socket stays allocated until Close deletes it.
    m_pSocket = new CAudioSocket;
    if (!m_pSocket->Create(0, SOCK_DGRAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE, nullptr)) {
        AfxMessageBox("Error Creating Socket.", MB_OK);
        return FALSE;
    }
    // A server the socket refuses opens nothing, as a server text too long for its buffer.
    if (!m_pSocket->SetServer(server)) return FALSE;
    m_dwBufferSize = kBufferBytes;
    std::memset(&m_bufferDesc, 0, sizeof m_bufferDesc);
    m_bufferDesc.dwSize = sizeof(DSBUFFERDESC);
    m_bufferDesc.dwFlags = DSBCAPS_CTRLVOLUME;
    m_bufferDesc.dwBufferBytes = m_dwBufferSize;
    m_bufferDesc.dwReserved = 0;
    m_bufferDesc.lpwfxFormat = const_cast<LPWAVEFORMATEX>(m_pSocket->GetPcmFormat());
    // The same size as the socket's PCM ring, so a start can drop a full ring in a single read.
    m_discard.assign(65536, 0);
    if (FAILED(device->GetDirectSound()->CreateSoundBuffer(&m_bufferDesc, &m_pSoundBuffer, nullptr))) {
        m_pSoundBuffer = nullptr;
        return FALSE;
    }
    return TRUE;
}

// Write position, bookkeeping and play cursor all go back to the start of the buffer, so the next
// write lands at offset 0.
void CAudioPlayer::Rewind() {
    m_dwWriteOffset = 0;
    m_dwUnplayed = 0;
    m_dwLastPlay = 0;
    m_pSoundBuffer->SetCurrentPosition(0);
}

void CAudioPlayer::TrackPlayCursor() {
    DWORD play = 0;
    if (FAILED(m_pSoundBuffer->GetCurrentPosition(&play, nullptr))) return;
    if (m_bPlaying) {
        // Worked example: last cursor 11000, cursor now 500, buffer 11520 gives (500 + 11520 -
        // 11000) % 11520 = 1020 bytes played. The result is clamped so the unplayed count never
        // goes below zero.
        const DWORD played = (play + m_dwBufferSize - m_dwLastPlay) % m_dwBufferSize;
        m_dwUnplayed -= std::min(played, m_dwUnplayed);
    }
    // While stopped, the cursor is only recorded, so that the first playing tick counts from here.
    m_dwLastPlay = play;
}

void CAudioPlayer::SilencePlayed() {
    // Everything outside the unplayed stretch, starting at the write offset. For example, 3000
    // unplayed bytes leave 8520 bytes to silence.
    const DWORD length = m_dwBufferSize - m_dwUnplayed;
    if (length == 0) return;
    LPVOID first = nullptr, second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    // A stretch that runs past the end of the buffer comes back as two pieces, the second one at
    // offset 0.
    if (FAILED(m_pSoundBuffer->Lock(m_dwWriteOffset, length, &first, &firstBytes, &second, &secondBytes, 0))) return;
    const BYTE silence = m_pSocket->GetSilenceByte();
    std::memset(first, silence, firstBytes);
    if (second) std::memset(second, silence, secondBytes);
    m_pSoundBuffer->Unlock(first, firstBytes, second, secondBytes);
}

void CAudioPlayer::EndTimer() {
    if (!m_pTimer) return;
    // Waits are abandoned first because Kill returns only when no tick runs, and a tick may be
    // blocked waiting for a conversion message.
    if (m_pSocket) m_pSocket->AbandonWaits();
    m_pTimer->Kill();
    delete m_pTimer;
    m_pTimer = nullptr;
}

void CAudioPlayer::Start() {
    if (!m_pSoundBuffer) return;
    if (m_bPlaying) Stop();
    // A timer left from a start that never played would tick on beside the new one.
    EndTimer();
    // A start begins stopped: the first tick with PCM plays, even after a starved stop.
    m_bWaitRestart = FALSE;
    Rewind();
    m_pSocket->StartReceive();
    m_pTimer = new CPeriodicTimer;
    m_pTimer->Create(m_dwTimerPeriod, 0, this, &CAudioPlayer::TimerCallback);
}

void CAudioPlayer::Stop() {
    if (!m_pSoundBuffer || !m_bPlaying) return;
    // The sound stops, then the server is told to stop and the rings are cleared, then the timer
    // ends.
    m_pSoundBuffer->Stop();
    m_pSocket->StopReceive();
    EndTimer();
    m_bPlaying = FALSE;
}

BOOL CAudioPlayer::Close() {
    Stop();
    // This ends a timer that Stop left running because playback never began.
    EndTimer();
    if (m_pSoundBuffer) {
        m_pSoundBuffer->Release();
        m_pSoundBuffer = nullptr;
    }
    delete m_pSocket;  // sends AUDIO_CMD_STOP once more
    m_pSocket = nullptr;
    return TRUE;
}

void CAudioPlayer::SetVolume(int level) {
    // The level goes to the server as the command's value byte, while mute only changes this
    // buffer's local volume.
    if (m_pSocket) m_pSocket->SendCommand(AUDIO_CMD_VOLUME, level);
}

void CAudioPlayer::SetMute(BOOL mute) {
    if (m_pSoundBuffer) m_pSoundBuffer->SetVolume(mute ? DSBVOLUME_MIN : DSBVOLUME_MAX);
}

void CAudioPlayer::TimerCallback(void* user) { static_cast<CAudioPlayer*>(user)->OnTimerTick(); }

DWORD CAudioPlayer::GetFreeSpace() {
    if (!m_pSoundBuffer) return 0;
    DWORD play = 0;
    if (FAILED(m_pSoundBuffer->GetCurrentPosition(&play, nullptr))) return 0;
    // Worked example: write offset 10000, cursor 2000, buffer 11520 gives 11520 - 10000 + 2000 =
    // 3520. Equal positions give 0, and so does a failed cursor query.
    if (m_dwWriteOffset > play) return m_dwBufferSize - m_dwWriteOffset + play;
    return play - m_dwWriteOffset;
}

BOOL CAudioPlayer::WriteData(DWORD length) {
    if (length == 0) return TRUE;
    if (length > m_dwBufferSize) length = m_dwBufferSize;
    LPVOID first = nullptr, second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(m_pSoundBuffer->Lock(m_dwWriteOffset, length, &first, &firstBytes, &second, &secondBytes, 0)))
        return FALSE;
    DWORD wroteFirst = 0, wroteSecond = 0;
    // A piece counts only when the ring fills it entirely, and the second piece is tried only
    // after the first one was filled.
    if (m_pSocket->ReadPcm(first, static_cast<int>(firstBytes)) == static_cast<int>(firstBytes)) wroteFirst = firstBytes;
    BOOL result = wroteFirst == firstBytes;
    if (result && second) {
        if (m_pSocket->ReadPcm(second, static_cast<int>(secondBytes)) == static_cast<int>(secondBytes))
            wroteSecond = secondBytes;
        result = wroteSecond == secondBytes;
    }
    // Only the bytes that were counted move the write offset and add to the unplayed total.
    m_dwWriteOffset = (m_dwWriteOffset + wroteFirst + wroteSecond) % m_dwBufferSize;
    m_dwUnplayed = std::min(m_dwUnplayed + wroteFirst + wroteSecond, m_dwBufferSize);
    m_pSoundBuffer->Unlock(first, wroteFirst, second, wroteSecond);
    return result;
}

BOOL CAudioPlayer::WriteSilence(DWORD length) {
    if (!m_pSoundBuffer) return FALSE;
    LPVOID first = nullptr, second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(m_pSoundBuffer->Lock(m_dwWriteOffset, length, &first, &firstBytes, &second, &secondBytes, 0)))
        return FALSE;
    const BYTE silence = m_pSocket->GetSilenceByte();
    std::memset(first, silence, firstBytes);
    if (second) std::memset(second, silence, secondBytes);
    m_dwWriteOffset = (m_dwWriteOffset + firstBytes + secondBytes) % m_dwBufferSize;
    m_dwUnplayed = std::min(m_dwUnplayed + firstBytes + secondBytes, m_dwBufferSize);
    m_pSoundBuffer->Unlock(first, firstBytes, second, secondBytes);
    return TRUE;
}

void CAudioPlayer::OnTimerTick() {
    if (!m_pSoundBuffer) return;
    // The exchange makes a tick that overlaps a running tick return at once without doing
    // anything.
    if (InterlockedExchange(&m_lBusy, 1) == 1) return;  // the last tick still runs
    if (!m_pSocket) {
        InterlockedExchange(&m_lBusy, 0);
        return;
    }
    // Decoding runs first so that PCM decoded this tick counts as available, and the cursor is
    // tracked before free space is measured.
    m_pSocket->DecodePending();
    TrackPlayCursor();
    const DWORD available = static_cast<DWORD>(m_pSocket->GetPcmAvailable());
    const DWORD free = GetFreeSpace();
    if (available > 0) {
        g_starvation = 0;
        // After a starved stop, the first tick that sees PCM only clears the flag. Playback
        // restarts on the next tick that still has data.
        if (m_bWaitRestart) {
            m_bWaitRestart = FALSE;
            InterlockedExchange(&m_lBusy, 0);
            return;
        }
        if (!m_bPlaying) {
            // Start with only the newest audio, behind a little silence.
            if (available > kStartBytes) m_pSocket->ReadPcm(m_discard.data(), static_cast<int>(available - kStartBytes));
            Rewind();
            WriteSilence(kStartSilence);
            WriteData(kStartBytes);
            m_pSoundBuffer->Play(0, 0, DSBPLAY_LOOPING);
            m_bPlaying = TRUE;
        } else {
            if (free > kGapFreeSpace) WriteSilence(kGapSilence);
            WriteData(available);
        }
        m_bWaitRestart = FALSE;
    }
    if (m_bPlaying) SilencePlayed();
    // A nearly full buffer (less than 1920 bytes free) counts as a starved tick too, even on a
    // tick that wrote data.
    if (free < kStartBytes || available == 0) {
        if (++g_starvation > kStarvedTicksToStop) {
            m_pSoundBuffer->Stop();
            m_bPlaying = FALSE;
            m_bWaitRestart = TRUE;
        }
    }
    InterlockedExchange(&m_lBusy, 0);
}
