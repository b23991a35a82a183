/*
 * Drives libavcodec for the benches. lavc_encode turns synthetic 48 kHz audio into packets,
 * keeping them both one by one and back to back. lavc_decode_all runs a named decoder over that
 * packet list and throws the frames away. bench_alternating times two bodies in turns through
 * bench_best_seconds. A stream has to be encoded first, because both decoding sides read the
 * EncodedStream it fills.
 */
#include "bench/audio-bench/lavc_audio.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "bench/audio-bench/audio_bench.h"

bool lavc_encode(const char* encoder, int bit_rate, const char* layout, AVSampleFormat format,
                 int seconds, void (*fill)(AVFrame* frame, int first), EncodedStream* out)
{
    // An unknown encoder name returns false before anything is allocated.
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 48000;
    ctx->bit_rate = bit_rate;
    ctx->sample_fmt = format;
    // The layout text, such as "5.1" or "stereo", sets the channel layout the encoder opens with.
    av_channel_layout_from_string(&ctx->ch_layout, layout);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int total = 48000 * seconds;
    // Only whole frames are sent: with a frame_size of 1152 and 1 s (48000 samples), 41 frames
    // (47232 samples) go in and the last 768 samples are left out.
    for (int at = 0; at + ctx->frame_size <= total; at += ctx->frame_size) {
        frame->nb_samples = ctx->frame_size;
        frame->format = format;
        frame->sample_rate = 48000;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        // Fresh sample buffers every pass, since av_frame_unref below releases the previous ones.
        av_frame_get_buffer(frame, 0);
        fill(frame, at);
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        // Takes every packet that is ready after each frame; each packet is copied into its own
        // vector and also appended to the run of bytes.
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out->packets.emplace_back(packet->data, packet->data + packet->size);
            out->bytes.insert(out->bytes.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return true;
}

void lavc_decode_all(const char* decoder, const EncodedStream& stream, const char* option,
                     const char* value)
{
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    // The single option is set only when one is given, as the AC-3 bench does with drc_scale 0.
    if (option)
        av_dict_set(&options, option, value, 0);
    avcodec_open2(ctx, codec, &options);
    av_dict_free(&options);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (const auto& p : stream.packets) {
        // The packet points straight into the stream's stored bytes, so nothing is copied.
        packet->data = const_cast<uint8_t*>(p.data());
        packet->size = static_cast<int>(p.size());
        avcodec_send_packet(ctx, packet);
        // Decoded frames are released unused, so only the decoding is timed.
        while (avcodec_receive_frame(ctx, frame) == 0)
            av_frame_unref(frame);
    }
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

void bench_alternating(int rounds, void (*ours)(void*), void (*lavc)(void*), void* context,
                       double* ours_seconds, double* lavc_seconds)
{
    *ours_seconds = *lavc_seconds = 1e30;
    // Each round runs each body once and keeps the lower time; both start at 1e30, so the first
    // round sets them.
    for (int round = 0; round < rounds; ++round) {
        *ours_seconds = std::min(*ours_seconds, bench_best_seconds(1, ours, context));
        *lavc_seconds = std::min(*lavc_seconds, bench_best_seconds(1, lavc, context));
    }
}
