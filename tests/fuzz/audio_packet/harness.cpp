// The audio socket's datagram checks and the TrueSpeech decoding behind them, fed
// datagrams as the server's audio service would send them: any bytes, any lengths,
// any sequence numbers. The rings never hold more than they can, the sequence rules
// hold, every status is one of the socket's texts, and the decoder takes any payload.
#include <cstring>
#include <string>

#include "audioctl/audiosocket.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

bool KnownStatus(const CString& s, int size) {
    static const char* const kTexts[] = {"Too Short Audio Data", "Not Audio Data", "SeqNum Disordered",
                                         "Audio Data Size 0"};
    for (const char* t : kTexts)
        if (s == t) return true;
    char received[40];
    std::snprintf(received, sizeof received, "Received AD %d Bytes", size);
    return s == received;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    // Without a host the socket sends nothing; the rings and the decoder are as in use.
    CAudioSocket socket;
    socket.SetServer("");
    uint8_t datagram[AUDIO_RECEIVE_BUFFER];
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        if (op % 8 == 7) {
            const int coded = socket.GetCodedAvailable();
            socket.DecodePending();
            FUZZ_CHECK(socket.GetCodedAvailable() == coded % 32);
            FUZZ_CHECK(socket.GetPcmAvailable() < 65536);
            continue;
        }
        // A length from -1 (a failed receive) to the buffer's 2048 bytes.
        const int n = static_cast<int>(in.Range(0, AUDIO_RECEIVE_BUFFER + 1)) - 1;
        std::memset(datagram, 0, sizeof datagram);
        if (n > 0) {
            const std::vector<uint8_t> bytes = in.Bytes(static_cast<size_t>(n));
            if (!bytes.empty()) std::memcpy(datagram, bytes.data(), bytes.size());
        }
        const DWORD expectedBefore = socket.GetExpectedSeqNum();
        const int codedBefore = socket.GetCodedAvailable();
        AudioPacketView view;
        const AudioPacketCheck check = CheckAudioPacket(datagram, n, &view);
        socket.HandleDatagram(datagram, n);
        const int coded = socket.GetCodedAvailable();
        FUZZ_CHECK(coded < 32768);
        if (n <= 0) {
            FUZZ_CHECK(socket.GetExpectedSeqNum() == 0 && coded == 0 && socket.GetPcmAvailable() == 0);
            continue;
        }
        if (check != AudioPacketCheck::kAudio || view.seqNum < expectedBefore) {
            FUZZ_CHECK(socket.GetExpectedSeqNum() == expectedBefore && coded == codedBefore);
            continue;
        }
        FUZZ_CHECK(view.payloadSize <= n - AUDIO_PACKET_HEADER);
        FUZZ_CHECK(socket.GetExpectedSeqNum() == view.seqNum + 1);
        FUZZ_CHECK(coded == codedBefore || coded == codedBefore + view.payloadSize);
        FUZZ_CHECK(KnownStatus(socket.GetStatus(), view.payloadSize));
    }
    return 0;
}
