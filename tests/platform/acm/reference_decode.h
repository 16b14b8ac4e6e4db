// libavcodec's own decoding of TrueSpeech blocks, one decoder for the whole
// sequence: what every test and benchmark compares the system's output with.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& coded) {
    std::vector<uint8_t> pcm;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    if (avcodec_open2(ctx, codec, nullptr) < 0) return pcm;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (size_t i = 0; i + 32 <= coded.size(); i += 32) {
        av_new_packet(packet, 32);
        std::copy(coded.begin() + i, coded.begin() + i + 32, packet->data);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const uint8_t* s = frame->data[0];
            pcm.insert(pcm.end(), s, s + frame->nb_samples * 2);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return pcm;
}

// Pseudo-random coded bytes: TrueSpeech decodes any 32 bytes.
inline std::vector<uint8_t> CodedBytes(size_t n, uint32_t seed = 7) {
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}
