/*
 * Checks the MPEG audio decoder against libavcodec. encode_audio pushes interleaved 16-bit PCM
 * through a named encoder one frame at a time and collects each packet. reference_decode turns
 * packets back into float output rescaled to interleaved 16-bit stereo. decode_ours runs the
 * decoder under test over the concatenated bytes in fixed-size chunks, and compare_pcm scores its
 * output against the reference. test_signal gives deterministic input for each variant. Once a
 * codec has opened, each libavcodec helper frees its own context, frame and packet before
 * returning, after a flush sent as null has drained what the codec still held.
 */
#include "tests/engine/audio/mpa/mpa_oracle.h"

#include <algorithm>
#include <cmath>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "engine/audio/mpa.h"

Packets encode_audio(const std::string& encoder, int rate, int channels, int bit_rate,
                     const std::vector<int16_t>& pcm,
                     const std::map<std::string, std::string>& options)
{
    Packets packets;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (!codec)
        return packets;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = rate;
    ctx->bit_rate = bit_rate;
    // Interleaved 16-bit where the encoder takes it (mp2, libtwolame), else
    // planar (libmp3lame).
    ctx->sample_fmt = AV_SAMPLE_FMT_S16P;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16)
            ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    // Asks for bit-exact encoding, so the packets don't depend on platform-specific optimised
    // paths.
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    av_channel_layout_default(&ctx->ch_layout, channels);
    AVDictionary* dict = nullptr;
    for (const auto& [name, value] : options)
        av_dict_set(&dict, name.c_str(), value.c_str(), 0);
    // Options the encoder did not consume stay in the dictionary, so it is freed on both the
    // failure and the success path.
    if (avcodec_open2(ctx, codec, &dict) < 0) {
        av_dict_free(&dict);
        avcodec_free_context(&ctx);
        return packets;
    }
    av_dict_free(&dict);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // avcodec_open2 fills in the number of samples per channel per frame, for example 1152 for the
    // Layer II encoders.
    const int frame_size = ctx->frame_size;
    // Pulls every packet that is ready. It runs after each frame is sent and once more after the
    // flush, because an encoder may hold packets back.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    // Counts samples per channel. Only whole frames are sent, so a tail shorter than frame_size is
    // dropped: 48000 stereo samples with 1152-sample frames give 41 frames, and the last 768
    // samples are never encoded.
    const size_t total = pcm.size() / static_cast<size_t>(channels);
    for (size_t at = 0; at + static_cast<size_t>(frame_size) <= total; at += frame_size) {
        frame->nb_samples = frame_size;
        frame->format = ctx->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        // A fresh buffer is needed on each pass because av_frame_unref below releases the previous
        // one.
        av_frame_get_buffer(frame, 0);
        const int16_t* in = pcm.data() + at * channels;
        if (ctx->sample_fmt == AV_SAMPLE_FMT_S16) {
            std::copy_n(in, static_cast<size_t>(frame_size) * channels,
                        reinterpret_cast<int16_t*>(frame->data[0]));
        } else {
            // For planar input each channel gets its own plane, and sample i of channel ch is
            // taken from in[i * channels + ch].
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frame_size; ++i)
                    reinterpret_cast<int16_t*>(frame->extended_data[ch])[i] = in[i * channels + ch];
        }
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        drain();
    }
    // A null frame flushes the encoder. The drain that follows collects any delayed packets.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return packets;
}

std::vector<int16_t> reference_decode(const std::string& decoder, const Packets& packets)
{
    std::vector<int16_t> out;
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder.c_str());
    if (!codec)
        return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Rescales a float to 16-bit with nearbyint, which rounds halves to even under the default
    // mode: 0.5 gives 16383.5 and then 16384, while 1.0001 is clamped to 32767.
    auto to_pcm = [](float value) {
        const double scaled = std::nearbyint(static_cast<double>(value) * 32767.0);
        return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    };
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const int channels = frame->ch_layout.nb_channels;
            const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int side = 0; side < 2; ++side) {
                    // Every sample yields exactly two values. For mono, min(1, 0) reads channel 0
                    // twice, and channels past the second are ignored.
                    const int ch = std::min(side, channels - 1);
                    float value = planar
                        ? reinterpret_cast<const float*>(frame->extended_data[ch])[i]
                        : reinterpret_cast<const float*>(frame->data[0])[i * channels + ch];
                    out.push_back(to_pcm(value));
                }
            }
            av_frame_unref(frame);
        }
    };
    for (const auto& bytes : packets) {
        // Each packet gets a newly allocated buffer that av_packet_unref releases after sending,
        // so the input vectors are only read.
        av_new_packet(packet, static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), packet->data);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
    }
    // Flushing the decoder with a null packet releases frames it still holds.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return out;
}

std::vector<uint8_t> concatenate(const Packets& packets)
{
    std::vector<uint8_t> bytes;
    for (const auto& p : packets)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

std::vector<int16_t> test_signal(int rate, int channels, int seconds_tenths, int variant)
{
    // The count is per channel: rate 48000 and 10 tenths give 48000 samples.
    const int count = rate * seconds_tenths / 10;
    std::vector<int16_t> pcm(static_cast<size_t>(count) * channels);
    // The seed depends on variant, so the noise repeats exactly for the same arguments.
    std::mt19937 random(1234 + variant);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    // Rows are indexed by channel, so channels must be 1 or 2. Each variant step raises the right
    // channel's lowest tone by 100 Hz.
    const double tones[2][3] = {{440.0, 1875.0, 5230.0}, {660.0 + 100.0 * variant, 3100.0, 7450.0}};
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int ch = 0; ch < channels; ++ch) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k)
                v += 0.15 * std::sin(2.0 * M_PI * tones[ch][k] * t + k);
            v += 0.02 * noise(random);
            pcm[static_cast<size_t>(i) * channels + ch] = static_cast<int16_t>(std::lrint(v * 32767.0));
        }
    }
    return pcm;
}

PcmComparison compare_pcm(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference)
{
    PcmComparison c;
    // Only the common prefix is compared. Callers that care about lengths check them separately.
    c.count = std::min(ours.size(), reference.size());
    size_t close = 0;
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < c.count; ++i) {
        const int diff = std::abs(ours[i] - reference[i]);
        c.max_diff = std::max(c.max_diff, diff);
        close += diff <= 1;
        signal += static_cast<double>(reference[i]) * reference[i];
        noise += static_cast<double>(diff) * diff;
    }
    c.within_one = c.count ? static_cast<double>(close) / c.count : 0.0;
    // Uses reference power over difference power. Identical outputs have no noise, so they get the
    // fixed value 200 dB.
    c.snr_db = noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0;
    return c;
}

std::vector<int16_t> decode_ours(const std::vector<uint8_t>& bytes, size_t chunk, int* rate_out)
{
    std::vector<int16_t> out;
    // Resets the decoder, so each run starts from the same state whatever ran before.
    mpa_init();
    int rate = 0;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        int flag = 1;
        const int produced = mpa_decode_buffer(bytes.data() + at, static_cast<int>(n), &rate, &flag);
        // The return value is halved to get int16 values: one Layer II frame returns 4608, which
        // is 2304 interleaved values, or 1152 stereo pairs.
        out.insert(out.end(), mpa_output(), mpa_output() + produced / 2);
    }
    // Reports the rate left by the last call.
    if (rate_out)
        *rate_out = rate;
    return out;
}
