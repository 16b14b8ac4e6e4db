// One player tick (decode 4 TrueSpeech blocks, 1920 bytes of PCM, into the looping
// sound buffer) and one conversion pass of 100 coded bytes, each against libavcodec's
// own decoding of the same blocks, with the allocations per iteration (ours and
// libavcodec's, allocation_count.h).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

#include "allocation_count.h"
#include "audioctl/audioplayer.h"
#include "dsound/manual/manual_output.h"
#include "win/win.h"

namespace {

constexpr int kTickBlocks = 4;  // 128 coded bytes, 1920 bytes of PCM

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

void Counters(benchmark::State& state, long before) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(quelix_bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// The player as it runs: no server (nothing is sent), a manual output whose play
// cursor moves on by what each tick writes.
void BM_PlayerTick(benchmark::State& state) {
    qplatform::dsound::ManualOutput output;
    qplatform::dsound::InstallOutput(&output);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "BenchAudioWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "BenchAudioWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    AfxSocketInit();
    CSoundDevice device;
    device.Init(hwnd);
    CAudioPlayer player;
    player.Open(":0", &device);
    const std::vector<uint8_t> packet = Packet(0, Blocks(kTickBlocks * 32));
    CAudioSocket* socket = player.GetSocket();
    // Warm up: start playing and reach the steady state.
    for (int i = 0; i < 20; ++i) {
        socket->HandleDatagram(packet.data(), static_cast<int>(packet.size()));
        socket->StartReceive();  // the same packet again is accepted
        player.OnTimerTick();
        output.Advance(1920);
    }
    const long before = quelix_bench::AllocationCount();
    for (auto _ : state) {
        socket->HandleDatagram(packet.data(), static_cast<int>(packet.size()));
        socket->StartReceive();
        player.OnTimerTick();
        output.Advance(1920);
    }
    Counters(state, before);
    player.Close();
    device.Release();
    DestroyWindow(hwnd);
    qplatform::dsound::InstallOutput(nullptr);
}

// One conversion pass with 100 coded bytes waiting: 96 converted, 4 kept.
void BM_Convert100(benchmark::State& state) {
    CAudioSocket socket;
    socket.SetServer("");
    const std::vector<uint8_t> first = Packet(0, Blocks(100));
    const std::vector<uint8_t> next = Packet(0, Blocks(96));
    socket.HandleDatagram(first.data(), static_cast<int>(first.size()));
    std::vector<uint8_t> pcm(1440);
    for (int i = 0; i < 20; ++i) {
        socket.DecodePending();
        socket.ReadPcm(pcm.data(), 1440);
        socket.StartReceive();
        socket.HandleDatagram(next.data(), static_cast<int>(next.size()));
    }
    const long before = quelix_bench::AllocationCount();
    for (auto _ : state) {
        socket.DecodePending();
        state.PauseTiming();
        socket.ReadPcm(pcm.data(), 1440);
        socket.StartReceive();
        socket.HandleDatagram(next.data(), static_cast<int>(next.size()));
        state.ResumeTiming();
    }
    Counters(state, before);
}

// The bare work: libavcodec decoding the same number of blocks into a buffer.
void BM_LibavDecode(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    av_new_packet(packet, blocks * 32);
    const std::vector<uint8_t> coded = Blocks(static_cast<size_t>(blocks) * 32);
    std::vector<uint8_t> out(static_cast<size_t>(blocks) * 480);
    auto once = [&] {
        av_packet_make_writable(packet);
        std::memcpy(packet->data, coded.data(), coded.size());
        avcodec_send_packet(ctx, packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            std::memcpy(out.data(), frame->data[0], static_cast<size_t>(frame->nb_samples) * 2);
            av_frame_unref(frame);
        }
    };
    for (int i = 0; i < 20; ++i) once();
    const long before = quelix_bench::AllocationCount();
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, before);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

BENCHMARK(BM_PlayerTick);
BENCHMARK(BM_Convert100);
BENCHMARK(BM_LibavDecode)->Arg(kTickBlocks)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
