// The plug-in's image stream reader on arbitrary deliveries: every image it hands on
// opens with "BM", is as long as its header says and fits the image buffer; what the
// browser is offered stays within the ring; overflows resync instead of failing.
#include <cstdlib>
#include <vector>

#include "bmppushstream.h"
#include "bmp_stream_script.h"
#include "browserfuncs.h"
#include "desktop/headless/headless_desktop.h"
#include "fuzz_browser.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace bmp_stream_fuzz;

namespace {

class CheckingTarget : public CBmpPushTarget {
public:
    void Status(const char*) override {}
    void ShowBmpFrame(BYTE* data, int32 length, int flag) override {
        FUZZ_CHECK(flag == 0);
        FUZZ_CHECK(length >= 1 && length < BMP_STREAM_IMAGE_MAX);
        if (length >= 6) {
            uint32_t total = uint32_t(data[2]) | uint32_t(data[3]) << 8 | uint32_t(data[4]) << 16 |
                             uint32_t(data[5]) << 24;
            FUZZ_CHECK(total == uint32_t(length));
        }
        // An image shorter than its own header (a length of 1 to 13) is handed on as it
        // stands; the view refuses it for want of a stored-frame header.
        FUZZ_CHECK(data[0] == 'B' && (length < 2 || data[1] == 'M'));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InstallBrowser();
    fuzzing::FuzzInput in(data, size);
    CheckingTarget target;
    NPStream record{};
    auto* stream = new CBmpPushStream("application/x-quelix", &record, false, NP_NORMAL, &target);
    FUZZ_CHECK(stream != nullptr);
    while (!in.Empty()) {
        switch (in.Byte() % kSteps) {
        case kDeliver: {
            std::vector<uint8_t> bytes = in.Bytes(in.Range(0, kMaxDelivery));
            int32 r = stream->Write(0, int32(bytes.size()), bytes.data());
            FUZZ_CHECK(r == int32(bytes.size()) || r == -1 || r == -2);
            FUZZ_CHECK(record.end != 0);
            break;
        }
        case kWriteReady: {
            int32 ready = stream->WriteReady();
            FUZZ_CHECK(ready > 0 && ready <= CBmpPushStream::RING_SIZE - CBmpPushStream::WRITE_RESERVE);
            break;
        }
        case kNewStream:
            FUZZ_CHECK(stream->DestroyStream(0) == 0);
            delete stream;
            record = NPStream{};
            stream = new CBmpPushStream("application/x-quelix", &record, false, NP_NORMAL, &target);
            FUZZ_CHECK(stream != nullptr);
            break;
        }
    }
    delete stream;
    qplatform::GetHeadlessDesktop().Clear();  // the resync boxes it recorded
    return 0;
}
