// Plays what the audio socket decodes through a looping 11520-byte sound buffer
// that a multimedia timer refills every 80 ms, just behind the play cursor.
// Open, Start, Stop, Close, SetVolume and SetMute run on the control's window
// thread; OnTimerTick on the timer's thread.
#pragma once

#include <atomic>
#include <vector>

#include "audioctl/audiosocket.h"
#include "audioctl/periodictimer.h"
#include "audioctl/sounddevice.h"

class CAudioPlayer {
public:
    CAudioPlayer() = default;
    ~CAudioPlayer() = default;  // the owner calls Close first
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    BOOL Open(LPCSTR server, CSoundDevice* device);
    void Start();
    void Stop();
    BOOL Close();
    void SetVolume(int level);
    void SetMute(BOOL mute);

    static void TimerCallback(void* user);

    // The module-wide count of starved ticks in a row; tests set it back to 0 between cases.
    static int GetStarvationCount();
    static void ResetStarvationCount();

    CAudioSocket* GetSocket() const { return m_pSocket; }
    LPDIRECTSOUNDBUFFER GetSoundBuffer() const { return m_pSoundBuffer; }
    BOOL IsPlaying() const { return m_bPlaying.load(); }
    BOOL IsWaitingRestart() const { return m_bWaitRestart; }
    DWORD GetWriteOffset() const { return m_dwWriteOffset; }

    // The tick and its pieces (run by the timer; public for tests and benchmarks).
    void OnTimerTick();
    BOOL WriteData(DWORD length);
    BOOL WriteSilence(DWORD length);
    DWORD GetFreeSpace();

private:
    void Rewind();
    void EndTimer();
    // Counts down what the play cursor has played since the last tick.
    void TrackPlayCursor();
    // Overwrites with silence everything but what is written and not yet played, so a
    // cursor that runs past the last data hears silence, never sound played before.
    void SilencePlayed();

    CSoundDevice* m_pSoundDevice = nullptr;
    LPDIRECTSOUNDBUFFER m_pSoundBuffer = nullptr;
    CAudioSocket* m_pSocket = nullptr;
    CPeriodicTimer* m_pTimer = nullptr;
    std::atomic<BOOL> m_bPlaying{FALSE};
    DSBUFFERDESC m_bufferDesc{};
    volatile LONG m_lBusy = 0;
    DWORD m_dwWriteOffset = 0;
    DWORD m_dwUnplayed = 0;  // bytes written ahead of the play cursor
    DWORD m_dwLastPlay = 0;  // the play cursor at the last tick
    DWORD m_dwBufferSize = 0;
    DWORD m_dwTimerPeriod = 80;
    BOOL m_bWaitRestart = FALSE;
    std::vector<BYTE> m_discard;  // where the bytes dropped at a start go
};
