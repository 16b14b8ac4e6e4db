// The system's TrueSpeech driver: TrueSpeech (tag 0x22, 8000 Hz mono, 32-byte
// blocks of 240 samples) to 16-bit PCM at the same rate, decoded by libavcodec.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

#include "acm/acm_seam.h"
#include "acm/msacm.h"

namespace qplatform::acm::truespeech {
namespace {

constexpr WORD kTag = 0x22;
constexpr uint32_t kBlockBytes = 32;
constexpr uint32_t kBlockSamples = 240;
constexpr uint32_t kRate = 8000;
// The most one call hands the decoder; longer sources go in several packets.
constexpr uint32_t kPacketBlocks = 256;

Format TrueSpeechFormat() {
    Format f;
    f.block.assign(sizeof(WAVEFORMATEX) + 32, 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.block.data());
    w->wFormatTag = kTag;
    w->nChannels = 1;
    w->nSamplesPerSec = kRate;
    w->nAvgBytesPerSec = 1067;
    w->nBlockAlign = kBlockBytes;
    w->wBitsPerSample = 1;
    w->cbSize = 32;
    // The format's own data: revision 1, 240 samples per block, the rest zero.
    const WORD revision = 1, samples = kBlockSamples;
    std::memcpy(f.block.data() + sizeof(WAVEFORMATEX), &revision, 2);
    std::memcpy(f.block.data() + sizeof(WAVEFORMATEX) + 2, &samples, 2);
    f.name = "8.000 kHz, Mono";
    return f;
}

Format PcmFormat() {
    Format f;
    f.block.assign(sizeof(WAVEFORMATEX), 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.block.data());
    w->wFormatTag = WAVE_FORMAT_PCM;
    w->nChannels = 1;
    w->nSamplesPerSec = kRate;
    w->nAvgBytesPerSec = kRate * 2;
    w->nBlockAlign = 2;
    w->wBitsPerSample = 16;
    f.name = "8.000 kHz, 16 Bit, Mono";
    return f;
}

bool IsTrueSpeech(const WAVEFORMATEX& w) {
    return w.wFormatTag == kTag && w.nChannels == 1 && w.nSamplesPerSec == kRate && w.nBlockAlign == kBlockBytes;
}
bool IsPcm16(const WAVEFORMATEX& w) {
    return w.wFormatTag == WAVE_FORMAT_PCM && w.nChannels == 1 && w.nSamplesPerSec == kRate && w.wBitsPerSample == 16;
}

// One decoder for the life of the stream: the codec carries its filter state
// from block to block, and its packet and frame are reused by every call.
class Decoder : public Conversion {
public:
    bool Init() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
        if (codec == nullptr) return false;
        ctx_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!ctx_ || !packet_ || !frame_) return false;
        pcm_ = av_buffer_alloc(kPacketBlocks * kBlockSamples * 2);
        if (!pcm_) return false;
        ctx_->sample_rate = kRate;
        av_channel_layout_default(&ctx_->ch_layout, 1);
        ctx_->opaque = this;
        ctx_->get_buffer2 = &Decoder::GetBuffer;
        ctx_->thread_type = 0;  // one thread decodes: the buffer is lent to one frame at a time
        if (avcodec_open2(ctx_, codec, nullptr) < 0) return false;
        return av_new_packet(packet_, kPacketBlocks * kBlockBytes) == 0;
    }

    ~Decoder() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
        av_buffer_unref(&spare_);
        av_buffer_unref(&pcm_);
    }

    bool Convert(const uint8_t* src, uint32_t srcLen, uint32_t* srcUsed, uint8_t* dst, uint32_t dstLen,
                 uint32_t* dstUsed) override {
        *srcUsed = 0;
        *dstUsed = 0;
        const uint32_t blockPcm = kBlockSamples * 2;
        uint32_t blocks = std::min(srcLen / kBlockBytes, dstLen / blockPcm);
        while (blocks > 0) {
            const uint32_t n = std::min(blocks, kPacketBlocks);
            if (av_packet_make_writable(packet_) < 0) return false;
            std::memcpy(packet_->data, src + *srcUsed, n * kBlockBytes);
            packet_->size = static_cast<int>(n * kBlockBytes);
            if (avcodec_send_packet(ctx_, packet_) < 0) return false;
            while (avcodec_receive_frame(ctx_, frame_) == 0) {
                const uint32_t bytes = static_cast<uint32_t>(frame_->nb_samples) * 2;
                if (frame_->format != AV_SAMPLE_FMT_S16 || *dstUsed + bytes > dstLen) {
                    av_frame_unref(frame_);
                    return false;
                }
                std::memcpy(dst + *dstUsed, frame_->data[0], bytes);
                *dstUsed += bytes;
                Reclaim();
                av_frame_unref(frame_);
            }
            *srcUsed += n * kBlockBytes;
            blocks -= n;
        }
        return true;
    }

private:
    // The decoder's default buffers come from a pool it makes again whenever the frame's size
    // changes, as it does from tick to tick; every frame here is decoded into the one PCM
    // buffer instead, through a reference kept from frame to frame.
    static int GetBuffer(AVCodecContext* ctx, AVFrame* frame, int flags) {
        auto* self = static_cast<Decoder*>(ctx->opaque);
        const size_t bytes = static_cast<size_t>(frame->nb_samples) * 2;
        // Lent only while no frame still holds it (the driver's own and the spare reference aside).
        const bool held = av_buffer_get_ref_count(self->pcm_) > (self->spare_ ? 2 : 1);
        if (held || frame->format != AV_SAMPLE_FMT_S16 || frame->ch_layout.nb_channels != 1 ||
            bytes > self->pcm_->size)
            return avcodec_default_get_buffer2(ctx, frame, flags);
        AVBufferRef* ref = self->spare_ ? self->spare_ : av_buffer_ref(self->pcm_);
        self->spare_ = nullptr;
        if (ref == nullptr) return AVERROR(ENOMEM);
        frame->buf[0] = ref;
        frame->data[0] = ref->data;
        frame->extended_data = frame->data;
        frame->linesize[0] = static_cast<int>(bytes);
        return 0;
    }

    // Takes back the frame's reference to the PCM buffer once nothing else holds the buffer.
    void Reclaim() {
        AVBufferRef*& ref = frame_->buf[0];
        if (spare_ == nullptr && ref != nullptr && ref->buffer == pcm_->buffer && av_buffer_get_ref_count(pcm_) == 2) {
            spare_ = ref;
            ref = nullptr;
        }
    }

    AVCodecContext* ctx_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVBufferRef* pcm_ = nullptr;    // the buffer every frame is decoded into
    AVBufferRef* spare_ = nullptr;  // a reference to it, lent to the next frame
};

class TrueSpeechDriver : public Driver {
public:
    TrueSpeechDriver() : formats_{TrueSpeechFormat(), PcmFormat()} {}
    DWORD Support() const override { return ACMDRIVERDETAILS_SUPPORTF_CODEC; }
    const std::vector<Format>& Formats() const override { return formats_; }
    std::unique_ptr<Conversion> OpenConversion(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) override {
        if (!IsTrueSpeech(src) || !IsPcm16(dst)) return nullptr;
        auto decoder = std::make_unique<Decoder>();
        if (!decoder->Init()) return nullptr;
        return decoder;
    }

private:
    std::vector<Format> formats_;
};

}  // namespace

Driver& TheDriver() {
    static TrueSpeechDriver* driver = new TrueSpeechDriver;
    return *driver;
}

}  // namespace qplatform::acm::truespeech
