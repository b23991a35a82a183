// LPCM forms against libavcodec's pcm_dvd encoder (in-process): 16- and
// 24-bit, 48 and 96 kHz, one to eight channels; the format byte of its
// header is parsed and the samples come back as their top 16 bits in
// stereo (mono doubled, the front pair of more channels).
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "engine/audio/lpcm.h"

namespace {

struct Form {
    int bits;
    int rate;
    int channels;
};

// Encodes up to *frames sample frames of `samples` (interleaved, int32
// holding 24 significant bits, or int16 values) with pcm_dvd, as many as
// one of its frames holds (*frames is set to that); returns the packet.
std::vector<uint8_t> encode(const Form& form, const std::vector<int32_t>& samples, int* frames_io)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_DVD);
    EXPECT_NE(codec, nullptr);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = form.rate;
    ctx->sample_fmt = form.bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    av_channel_layout_default(&ctx->ch_layout, form.channels);
    std::vector<uint8_t> out;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        ADD_FAILURE() << "pcm_dvd refuses " << form.bits << "/" << form.rate << "/" << form.channels;
        avcodec_free_context(&ctx);
        return out;
    }
    if (ctx->frame_size > 0 && ctx->frame_size < *frames_io)
        *frames_io = ctx->frame_size;
    const int frames = *frames_io;
    AVFrame* frame = av_frame_alloc();
    frame->nb_samples = frames;
    frame->format = ctx->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    frame->sample_rate = form.rate;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    for (int i = 0; i < frames * form.channels; ++i) {
        if (form.bits == 16)
            reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(samples[size_t(i)]);
        else
            reinterpret_cast<int32_t*>(frame->data[0])[i] = samples[size_t(i)];
    }
    AVPacket* packet = av_packet_alloc();
    EXPECT_GE(avcodec_send_frame(ctx, frame), 0);
    while (avcodec_receive_packet(ctx, packet) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

class LpcmForms : public ::testing::TestWithParam<Form> {};

TEST_P(LpcmForms, TopSixteenBitsInStereo)
{
    const Form form = GetParam();
    int frames = 480;   // a multiple of every group size
    std::mt19937 rng(uint32_t(form.bits * 1000 + form.channels));
    std::vector<int32_t> samples(size_t(frames * form.channels));
    for (auto& s : samples)
        s = form.bits == 16 ? int32_t(int16_t(rng())) : int32_t(rng() & 0xFFFFFF00u);
    const auto packet = encode(form, samples, &frames);
    ASSERT_EQ(frames % (form.bits == 16 ? 1 : 2), 0);
    ASSERT_GT(packet.size(), 3u);
    // libavcodec's packet: the three LPCM header bytes, then the groups.
    LpcmFormat format;
    ASSERT_TRUE(lpcm_parse_format(packet[1], &format));
    EXPECT_EQ(format.bits, form.bits);
    EXPECT_EQ(format.rate, form.rate);
    EXPECT_EQ(format.channels, form.channels);
    const int32_t group = lpcm_group_bytes(format);
    const int32_t groups = int32_t(packet.size() - 3) / group;
    ASSERT_EQ(int32_t(packet.size() - 3), groups * group);
    std::vector<int16_t> out(size_t(2 * frames) + 8, 0x5A5A);
    const int32_t written = lpcm_to_stereo16(format, packet.data() + 3, groups, out.data());
    ASSERT_EQ(written, frames);
    for (int i = 0; i < frames; ++i) {
        const int32_t left = samples[size_t(i * form.channels)];
        const int32_t right = samples[size_t(i * form.channels + (form.channels > 1 ? 1 : 0))];
        const int shift = form.bits == 16 ? 0 : 16;
        ASSERT_EQ(out[size_t(2 * i)], int16_t(left >> shift)) << "frame " << i;
        ASSERT_EQ(out[size_t(2 * i + 1)], int16_t(right >> shift)) << "frame " << i;
    }
    // Nothing beyond the written samples.
    EXPECT_EQ(out[size_t(2 * frames)], 0x5A5A);
}

INSTANTIATE_TEST_SUITE_P(Forms, LpcmForms,
                         ::testing::Values(Form{16, 48000, 2}, Form{16, 48000, 1},
                                           Form{16, 96000, 2}, Form{24, 48000, 2},
                                           Form{24, 96000, 1}, Form{16, 48000, 8}),
                         [](const auto& info) {
                             return std::to_string(info.param.bits) + "bit_" +
                                    std::to_string(info.param.rate) + "_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

TEST(Lpcm, FormatsNotTakenAreRefused)
{
    LpcmFormat format;
    EXPECT_FALSE(lpcm_parse_format(0xC1, &format));   // quantisation code 3
    EXPECT_FALSE(lpcm_parse_format(0x21, &format));   // rate code 2
    EXPECT_FALSE(lpcm_parse_format(0x31, &format));   // rate code 3
    ASSERT_TRUE(lpcm_parse_format(0x41, &format));     // 20-bit stereo 48 kHz
    EXPECT_EQ(format.bits, 20);
    EXPECT_EQ(lpcm_group_bytes(format), 10);
}

}  // namespace
