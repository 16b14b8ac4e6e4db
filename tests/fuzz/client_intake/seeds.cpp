// Seeds for the client-intake harness: the simulator's frames and responses in pieces,
// the two streams that once stalled the intake (a response longer than the ring; a
// 520,000-byte frame, then a 100,000-byte one), a ring the owner leaves full, and a
// server that closes the connection.
#include "fuzz_input.h"
#include "intake_script.h"
#include "seed_frames.h"
#include "seed_writer.h"

using namespace intake_fuzz;
using fuzzing::ScriptWriter;

namespace {

int EdgeIndex(int32_t len) {
    for (int i = 0; i < kEdgeCount; ++i)
        if (kEdges[i] == len) return i;
    return 0;
}

int TypeIndex(uint8_t type) {
    for (int i = 0; i < kTypeCount; ++i)
        if (kTypes[i] == type) return i;
    return 0;
}

// Raw bytes in kRaw pieces of at most 2047 bytes.
void Raw(ScriptWriter& s, const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 2047) {
        const size_t n = std::min<size_t>(2047, bytes.size() - at);
        s.Byte(kRaw).U16(static_cast<uint16_t>(n));
        s.Bytes(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
}

void Edge(ScriptWriter& s, uint8_t type, int32_t len, uint8_t seed = 1) {
    s.Byte(kResponse).Byte(static_cast<uint8_t>(TypeIndex(type))).Byte(kLenEdge);
    s.Byte(static_cast<uint8_t>(EdgeIndex(len))).Byte(0x12).Byte(seed);
}

void U16Response(ScriptWriter& s, uint8_t type, uint16_t len, uint8_t seed = 2) {
    s.Byte(kResponse).Byte(static_cast<uint8_t>(TypeIndex(type))).Byte(kLenU16).U16(len).Byte(0x12).Byte(seed);
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    const auto small = fuzzing::FrameResponse(fuzzing::EncodePattern(0, false, nullptr, 30), IMG_VALID, 0, true);
    const auto pal = fuzzing::FrameResponse(fuzzing::EncodePattern(1, true, nullptr, 20), IMG_VALID | IMG_PAL | 1,
                                            0x0A, true);
    camserver::CameraState camera;
    camera.caption = "Gate";
    const auto params = camserver::ParametersResponse(0x12, camera);
    {
        ScriptWriter s;
        s.Byte(kOwnerTakesAtOnce);
        Raw(s, fuzzing::Cat({params, small, camserver::BodilessResponse(0x12, RES_AUTH_REQUIRED), pal}));
        s.Byte(kSettle);
        out.Write("simulator-responses", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(kOwnerTakesAtOnce);
        Edge(s, RES_FRAME, 0x7FFF8);  // longer than the ring can ever hold
        s.Byte(kSettle);
        Raw(s, small);
        s.Byte(kSettle);
        out.Write("longer-than-the-ring", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(kOwnerTakesAtOnce);
        Edge(s, RES_FRAME, 520000);
        Edge(s, RES_FRAME, 100000);
        s.Byte(kSettle);
        out.Write("two-large-frames", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(0);  // the owner takes only when told: the ring fills with whole responses
        for (int i = 0; i < 5; ++i) U16Response(s, RES_FRAME, 60000, static_cast<uint8_t>(i));
        Edge(s, RES_FRAME, 0x7FFF7);  // the largest that fits
        Edge(s, RES_FRAME, 0x20001);  // more than the owner's buffer
        s.Byte(kSettle).Byte(kTake).Byte(1).Byte(kSettle).Byte(kTake).Byte(3).Byte(kSettle);
        out.Write("owner-leaves-the-ring-full", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(kOwnerTakesAtOnce);
        Raw(s, small);
        U16Response(s, RES_FRAME, 5000);
        s.Byte(kSettle).Byte(kReconnect);
        Raw(s, params);
        Edge(s, RES_FRAME, -1);  // a negative length drops what is buffered
        Raw(s, small);
        s.Byte(kSettle);
        out.Write("reconnect-and-negative-length", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(kOwnerTakesAtOnce);
        Raw(s, {0x12, 0x30, 0x22});  // a header in pieces
        s.Byte(kSettle);
        Raw(s, {0x00, 0x04, 0x00});
        s.Byte(kSettle);
        Raw(s, {0x00, 0x00, 1, 2, 3, 4});
        Edge(s, 0x77, 156);
        s.Byte(kSettle);
        out.Write("split-header", s.Get());
    }
    return 0;
}
