// Seeds for the audio datagram harness: a stream of valid packets with a decoding
// pass between, the sequence edge cases, and the short, foreign-marker, size-zero,
// cut and failed receives.
#include <vector>

#include "audioctl/audioproto.h"
#include "fuzz_input.h"
#include "seed_writer.h"

using fuzzing::ScriptWriter;

namespace {

constexpr uint8_t kDatagram = 0;
constexpr uint8_t kDecode = 7;

std::vector<uint8_t> Packet(uint32_t seq, uint16_t size, size_t payload, uint8_t marker = AUDIO_DATA_MARKER) {
    std::vector<uint8_t> p(AUDIO_PACKET_HEADER + payload, 0);
    p[1] = marker;
    for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(seq >> (8 * i));
    p[6] = static_cast<uint8_t>(size);
    p[7] = static_cast<uint8_t>(size >> 8);
    for (size_t i = 0; i < payload; ++i) p[AUDIO_PACKET_HEADER + i] = static_cast<uint8_t>(i * 37 + seq);
    return p;
}

// One datagram step: the operation, the length as the harness reads it (n + 1), the bytes.
ScriptWriter& Datagram(ScriptWriter& s, const std::vector<uint8_t>& bytes) {
    return s.Byte(kDatagram).U16(static_cast<uint16_t>(bytes.size() + 1)).Bytes(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    {
        ScriptWriter s;
        for (uint32_t seq = 0; seq < 6; ++seq) {
            Datagram(s, Packet(seq, 64, 64));
            if (seq % 2) s.Byte(kDecode);
        }
        out.Write("stream", s.Get());
    }
    {
        ScriptWriter s;
        Datagram(s, Packet(5, 9, 9));
        Datagram(s, Packet(9, 9, 9));
        Datagram(s, Packet(4, 9, 9));
        Datagram(s, Packet(0xFFFFFFFFu, 32, 32));
        Datagram(s, Packet(0, 32, 32));
        s.Byte(kDecode);
        out.Write("sequence", s.Get());
    }
    {
        ScriptWriter s;
        Datagram(s, Packet(0, 8, 8));                       // 16 bytes
        Datagram(s, Packet(1, 9, 9, 0x81));                 // not audio
        Datagram(s, Packet(2, 0, 9));                       // size 0
        Datagram(s, Packet(3, 400, 40));                    // size beyond the bytes
        Datagram(s, Packet(4, 2040, 2040));                 // the largest
        s.Byte(kDatagram).U16(0);                           // a failed receive
        s.Byte(kDatagram).U16(1);                           // an empty datagram
        s.Byte(kDecode);
        out.Write("faults", s.Get());
    }
    return 0;
}
