// Layer II decoding: our decoder against libavcodec's mp2float on the same
// 60 s of 48 kHz stereo at 384 kbit/s, encoded in-process by libavcodec's
// mp2. Ours takes 2048-byte payloads, as the demultiplexer hands them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "bench/audio-bench/audio_bench.h"
#include "engine/audio/mpa.h"

namespace {

struct MpaBench {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> bytes;
    long long checksum = 0;
};

bool encode(MpaBench& b, int seconds)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("mp2");
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 48000;
    ctx->bit_rate = 384000;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx->ch_layout, 2);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return false;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int total = 48000 * seconds;
    for (int at = 0; at + ctx->frame_size <= total; at += ctx->frame_size) {
        frame->nb_samples = ctx->frame_size;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        av_frame_get_buffer(frame, 0);
        auto* pcm = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < ctx->frame_size; ++i) {
            const double t = (at + i) / 48000.0;
            pcm[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * 6100 * t));
            pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1250 * t) + 3000 * std::sin(2 * M_PI * 11000 * t));
        }
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        while (avcodec_receive_packet(ctx, packet) == 0) {
            b.packets.emplace_back(packet->data, packet->data + packet->size);
            b.bytes.insert(b.bytes.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return true;
}

void run_ours(void* context)
{
    auto* b = static_cast<MpaBench*>(context);
    mpa_init();
    long long sum = 0;
    for (size_t at = 0; at < b->bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, b->bytes.size() - at));
        int rate = 0;
        const int produced = mpa_decode_buffer(b->bytes.data() + at, n, &rate, nullptr);
        if (produced > 0)
            sum += mpa_output()[produced / 4];
    }
    b->checksum = sum;
}

void run_lavc(void* context)
{
    auto* b = static_cast<MpaBench*>(context);
    const AVCodec* codec = avcodec_find_decoder_by_name("mp2float");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (const auto& p : b->packets) {
        packet->data = const_cast<uint8_t*>(p.data());
        packet->size = static_cast<int>(p.size());
        avcodec_send_packet(ctx, packet);
        while (avcodec_receive_frame(ctx, frame) == 0)
            av_frame_unref(frame);
    }
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

int bench_mpa(int argc, char** argv)
{
    const int seconds = argc >= 1 ? std::atoi(argv[0]) : 60;
    MpaBench b;
    if (seconds <= 0 || !encode(b, seconds)) {
        std::printf("could not encode the input\n");
        return 1;
    }
    // Alternating runs, best of each: on a shared machine a burst of load
    // then falls on both sides alike.
    double ours = 1e30, lavc = 1e30;
    for (int round = 0; round < 7; ++round) {
        ours = std::min(ours, bench_best_seconds(1, run_ours, &b));
        lavc = std::min(lavc, bench_best_seconds(1, run_lavc, &b));
    }
    std::printf("%d s of 48 kHz stereo Layer II at 384 kbit/s (%zu frames)\n", seconds, b.packets.size());
    std::printf("ours (mpa_decode_buffer): %.3f s\n", ours);
    std::printf("libavcodec mp2float:      %.3f s\n", lavc);
    std::printf("ratio=%.3f\n", lavc / ours);
    return 0;
}

const AudioBench kBench("mpa", bench_mpa);

}  // namespace
