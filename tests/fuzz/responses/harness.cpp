// The client's response intake on its ring, without a socket: the bytes arrive in chunks,
// the owner takes responses as they complete. Counting, readiness and every ReadFrame
// result are checked against a plain reading of the stream, and what a frame or the
// parameters hand out against the bytes that were sent.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "quelixnet/quelixclient.h"
#include "responses_script.h"

using namespace responses_fuzz;

namespace {

// Records the text of the latest log and counts logs, so TakeOne can tell from the count before
// and after ReadFrame whether it logged exactly once or not at all; connect and close notices are
// ignored.
class Logs : public CClientSink {
public:
    void NotifyLog(LPCSTR text) override { last = text; ++count; }
    void NotifyConnected() override {}
    void NotifyClosed() override {}
    std::string last;
    int count = 0;
};

// Reads bytes 4 to 7 of a header as a little-endian 32-bit value and reinterprets it as signed, so
// FF FF FF FF gives -1; the queue must hold at least eight bytes.
int32_t LengthOf(const std::deque<uint8_t>& q) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(q[static_cast<size_t>(4 + i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

// What the ring should hold, read the plain way.
struct Stream {
    std::deque<uint8_t> bytes;

    // True when the front response is whole: with a length of 5 and only 3 body bytes it is false.
    // A negative length empties the whole model, which is how the harness expects the client to
    // treat a broken length, as the check of used bytes after IsMsgReady shows.
    bool Ready() {
        if (bytes.size() < RES_MSG_HEADER_SIZE) return false;
        const int32_t len = LengthOf(bytes);
        if (len < 0) {
            bytes.clear();
            return false;
        }
        return bytes.size() - RES_MSG_HEADER_SIZE >= static_cast<size_t>(len);
    }
    // Counts whole responses from the front and stops at the first partial one or the first
    // negative length, so nothing after a broken length is counted; unlike Ready it changes
    // nothing.
    int Count() const {
        size_t at = 0;
        int n = 0;
        while (bytes.size() - at >= RES_MSG_HEADER_SIZE) {
            std::deque<uint8_t> head(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + RES_MSG_HEADER_SIZE));
            const int32_t len = LengthOf(head);
            at += RES_MSG_HEADER_SIZE;
            if (len < 0 || static_cast<size_t>(len) > bytes.size() - at) break;
            at += static_cast<size_t>(len);
            ++n;
        }
        return n;
    }
};

// The types ReadFrame must answer with 0 and a bare header: everything up to RES_CHANNEL_DISABLED,
// and the span from RES_AUTH_REQUIRED to RES_NO_PTZ_RIGHT.
bool IsHeaderOnly(uint8_t type) {
    return type <= RES_CHANNEL_DISABLED || (type >= RES_AUTH_REQUIRED && type <= RES_NO_PTZ_RIGHT);
}

// Builds one client on the first call and keeps it for every input, so each input resets its ring
// and counter itself; each call points the sink at that input's Logs.
CQuelixClient& Client(Logs* logs) {
    static CQuelixClient* client = [] {
        auto* c = new CQuelixClient;  // lives for the whole run
        FUZZ_CHECK(c->Init(nullptr));
        return c;
    }();
    client->SetNotifySink(logs);
    return *client;
}

// The owner takes one response; checks it against the stream. False when nothing was whole.
bool TakeOne(CQuelixClient& client, Stream& model, Logs& logs, uint32_t ownerSize, std::vector<uint8_t>& data) {
    // Taken before ReadFrame, since on a negative length Ready empties the model just as the
    // client should.
    const bool ready = model.Ready();
    const uint32_t recvBefore = client.m_nRecvMsgs;
    ResMsg msg;
    // Fill patterns: any byte of the message or the owner buffer that ReadFrame leaves alone keeps
    // 0xA5 or 0xEE, so the later checks on data can catch a write where none belongs.
    std::memset(&msg, 0xA5, sizeof msg);
    std::memset(data.data(), 0xEE, data.size());
    const int logsBefore = logs.count;
    const int result = client.ReadFrame(&msg, data.data(), ownerSize);
    // Nothing whole: ReadFrame must give -1 and log nothing.
    if (!ready) {
        FUZZ_CHECK(result == -1 && logs.count == logsBefore);
        return false;
    }
    // Copies the front response out of the model and then drops it, because ReadFrame must consume
    // it whatever the outcome.
    std::vector<uint8_t> header(model.bytes.begin(), model.bytes.begin() + RES_MSG_HEADER_SIZE);
    const int32_t len = LengthOf(model.bytes);
    std::vector<uint8_t> body(model.bytes.begin() + RES_MSG_HEADER_SIZE,
                              model.bytes.begin() + RES_MSG_HEADER_SIZE + len);
    model.bytes.erase(model.bytes.begin(), model.bytes.begin() + RES_MSG_HEADER_SIZE + len);

    FUZZ_CHECK(msg.header.nType == header[1] && msg.header.nLength == len);
    // The first header byte packs the major version in its high nibble and the minor in its low
    // one, so 0x12 gives 1 and 2.
    FUZZ_CHECK(msg.header.nMajorVersion == header[0] >> 4 && msg.header.nMinorVersion == (header[0] & 0x0F));
    FUZZ_CHECK(msg.header.ImageFlags == header[2] && msg.header.ImageFlags2 == header[3]);
    const uint8_t type = header[1];
    // A body larger than the owner's buffer, such as 100 bytes against 16: -1 and one log. The
    // header must still be decoded, and the response is gone from the model, so the ring must drop
    // it too.
    if (static_cast<uint32_t>(len) > ownerSize) {
        FUZZ_CHECK(result == -1 && logs.count == logsBefore + 1);
        FUZZ_CHECK(logs.last.rfind("ReadFrame Error - ", 0) == 0);
    } else if (IsHeaderOnly(type)) {
        FUZZ_CHECK(result == 0 && client.m_nRecvMsgs == recvBefore + 1);
    } else if (type == RES_FRAME) {
        // The body lands at the start of the buffer; the byte just past it must still be 0xEE
        // unless the body fills the buffer exactly.
        FUZZ_CHECK(result == len && client.m_nRecvMsgs == recvBefore + 1);
        FUZZ_CHECK(std::equal(body.begin(), body.end(), data.begin()));
        FUZZ_CHECK(static_cast<size_t>(len) == data.size() || data[static_cast<size_t>(len)] == 0xEE);
        // What the owners do next with a frame: its information block and its size.
        VitcInfo info;
        // When an information block is found, the frame must be at least that block long and carry
        // the marker, and a known size is at least 90 by 60.
        if (GetVitcInfo(data.data(), result, &info)) {
            FUZZ_CHECK(result >= VITC_INFO_SIZE && std::memcmp(info.marker, VITC_MARKER, 8) == 0);
            ResolutionSize size;
            if (GetFrameSize(info.ImageFlags, &size)) FUZZ_CHECK(size.nWidth >= 90 && size.nHeight >= 60);
        }
    } else if (type == RES_PARAMETERS) {
        // Parameters go into msg.params only; the owner buffer must stay untouched.
        FUZZ_CHECK(result == 0 && data[0] == 0xEE);
        // The same bytes decoded straight from a buffer as large as the largest response.
        std::vector<uint8_t> whole(RES_PARAMETERS_MSG_SIZE, 0);
        std::memcpy(whole.data(), header.data(), RES_MSG_HEADER_SIZE);
        std::copy_n(body.begin(), std::min<size_t>(body.size(), CAMERA_PARAMS_SIZE),
                    whole.begin() + RES_MSG_HEADER_SIZE);
        ResMsg direct;
        int32_t pos = 0;
        FUZZ_CHECK(DecodeResMsg(whole.data(), pos, direct) == RES_PARAMETERS_MSG_SIZE);
        FUZZ_CHECK(direct.params.nQualityLevel == msg.params.nQualityLevel);
        FUZZ_CHECK(direct.params.nFocusLevel == msg.params.nFocusLevel);
        FUZZ_CHECK(std::strcmp(direct.params.szCaption, msg.params.szCaption) == 0);
        // The caption must end within CAMERA_CAPTION_SIZE + 1 bytes, whatever the body held.
        FUZZ_CHECK(std::strlen(msg.params.szCaption) < CAMERA_CAPTION_SIZE + 1);
    } else {
        // Every other type: -1 and that exact log text.
        FUZZ_CHECK(result == -1 && logs.last == "Invalid Response Frame ID");
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    // From 7 bytes (byte 0) up to 1792 bytes (byte 255) per arrival.
    const size_t chunk = (in.Byte() + 1u) * kChunkStep;
    const uint32_t ownerSize = kOwnerSizes[in.Byte() % kOwnerSizeCount];
    const std::vector<uint8_t> stream = in.Rest();

    Logs logs;
    CQuelixClient& client = Client(&logs);
    // Clears what the shared client kept from the previous input.
    client.m_pStreamBuf->Clear();
    client.m_nRecvMsgs = 0;
    Stream model;
    // Exactly ownerSize bytes, so a frame that fills it has no byte past it to check.
    std::vector<uint8_t> frame(ownerSize);

    int arrivals = 0;
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(chunk, stream.size() - at);
        // A short write means the ring is full. The owner takes one response and the same chunk is
        // tried again; if nothing is whole, the rest of the stream is dropped.
        if (client.m_pStreamBuf->Write(stream.data() + at, static_cast<int32_t>(n)) != static_cast<int32_t>(n)) {
            // Full: the owner makes room, as the intake waits for it to.
            if (!TakeOne(client, model, logs, ownerSize, frame)) break;
            continue;
        }
        model.bytes.insert(model.bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        // Used bytes are checked on both sides of IsMsgReady, because a negative length there
        // empties the ring.
        FUZZ_CHECK(client.GetMsgCount() == model.Count());
        FUZZ_CHECK(client.m_pStreamBuf->GetUsed() == static_cast<int32_t>(model.bytes.size()));
        FUZZ_CHECK(client.IsMsgReady() == (model.Ready() ? TRUE : FALSE));
        FUZZ_CHECK(client.m_pStreamBuf->GetUsed() == static_cast<int32_t>(model.bytes.size()));
        // Every second arrival the owner paints once.
        if (++arrivals % 2 == 0) TakeOne(client, model, logs, ownerSize, frame);
    }
    // Drains all whole responses; a trailing partial one must remain in both ring and model.
    while (TakeOne(client, model, logs, ownerSize, frame)) {
    }
    FUZZ_CHECK(client.m_pStreamBuf->GetUsed() == static_cast<int32_t>(model.bytes.size()));
    // Logs lives on this stack frame, so the shared client must not keep pointing at it.
    client.SetNotifySink(nullptr);
    return 0;
}
