// Seeds for the responses harness: the simulator's own responses, alone and in runs,
// with and without VitcInfo, parameters, statuses, and the broken lengths a stream may carry.
#include "fuzz_input.h"
#include "responses_script.h"
#include "seed_frames.h"
#include "seed_writer.h"
#include "quelixnet/quelixmsg.h"

using fuzzing::Cat;
using fuzzing::ScriptWriter;

namespace {

// Chunk byte, owner-index byte, then the stream, in the order the harness reads them; Script(40,
// 0, ...) gives chunks of 287 bytes and an owner size of 0x20000.
std::vector<uint8_t> Script(uint8_t chunk, uint8_t owner, const std::vector<uint8_t>& stream) {
    return ScriptWriter().Byte(chunk).Byte(owner).Bytes(stream).Get();
}

// A bodiless response whose length field at offset 4 is overwritten with any value, including a
// negative one or more than really follows.
std::vector<uint8_t> Header(uint8_t type, int32_t length) {
    std::vector<uint8_t> h = camserver::BodilessResponse(0x12, type);
    int32_t pos = 4;
    PutInt32(h.data(), pos, length);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    const auto payload = fuzzing::EncodePattern(0, false, nullptr, 30);
    const auto vitcFrame = fuzzing::FrameResponse(payload, IMG_VALID | 0, 0x09, true);
    const auto plainFrame = fuzzing::FrameResponse(payload, IMG_VALID | IMG_PAL | 0, 0x02, false, 0x11);
    camserver::CameraState camera;
    camera.caption = "Lobby &#38; gate";
    camera.overlayFlags = 7;
    const auto params = camserver::ParametersResponse(0x12, camera);

    out.Write("frame-vitc", Script(40, 0, vitcFrame));
    // Owner index 2 gives a 17-byte buffer, and chunk byte 3 gives 28-byte arrivals.
    out.Write("frame-plain-small-buffer", Script(3, 2, plainFrame));
    out.Write("parameters", Script(0, 0, params));
    out.Write("statuses", Script(1, 0, Cat({camserver::BodilessResponse(0x12, RES_NO_VIDEO_INPUT),
                                            camserver::BodilessResponse(0x12, RES_SERVER_FULL),
                                            camserver::BodilessResponse(0x12, RES_AUTH_REQUIRED),
                                            camserver::BodilessResponse(0x12, RES_NO_PTZ_RIGHT)})));
    // A header with length 5 followed by five bytes: the body must be consumed even for a type
    // that expects none.
    out.Write("mixed-run", Script(9, 0, Cat({params, vitcFrame, camserver::BodilessResponse(0x12, 0x77),
                                             plainFrame, Header(RES_NO_VIDEO_RIGHT, 5), {1, 2, 3, 4, 5}})));
    // The length -1 makes the model discard everything held so far, so what arrives after it
    // decides what can still be read.
    out.Write("negative-length", Script(0, 0, Cat({Header(RES_FRAME, -1), {9, 9, 9, 9}, vitcFrame})));
    out.Write("parameters-long-body", Script(5, 0, Cat({Header(RES_PARAMETERS, 1100),
                                                        std::vector<uint8_t>(1100, 'A')})));
    out.Write("parameters-short-body", Script(5, 0, Cat({Header(RES_PARAMETERS, 20),
                                                         std::vector<uint8_t>(20, 3)})));
    // Owner index 3 gives a 16-byte buffer; the last header claims 100 bytes that never come, so
    // the drain ends with a partial response.
    out.Write("split-header", Script(0, 3, Cat({vitcFrame, Header(RES_FRAME, 100)})));
    return 0;
}
