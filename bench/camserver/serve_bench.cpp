// What the simulator can serve: 720 x 486 frames asked for one after another over loopback,
// with the CPU time of the whole process (server and this client) per frame, beside one decode
// of the same frame through Dud6IVE. Counters: cpu_us per frame, frames_per_cpu_second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "camserver.h"
#include "dud6ive.h"
#include "quelixnet/quelixmsg.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Client {
    int fd = -1;
    explicit Client(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
    bool ReadAll(uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t got = recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= (size_t)got;
        }
        return true;
    }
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

void Serve(benchmark::State& state, bool sealed) {
    auto server = StartServer(state, sealed);
    if (!server) return;
    Client client(server->Port());
    std::vector<uint8_t> body;
    // One whole cycle of the moving pattern first, as a viewer sees it after a few seconds.
    for (int i = 0; i < 400; ++i)
        if (!client.Frame(body)) {
            state.SkipWithError("no frame");
            return;
        }
    double cpu = ProcessCpuSeconds();
    for (auto _ : state)
        if (!client.Frame(body)) state.SkipWithError("no frame");
    cpu = ProcessCpuSeconds() - cpu;
    state.counters["cpu_us"] = cpu * 1e6 / (double)state.iterations();
    state.counters["frames_per_cpu_second"] = (double)state.iterations() / cpu;
}

void BM_ServePlainFrame(benchmark::State& state) { Serve(state, false); }
void BM_ServeSealedFrame(benchmark::State& state) { Serve(state, true); }

// The viewer's side of one of those frames: its decode, the bare work a served frame is set against.
void BM_DecodeServedFrame(benchmark::State& state) {
    auto server = StartServer(state, false);
    if (!server) return;
    Client client(server->Port());
    std::vector<uint8_t> body;
    if (!client.Frame(body) || body.size() < 16) {
        state.SkipWithError("no frame");
        return;
    }
    const uint8_t* payload = body.data() + 16;  // after VitcInfo
    uint32_t in[10] = {40, 0, 0, 0x00180001, 0x31564441, static_cast<uint32_t>(body.size() - 16)};
    uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
    std::vector<uint8_t> pixels(DUD6_OUTPUT_ROOM);
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, in, payload, out, pixels.data(), nullptr};
    if (decompress601_ex(&params) != DUD6_OK) state.SkipWithError("decode failed");
    double cpu = ProcessCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(decompress601_ex(&params));
    cpu = ProcessCpuSeconds() - cpu;
    state.counters["cpu_us"] = cpu * 1e6 / (double)state.iterations();
    finalize_decompress601(handle);
}

BENCHMARK(BM_ServePlainFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeSealedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeServedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
