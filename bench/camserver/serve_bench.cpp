// What the simulator spends serving 720 x 486 frames asked for one after another over loopback:
// the CPU time of the server's threads alone (the process's less this client thread's) for each
// frame, against this thread's CPU time decoding that same frame through Dud6IVE, frame by frame
// (interleaved.h, counter x_decode). Cold: a fresh server's first cycle of the moving pattern,
// every picture drawn and compressed for the first time (one fresh start per repetition); warm:
// after that cycle, every picture compressed already. At 30 frames a second the first minute
// serves one cold cycle and four warm ones.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "camserver.h"
#include "dud6ive.h"
#include "loopback_connection.h"
#include "quelixnet/quelixmsg.h"
#include "interleaved.h"

namespace {

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The frames of one cycle of the moving pattern at 720 x 486 (the bar's 22-pixel steps over 720).
constexpr int kCycle = 360;

struct Client : LoopbackConnection {
    explicit Client(uint16_t port) : LoopbackConnection(port, false) {}
    // One frame at resolution code 4; its body (VitcInfo and payload) into body.
    bool Frame(std::vector<uint8_t>& body) {
        ReqMsg msg;
        std::memset(&msg, 0, sizeof msg);
        msg.nType = REQ_ONE_FRAME;
        msg.u.oneFrame.nOption = 4;
        uint8_t req[MAX_REQ_MSG_SIZE];
        int32_t pos = 0;
        int32_t n = EncodeReqMsg(req, pos, msg);
        if (n <= 0 || send(fd, req, (size_t)n, MSG_NOSIGNAL) != n) return false;
        uint8_t head[RES_MSG_HEADER_SIZE];
        if (!ReadAll(head, sizeof head)) return false;
        uint32_t length = 0;
        std::memcpy(&length, head + 4, 4);
        if (length > (1u << 20)) return false;
        body.resize(length);
        return ReadAll(body.data(), length);
    }
};

// A simulator on a free port, sealing under a PIN when asked; null (the benchmark skipped) when it cannot start.
std::unique_ptr<camserver::CamServer> StartServer(benchmark::State& state, bool sealed) {
    camserver::Settings settings;
    settings.port = 0;
    if (sealed) settings.pin = std::string("13579");
    auto server = std::make_unique<camserver::CamServer>(settings);
    std::string error;
    if (server->Start(&error)) return server;
    state.SkipWithError(error.c_str());
    return nullptr;
}

// The viewer's decode of a served frame, on this thread.
struct ViewerDecode {
    uint32_t in[10] = {40, 0, 0, 0x00180001, 0x31564441, 0};
    uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(DUD6_OUTPUT_ROOM);
    DUD6HANDLE handle = init_decompress601();
    const char* pin;
    explicit ViewerDecode(const char* key) : pin(key) {}
    ~ViewerDecode() { finalize_decompress601(handle); }
    bool operator()(const std::vector<uint8_t>& body) {
        in[5] = static_cast<uint32_t>(body.size());
        DecompressParams params{handle, in, body.data(), out, pixels.data(), pin};
        return decompress601_ex(&params) == DUD6_OK;
    }
};

void Serve(benchmark::State& state, bool sealed, bool cold) {
    auto server = StartServer(state, sealed);
    if (!server) return;
    Client client(server->Port());
    std::vector<uint8_t> body;
    ViewerDecode decode(sealed ? "13579" : nullptr);
    // The first frame makes the PIN's key on both sides, once a run; cold, the rest of the cycle is timed.
    for (int i = 0; i < (cold ? 1 : kCycle); ++i)
        if (!client.Frame(body) || !decode(body)) {
            state.SkipWithError("no frame");
            return;
        }
    quelix_bench::Interleaved ratio("decode");
    for (auto _ : state) {
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!client.Frame(body)) state.SkipWithError("no frame");
        const double served = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread);
        const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!decode(body)) state.SkipWithError("decode failed");
        ratio.Add(served, CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before);
    }
    ratio.Report(state);
}

void BM_ServeColdPlainFrame(benchmark::State& state) { Serve(state, false, true); }
void BM_ServeColdSealedFrame(benchmark::State& state) { Serve(state, true, true); }
void BM_ServeWarmPlainFrame(benchmark::State& state) { Serve(state, false, false); }
void BM_ServeWarmSealedFrame(benchmark::State& state) { Serve(state, true, false); }

BENCHMARK(BM_ServeColdPlainFrame)->Iterations(kCycle - 1)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeColdSealedFrame)->Iterations(kCycle - 1)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeWarmPlainFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeWarmSealedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
