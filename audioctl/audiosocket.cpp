// The datagram half of the audio socket: commands, datagram checks, the rings.
#include "audioctl/audiosocket.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kHostChars = 31;
constexpr int kPortChars = 11;

// The trace line's clock: one for the whole module, shared by every socket.
std::atomic<DWORD> g_lastTraceTick{0};
// Lets the first trace line print an interval of 0.
std::atomic<bool> g_traced{false};

void TraceDatagram(DWORD seqNum, int size) {
    const DWORD now = GetTickCount();
    // The exchange returns the previous value, so only calls after the first measure the time
    // since the last datagram.
    const DWORD interval = g_traced.exchange(true) ? now - g_lastTraceTick.load() : 0;
    g_lastTraceTick.store(now);
    char line[96];
    // The numbers print as the 32-bit values they are.
    std::snprintf(line, sizeof line, "ID = %ld,  Size = %d, Interval = %d",
                  static_cast<long>(static_cast<LONG>(seqNum + 1)), size, static_cast<int>(interval));
    OutputDebugStringA(line);
}

}  // namespace

CAudioSocket::CAudioSocket() {
    InitializeCriticalSection(&m_csRings);
    InitAcm();  // a failure has been shown; the socket works with what was made
}

CAudioSocket::~CAudioSocket() {
    // Nothing is sent when no host was set.
    SendCommand(AUDIO_CMD_STOP, 0);
    if (m_hStream) acmStreamClose(m_hStream, 0);
    if (m_hDriver) acmDriverClose(m_hDriver, 0);
    delete[] m_pSrcBuffer;
    delete[] m_pDstBuffer;
    delete m_pCodedRing;
    delete m_pPcmRing;
    // Either format may still be null if InitAcm failed, and FreeAcmFormat accepts null.
    FreeAcmFormat(m_pPcmFormat);
    FreeAcmFormat(m_pTrueSpeechFormat);
    DeleteCriticalSection(&m_csRings);
}

BOOL CAudioSocket::SetServer(LPCSTR text) {
    const char* colon = std::strchr(text, ':');
    // Worked example: "cam:8000" gives host "cam" and port text "8000". Text without a colon is
    // all host, with port 0.
    const size_t hostLength = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (hostLength > kHostChars) {
        // Cut short it would name another host: nothing is sent anywhere.
        m_strHost.Empty();
        m_nPort = 0;
        return FALSE;
    }
    m_strHost = CString(text, static_cast<int>(hostLength));
    char port[kPortChars + 1] = {0};
    // The array is one character longer than the copy, so the port text stays terminated.
    if (colon) std::strncpy(port, colon + 1, kPortChars);
    // Eleven characters always fit 64 bits; the port is the low 32 of them.
    m_nPort = static_cast<int>(static_cast<int32_t>(std::strtoll(port, nullptr, 10)));
    return TRUE;
}

void CAudioSocket::SendCommand(int code, int value) {
    const BYTE command[AUDIO_COMMAND_SIZE] = {
        static_cast<BYTE>(code), static_cast<BYTE>(static_cast<BYTE>(code) == AUDIO_CMD_VOLUME ? value : 0), 0, 0, 0};
    // An empty host, as left by a refused SetServer, sends nothing.
    if (m_strHost.IsEmpty()) return;
    SendTo(command, AUDIO_COMMAND_SIZE, static_cast<WORD>(m_nPort), m_strHost);
}

void CAudioSocket::StartReceive() {
    SendCommand(AUDIO_CMD_START, 0);
    // Resetting the expected number lets a server that starts counting again from 0 be accepted.
    m_dwExpectedSeq = 0;
    std::lock_guard<std::mutex> lock(m_messageMutex);
    m_bAbandonWaits = false;
}

void CAudioSocket::StopReceive() {
    SendCommand(AUDIO_CMD_STOP, 0);
    m_dwExpectedSeq = 0;
    EnterCriticalSection(&m_csRings);
    // Clearing both rings drops undecoded and unplayed audio alike.
    if (m_pCodedRing) m_pCodedRing->Clear();
    if (m_pPcmRing) m_pPcmRing->Clear();
    LeaveCriticalSection(&m_csRings);
}

