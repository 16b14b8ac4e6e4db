// The audio module's network endpoint: a UDP socket that sends commands to the
// camera server's audio service, checks its audio datagrams and keeps their
// TrueSpeech payload in order; it also owns the decoder that turns that payload
// into the PCM its player plays. The player's timer thread decodes and reads
// PCM while datagrams arrive on the window thread: every ring operation is
// made under the socket's lock.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "acm/msacm.h"
#include "audioctl/audioproto.h"
#include "mfc/cstring.h"
#include "mfc/socket.h"
#include "quelixnet/mystreambuf.h"
#include "win/system.h"

constexpr WORD WAVE_FORMAT_TRUESPEECH = 0x22;

class CAudioSocket : public CSocket {
public:
    CAudioSocket();
    ~CAudioSocket() override;

    // "host:port"; the port text keeps at most 11 characters. A host longer than 31
    // characters is refused (FALSE, nothing stored).
    BOOL SetServer(LPCSTR text);
    void SendCommand(int code, int value);
    void StartReceive();
    void StopReceive();
    void OnReceive(int nErrorCode) override;
    // The checks of one datagram received from the server: n bytes, or n <= 0 for a
    // receive that failed or brought nothing.
    void HandleDatagram(const BYTE* data, int n);

    int ReadPcm(void* destination, int length);
    int GetPcmAvailable();
    int GetCodedAvailable();
    BYTE GetSilenceByte();
    void PutPcm();

    // Decoding (the TrueSpeech half).
    BOOL InitAcm();
    BOOL ConvertAudio();
    BOOL DecodePending();

    // The player is ending its timer: a tick waiting for a conversion message
    // goes on at once (the message stays up), so that ending never waits for a person.
    void AbandonWaits();

    const WAVEFORMATEX* GetPcmFormat() const { return m_pPcmFormat; }
    const CString& GetStatus() const { return m_strStatus; }
    DWORD GetExpectedSeqNum() const { return m_dwExpectedSeq; }
    const CString& GetHost() const { return m_strHost; }
    int GetPort() const { return m_nPort; }

private:
    // Writes or reads a ring under the lock; a missing ring refuses.
    int RingWrite(CMyStreamBuf* ring, const void* src, int len);
    void ShowConversionFailure();
    bool IsServer(const CString& address);

    CString m_strStatus;
    DWORD m_dwExpectedSeq = 0;
    int m_nPort = 0;
    CString m_strHost;
    CMyStreamBuf* m_pPcmRing = nullptr;
    CMyStreamBuf* m_pCodedRing = nullptr;
    CRITICAL_SECTION m_csRings;

    // Decoding state, used by the timer thread alone once InitAcm has run.
    WAVEFORMATEX* m_pPcmFormat = nullptr;
    WAVEFORMATEX* m_pTrueSpeechFormat = nullptr;
    HACMDRIVERID m_hDriverId = nullptr;
    HACMDRIVER m_hDriver = nullptr;
    ACMSTREAMHEADER m_streamHeader{};
    HACMSTREAM m_hStream = nullptr;
    BYTE* m_pSrcBuffer = nullptr;
    DWORD m_dwSrcCapacity = 0;
    DWORD m_dwSrcLength = 0;
    BYTE* m_pDstBuffer = nullptr;
    DWORD m_dwDstCapacity = 0;

    BYTE m_receiveBuffer[AUDIO_RECEIVE_BUFFER];
    CString m_strSender;

    // A conversion message that a tick is waiting for, and whether waits are abandoned.
    struct PendingMessage;
    std::mutex m_messageMutex;
    std::shared_ptr<PendingMessage> m_pendingMessage;
    bool m_bAbandonWaits = false;
};

// The decoder's driver search (module-wide helpers).
HACMDRIVERID FindAcmDriver(WORD tag);
WAVEFORMATEX* GetAcmDriverFormat(HACMDRIVERID driverId, WORD tag, WORD bitsPerSample);
void FreeAcmFormat(WAVEFORMATEX* format);
BOOL FindDriverEnumProc(HACMDRIVERID driverId, DWORD_PTR_T context, DWORD support);
BOOL FindFormatEnumProc(HACMDRIVERID driverId, LPACMFORMATDETAILS details, DWORD_PTR_T context, DWORD support);
