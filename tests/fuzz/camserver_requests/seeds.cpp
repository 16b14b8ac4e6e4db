// Seeds for the simulator's request framing: every request the client's own encoder makes,
// one after another, with both PTZ forms and a type outside the protocol at the end.
#include <cstring>

#include "fuzz_input.h"
#include "quelixnet/quelixmsg.h"
#include "seed_writer.h"

using fuzzing::ScriptWriter;

namespace {

// EncodeReqMsg writes from pos 0 into the stack buffer; only the n bytes it reports are kept.
std::vector<uint8_t> Encode(const ReqMsg& msg) {
    uint8_t buf[MAX_REQ_MSG_SIZE];
    int32_t pos = 0;
    const int32_t n = EncodeReqMsg(buf, pos, msg);
    return std::vector<uint8_t>(buf, buf + n);
}

// Zeroed so every field left unset encodes as 0 and each seed comes out the same on every run.
ReqMsg Request(uint8_t type) {
    ReqMsg m;
    std::memset(&m, 0, sizeof m);
    m.nType = type;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    std::vector<uint8_t> all;
    auto add = [&](const ReqMsg& m) {
        const auto bytes = Encode(m);
        all.insert(all.end(), bytes.begin(), bytes.end());
    };
    ReqMsg vtx = Request(REQ_SELECT_CAMERA_VTX);
    // Eight characters with no terminator copied; the zeroing in Request leaves the next byte 0.
    std::memcpy(vtx.u.selectCameraVtx.szHost, "10.0.0.7", 8);
    vtx.u.selectCameraVtx.nPort = 8839;
    vtx.u.selectCameraVtx.nChannel = 1;
    add(vtx);
    ReqMsg frame = Request(REQ_ONE_FRAME);
    frame.u.oneFrame.nOption = 2 | FRAME_OPT_GRAY | FRAME_OPT_PROGRESSIVE;
    add(frame);
    ReqMsg idle = Request(REQ_SET_IDLE_TIMEOUT);
    idle.u.idleTimeout.nTimeout = 300;
    add(idle);
    ReqMsg auth = Request(REQ_AUTH);
    std::memcpy(auth.u.auth.szUser, "operator12", 10);
    std::memcpy(auth.u.auth.szPassword, "pw", 2);
    add(auth);
    ReqMsg vc = Request(REQ_SET_VC_BEGIN);
    vc.u.vc.nValue = 1;
    add(vc);
    // The same message, type changed, so the END request carries the same value 1.
    vc.nType = REQ_SET_VC_END;
    add(vc);
    add(Request(REQ_SET_VIDEO_SOURCE));
    ReqMsg qbox = Request(REQ_SET_QBOX);
    qbox.u.qbox = {1, 10, 20, 110, 220};
    add(qbox);
    for (uint8_t t : {REQ_SET_QUALITY_LEVEL, REQ_SET_QBOX_AMBIENT, REQ_SET_FOCUS_LEVEL}) add(Request(t));
    ReqMsg ptz = Request(REQ_SET_PTZ);
    ptz.u.ptz = {4, {1, 2, 3, 4}};
    add(ptz);
    add(Request(REQ_PARAMETERS));
    add(Request(REQ_DISCONNECT));

    // A PTZ request in its 3-byte short form.
    const std::vector<uint8_t> shortPtz = {REQ_SET_PTZ, 7, 9};
    for (uint8_t form = 0; form < 3; ++form) {
        // The harness takes the form byte % 3 and the second byte % 64 + 1 as bytes per arrival: 6
        // here, and 3 for the short PTZ seeds, so each short request arrives whole in one piece.
        out.Write("all-requests-form" + std::to_string(form), ScriptWriter().Byte(form).Byte(5).Bytes(all).Get());
        out.Write("short-ptz-form" + std::to_string(form),
                  ScriptWriter().Byte(form).Byte(2).Bytes(shortPtz).Bytes(Encode(frame)).Bytes(shortPtz).Get());
    }
    // 64 bytes per arrival; after one frame request, 0x99 has no request size, so the connection
    // ends there and the requests behind it are never framed.
    out.Write("unknown-type", ScriptWriter().Byte(0).Byte(63).Bytes(Encode(frame)).Byte(0x99).Bytes(all).Get());
    return 0;
}