bool CAudioSocket::IsServer(const CString& address) {
    if (m_strHost.IsEmpty()) return false;
    const ULONG sender = inet_addr(address);
    const ULONG host = inet_addr(m_strHost);
    // A dotted host is compared directly with the sender; otherwise the host name is resolved
    // again on every call.
    if (host != INADDR_NONE) return sender == host;
    // A name: any of its addresses is the server.
    hostent* entry = gethostbyname(m_strHost);
    if (entry == nullptr) return false;
    for (char** a = entry->h_addr_list; *a != nullptr; ++a) {
        ULONG candidate;
        std::memcpy(&candidate, *a, sizeof candidate);
        if (candidate == sender) return true;
    }
    return false;
}

void CAudioSocket::OnReceive(int) {
    UINT senderPort = 0;
    const int n = ReceiveFrom(m_receiveBuffer, AUDIO_RECEIVE_BUFFER, m_strSender, senderPort, 0);
    // A datagram too long for the buffer still names its sender: a stranger's is ignored too.
    const bool named = n != SOCKET_ERROR || GetLastError() == WSAEMSGSIZE;
    if (named && !IsServer(m_strSender)) return;
    HandleDatagram(m_receiveBuffer, n);
}

void CAudioSocket::HandleDatagram(const BYTE* data, int n) {
    // After stopping, the check below still runs and reports a short datagram, because n is under
    // the minimum.
    if (n <= 0) StopReceive();
    AudioPacketView packet;
    switch (CheckAudioPacket(data, n, &packet)) {
    case AudioPacketCheck::kTooShort:
        m_strStatus = "Too Short Audio Data";
        return;
    case AudioPacketCheck::kNotAudio:
        m_strStatus = "Not Audio Data";
        return;
    case AudioPacketCheck::kAudio:
        break;
    }
    // Only older numbers are refused. Gaps are accepted: with 10 expected, packet 14 is taken and
    // 15 becomes expected.
    if (packet.seqNum < m_dwExpectedSeq) {
        m_strStatus = "SeqNum Disordered";
        return;
    }
    m_dwExpectedSeq = packet.seqNum + 1;
    TraceDatagram(packet.seqNum, packet.payloadSize);
    if (packet.payloadSize == 0) {
        m_strStatus = "Audio Data Size 0";
        return;
    }
    RingWrite(m_pCodedRing, packet.payload, packet.payloadSize);  // refused whole when it does not fit
    m_strStatus.Format("Received AD %d Bytes", static_cast<int>(packet.payloadSize));
}

int CAudioSocket::RingWrite(CMyStreamBuf* ring, const void* src, int len) {
    EnterCriticalSection(&m_csRings);
    const int written = ring ? ring->Write(src, len) : 0;
    LeaveCriticalSection(&m_csRings);
    return written;
}

int CAudioSocket::ReadPcm(void* destination, int length) {
    EnterCriticalSection(&m_csRings);
    const int read = m_pPcmRing ? m_pPcmRing->Read(destination, length) : 0;
    LeaveCriticalSection(&m_csRings);
    return read;
}

int CAudioSocket::GetPcmAvailable() {
    EnterCriticalSection(&m_csRings);
    const int used = m_pPcmRing ? m_pPcmRing->GetUsed() : 0;
    LeaveCriticalSection(&m_csRings);
    return used;
}

int CAudioSocket::GetCodedAvailable() {
    EnterCriticalSection(&m_csRings);
    const int used = m_pCodedRing ? m_pCodedRing->GetUsed() : 0;
    LeaveCriticalSection(&m_csRings);
    return used;
}

// 8-bit PCM is unsigned, so its midpoint 0x80 is silence; for wider samples 0 is silence.
BYTE CAudioSocket::GetSilenceByte() { return m_pPcmFormat && m_pPcmFormat->wBitsPerSample == 8 ? 0x80 : 0; }

// Copies only the bytes that the last conversion produced.
void CAudioSocket::PutPcm() { RingWrite(m_pPcmRing, m_pDstBuffer, static_cast<int>(m_streamHeader.cbDstLengthUsed)); }
