// AC-3 decoding: our decoder against libavcodec's ac3 (float) decoder on the
// same 5.1 stream at 448 kbit/s, encoded in-process by libavcodec's ac3
// encoder. Ours takes 2048-byte payloads, as the demultiplexer hands them,
// and mixes down to stereo; libavcodec gives the six channels.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "bench/audio-bench/audio_bench.h"
#include "engine/audio/ac3.h"

namespace {

struct Ac3Bench {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> bytes;
    long long checksum = 0;
};

bool encode(Ac3Bench& b, int seconds)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("ac3");
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 48000;
    ctx->bit_rate = 448000;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_from_string(&ctx->ch_layout, "5.1");
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return false;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int total = 48000 * seconds;
    uint32_t noise = 1;
    for (int at = 0; at + ctx->frame_size <= total; at += ctx->frame_size) {
        frame->nb_samples = ctx->frame_size;
        frame->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        av_frame_get_buffer(frame, 0);
        for (int ch = 0; ch < 6; ++ch) {
            auto* pcm = reinterpret_cast<float*>(frame->data[ch]);
            for (int i = 0; i < ctx->frame_size; ++i) {
                const double t = (at + i) / 48000.0;
                noise = noise * 1664525u + 1013904223u;
                pcm[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * (300.0 + 450.0 * ch) * t) +
                                            0.02 * ((noise >> 8) / double(1 << 24) - 0.5));
            }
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
    auto* b = static_cast<Ac3Bench*>(context);
    ac3_init();
    long long sum = 0;
    for (size_t at = 0; at < b->bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, b->bytes.size() - at));
        int32_t flag = 1;
        const int produced = ac3_decode_buffer(b->bytes.data() + at, n, &flag);
        if (produced > 0)
            sum += reinterpret_cast<const int16_t*>(ac3_output_area())[produced / 4];
    }
    b->checksum = sum;
}

void run_lavc(void* context)
{
    auto* b = static_cast<Ac3Bench*>(context);
    const AVCodec* codec = avcodec_find_decoder_by_name("ac3");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "drc_scale", "0", 0);
    avcodec_open2(ctx, codec, &options);
    av_dict_free(&options);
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

int bench_ac3(int argc, char** argv)
{
    const int seconds = argc >= 1 ? std::atoi(argv[0]) : 60;
    Ac3Bench b;
    if (seconds <= 0 || !encode(b, seconds)) {
        std::printf("could not encode the input\n");
        return 1;
    }
    const double ours = bench_best_seconds(5, run_ours, &b);
    const double lavc = bench_best_seconds(5, run_lavc, &b);
    std::printf("%d s of 48 kHz 5.1 AC-3 at 448 kbit/s (%zu frames)\n", seconds, b.packets.size());
    std::printf("ours (ac3_decode_buffer, to stereo): %.3f s\n", ours);
    std::printf("libavcodec ac3 (six channels):       %.3f s\n", lavc);
    std::printf("ratio=%.3f\n", lavc / ours);
    return 0;
}

const AudioBench kBench("ac3", bench_ac3);

}  // namespace
