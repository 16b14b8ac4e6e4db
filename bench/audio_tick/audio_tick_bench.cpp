// One player tick as it runs against a server (decode what 80 ms brings, 8 TrueSpeech blocks
// every 3 ticks, into the looping sound buffer, then the keep-alive to the server) and one
// conversion pass of 100 coded bytes, each against libavcodec's own decoding of the same
// blocks, interleaved (interleaved.h), with the heap allocations per call of each side
// (allocation_count.h: the whole process's, libavcodec's inside the decode among them). The
// datagrams' arrival is not timed: it is the window thread's, not the tick's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "interleaved.h"
#include "audioctl/audioplayer.h"
#include "dsound/manual/manual_output.h"
#include "win/win.h"

namespace {

constexpr int kBlockBytes = 32;   // one TrueSpeech block: 240 samples, 480 bytes of PCM
// 80 ms of 8000 samples a second is 2 2/3 blocks: the ticks take 3, 3 and 2 in turn.
constexpr int kTickBlocks[3] = {3, 3, 2};

std::vector<uint8_t> Blocks(size_t bytes) {
    std::vector<uint8_t> out(bytes);
    uint32_t x = 99;
    for (uint8_t& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

std::vector<uint8_t> Packet(uint32_t seq, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> p(8 + payload.size(), 0);
    p[1] = AUDIO_DATA_MARKER;
    std::memcpy(&p[2], &seq, 4);
    const uint16_t size = static_cast<uint16_t>(payload.size());
    std::memcpy(&p[6], &size, 2);
    std::memcpy(&p[8], payload.data(), payload.size());
    return p;
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Runs work and adds the heap allocations it made to *count.
template <class F>
void Counted(long* count, F work) {
    const long before = quelix_support::AllocationCount();
    work();
    *count += quelix_support::AllocationCount() - before;
}

// The allocations per call of the case and of the bare decode; what the bare decode makes is
// libavcodec's own (its decode API allocates on every packet), the floor under the case.
void Counters(benchmark::State& state, long count, long bare) {
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_iter"] = static_cast<double>(count) / n;
    state.counters["bare_allocs_per_iter"] = static_cast<double>(bare) / n;
}

// libavcodec decoding whole blocks into a buffer: the bare work.
struct LibavDecoder {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> coded = Blocks(4 * kBlockBytes);
    std::vector<uint8_t> out = std::vector<uint8_t>(4 * 480);
    LibavDecoder() {
        ctx->sample_rate = 8000;
        av_channel_layout_default(&ctx->ch_layout, 1);
        avcodec_open2(ctx, codec, nullptr);
        av_new_packet(packet, 4 * kBlockBytes);
        for (int i = 0; i < 20; ++i) Decode(3);
    }
    ~LibavDecoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }
    void Decode(int blocks) {
        av_packet_make_writable(packet);
        packet->size = blocks * kBlockBytes;
        std::memcpy(packet->data, coded.data(), static_cast<size_t>(packet->size));
        avcodec_send_packet(ctx, packet);
        size_t at = 0;
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const size_t n = static_cast<size_t>(frame->nb_samples) * 2;
            if (at + n <= out.size()) std::memcpy(out.data() + at, frame->data[0], n);
            at += n;
            av_frame_unref(frame);
        }
        benchmark::DoNotOptimize(out.data());
    }
};

// A datagram of the audio protocol whose sequence number is set in place before each use.
struct Datagram {
    std::vector<uint8_t> bytes;
    explicit Datagram(int payloadBytes) : bytes(Packet(0, Blocks(static_cast<size_t>(payloadBytes)))) {}
    void Deliver(CAudioSocket* socket, uint32_t seq) {
        std::memcpy(&bytes[2], &seq, 4);
        socket->HandleDatagram(bytes.data(), static_cast<int>(bytes.size()));
    }
};

// The player as it runs: a loopback server that takes its keep-alives (and reads none of
// them: the datagrams it cannot hold are dropped), a manual output whose play cursor moves
// on by what each tick writes.
void BM_PlayerTick(benchmark::State& state) {
    qplatform::dsound::ManualOutput output;
    qplatform::dsound::InstallOutput(&output);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "BenchAudioWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "BenchAudioWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    AfxSocketInit();
    SOCKET server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    int length = sizeof address;
    if (server == INVALID_SOCKET || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback server");
        return;
    }
    CSoundDevice device;
    device.Init(hwnd);
    CAudioPlayer player;
    player.Open(("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), &device);
    CAudioSocket* socket = player.GetSocket();
    Datagram datagrams[3] = {Datagram(kTickBlocks[0] * kBlockBytes), Datagram(kTickBlocks[1] * kBlockBytes),
                             Datagram(kTickBlocks[2] * kBlockBytes)};
    uint32_t seq = 0;
    int tick = 0;
    int lastBlocks = 0;
    auto arrive = [&] {
        lastBlocks = kTickBlocks[tick];
        datagrams[tick].Deliver(socket, seq++);
        tick = (tick + 1) % 3;
    };
    // Warm up: start playing and reach the steady state.
    for (int i = 0; i < 30; ++i) {
        arrive();
        player.OnTimerTick();
        output.Advance(static_cast<uint32_t>(lastBlocks) * 480);
    }
    LibavDecoder libav;
    int bareBlocks = 3;
    long allocations = 0, bare = 0;
    quelix_bench::Interleaved("libav").Run(
        state,
        [&](bool isCase) {
            if (isCase) {
                output.Advance(static_cast<uint32_t>(lastBlocks) * 480);
                arrive();
            }
            bareBlocks = lastBlocks;
        },
        [&] { Counted(&allocations, [&] { player.OnTimerTick(); }); },
        [&] { Counted(&bare, [&] { libav.Decode(bareBlocks); }); });
    Counters(state, allocations, bare);
    player.Close();
    device.Release();
    DestroyWindow(hwnd);
    closesocket(server);
    qplatform::dsound::InstallOutput(nullptr);
}

// One conversion pass with 100 coded bytes waiting: 96 converted, 4 kept.
void BM_Convert100(benchmark::State& state) {
    CAudioSocket socket;
    socket.SetServer("");
    Datagram first(100), next(96);
    uint32_t seq = 0;
    first.Deliver(&socket, seq++);
    std::vector<uint8_t> pcm(1440);
    for (int i = 0; i < 20; ++i) {
        socket.DecodePending();
        socket.ReadPcm(pcm.data(), 1440);
        next.Deliver(&socket, seq++);
    }
    LibavDecoder libav;
    long allocations = 0, bare = 0;
    quelix_bench::Interleaved("libav").Run(
        state,
        [&](bool isCase) {
            if (!isCase) return;
            socket.ReadPcm(pcm.data(), 1440);
            next.Deliver(&socket, seq++);
        },
        [&] { Counted(&allocations, [&] { socket.DecodePending(); }); },
        [&] { Counted(&bare, [&] { libav.Decode(3); }); });
    Counters(state, allocations, bare);
}

BENCHMARK(BM_PlayerTick);
BENCHMARK(BM_Convert100);

}  // namespace

BENCHMARK_MAIN();
