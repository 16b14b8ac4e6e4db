// The audio socket's datagram handling and the TrueSpeech decoding behind it, fed
// datagrams as the server's audio service would send them: any bytes, any lengths,
// any sequence numbers. A model of the datagram rules, written from the protocol and
// apart from the socket's own checks, says for each datagram the status text, the
// expected sequence number and the coded bytes buffered; the decoder takes any payload.
#include <cstdio>
#include <cstring>
#include <string>

#include "audioctl/audiosocket.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

// What the socket should hold after each datagram, by the protocol alone.
struct DatagramModel {
    static constexpr int kCodedRing = 32768;  // bytes; a write must be smaller than the free space
    static constexpr int kBlock = 32;         // a TrueSpeech block: decoding takes whole ones

    std::string status;
    uint32_t expected = 0;
    int coded = 0;

    void Receive(const uint8_t* d, int n) {
        if (n <= 0) {  // a failed or empty receive stops: sequence from the start, rings empty
            expected = 0;
            coded = 0;
        }
        if (n < 17) {
            status = "Too Short Audio Data";
            return;
        }
        if (d[1] != 0x80) {
            status = "Not Audio Data";
            return;
        }
        const uint32_t seq = d[2] | d[3] << 8 | d[4] << 16 | static_cast<uint32_t>(d[5]) << 24;
        const int size = d[6] | d[7] << 8;
        // A size beyond the bytes received is refused like a short datagram.
        if (size > n - 8) {
            status = "Too Short Audio Data";
            return;
        }
        if (seq < expected) {
            status = "SeqNum Disordered";
            return;
        }
        expected = seq + 1;
        if (size == 0) {
            status = "Audio Data Size 0";
            return;
        }
        if (size < kCodedRing - coded) coded += size;  // else dropped whole
        status = "Received AD " + std::to_string(size) + " Bytes";
    }
    void Decode() { coded %= kBlock; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    // Without a host the socket sends nothing; the rings and the decoder are as in use.
    CAudioSocket socket;
    socket.SetServer("");
    DatagramModel model;
    uint8_t datagram[AUDIO_RECEIVE_BUFFER];
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        if (op % 8 == 7) {
            socket.DecodePending();
            model.Decode();
            FUZZ_CHECK(socket.GetCodedAvailable() == model.coded);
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
        socket.HandleDatagram(datagram, n);
        model.Receive(datagram, n);
        FUZZ_CHECK(std::string(static_cast<const char*>(socket.GetStatus())) == model.status);
        FUZZ_CHECK(socket.GetExpectedSeqNum() == model.expected);
        FUZZ_CHECK(socket.GetCodedAvailable() == model.coded);
        if (n <= 0) FUZZ_CHECK(socket.GetPcmAvailable() == 0);
    }
    return 0;
}
