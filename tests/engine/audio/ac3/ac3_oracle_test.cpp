// Our AC-3 decoder against libavcodec's on streams libavcodec's encoder
// made: per channel before the downmix, then the 16-bit output against the
// downmix model applied to libavcodec's channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/cpu/cpu.h"
#include "tests/engine/audio/ac3/ac3_oracle.h"

namespace {

struct OracleCase {
    const char* name;
    Ac3EncodeRequest request;
    int expect_acmod;
    int expect_lfeon;
    bool short_blocks;   // rewrite some blocks to block switching
    // Share of 16-bit samples equal to the model over libavcodec's channels.
    // The quantiser levels of bap 1..5 are 16-bit fractions truncated toward
    // zero (about -90 dB); at low bit rates, where most mantissas are such
    // levels, that moves more roundings than libavcodec's own float error.
    double min_exact = 0.97;
};

bool some_short_blocks(int frame, int block, int channel)
{
    return (frame + block + channel) % 3 == 0;
}

using Options = std::vector<std::pair<std::string, std::string>>;

const OracleCase kCases[] = {
    {"mono", {"mono", 48000, 96000, {}}, 1, 0, false},
    {"stereo_no_coupling", {"stereo", 48000, 192000, {{"channel_coupling", "0"}}}, 2, 0, false},
    {"stereo_coupling_band0", {"stereo", 48000, 96000, {{"channel_coupling", "1"}, {"cpl_start_band", "0"}}}, 2, 0, false},
    {"stereo_coupling_band2", {"stereo", 48000, 128000, {{"channel_coupling", "1"}, {"cpl_start_band", "2"}}}, 2, 0, false},
    {"three_zero", {"3.0", 48000, 256000, {{"center_mixlev", "0.707"}}}, 3, 0, false},
    {"two_one", {"3.0(back)", 48000, 256000, {{"surround_mixlev", "0"}}}, 4, 0, false},
    {"three_one", {"4.0", 48000, 320000, {}}, 5, 0, false},
    {"two_two", {"quad(side)", 48000, 320000, {}}, 6, 0, false},
    {"five_one_coupling", {"5.1", 48000, 448000, {{"channel_coupling", "1"}}}, 7, 1, false},
    {"two_one_lfe", {"2.1", 48000, 256000, {}}, 2, 1, false},
    {"four_one", {"4.1", 48000, 256000, {}}, 5, 1, false},
    {"five_one_44k", {"5.1", 44100, 384000, {}}, 7, 1, false},
    {"five_one_32k", {"5.1", 32000, 640000, {}}, 7, 1, false},
    {"stereo_32k_bitrate", {"stereo", 48000, 32000, {}}, 2, 0, false, 0.93},
    {"five_one_ltrt", {"5.1", 48000, 448000, {{"dmix_mode", "ltrt"}, {"ltrt_cmixlev", "0.5"}}}, 7, 1, false},
    {"stereo_metadata", {"stereo", 48000, 192000, {{"dialnorm", "-27"}, {"mixing_level", "100"}, {"room_type", "large"}}}, 2, 0, false},
    {"stereo_short_blocks", {"stereo", 48000, 192000, {{"channel_coupling", "0"}}}, 2, 0, true},
    {"five_one_short_blocks", {"5.1", 48000, 448000, {{"channel_coupling", "1"}}}, 7, 1, true},
};

void PrintTo(const OracleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Ac3Oracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(Ac3Oracle, ChannelsAndDownmixMatchLibavcodec)
{
    const OracleCase& c = GetParam();
    std::vector<Ac3Frame> frames = ac3_encode(c.request);
    ASSERT_FALSE(frames.empty());
    ac3_rewrite(frames, c.short_blocks ? some_short_blocks : nullptr);
    const Ac3HeaderFields header = ac3_read_header(frames[0]);
    ASSERT_EQ(header.acmod, c.expect_acmod);
    ASSERT_EQ(header.lfeon, c.expect_lfeon);

    const OracleAudio oracle = ac3_oracle_decode(frames);
    const std::vector<uint8_t> stream = ac3_join(frames);
    for (int dolby = 0; dolby <= 1; ++dolby) {
        const OursAudio ours = ac3_ours_decode(stream, 1.0, dolby);
        ASSERT_EQ(ours.acmod, header.acmod);
        ASSERT_EQ(ours.pcm.size(), frames.size() * 1536 * 2);
        if (dolby == 0) {
            double min_snr = 1e9;
            for (int s = 0; s < 6; ++s) {
                ASSERT_EQ(ours.slot[s].size(), oracle.slot[s].size()) << "slot " << s;
                if (oracle.slot[s].empty())
                    continue;
                double max_error = 0;
                for (size_t i = 0; i < ours.slot[s].size(); ++i)
                    max_error = std::max(max_error, std::fabs(ours.slot[s][i] - oracle.slot[s][i]));
                const double snr = ac3_snr_db(oracle.slot[s], ours.slot[s]);
                EXPECT_GE(snr, 90.0) << "slot " << s;
                min_snr = std::min(min_snr, snr);
                EXPECT_LE(max_error, 1e-4) << "slot " << s;
            }
            // The figures go to the log, so that a change of the transform
            // or the dequantiser shows what it costs in precision.
            std::printf("%s: lowest channel SNR %.1f dB\n", c.name, min_snr);
        }
        const std::vector<int16_t> model =
            ac3_model_downmix(oracle, header.cmixlev, header.surmixlev, 1.0, dolby);
        ASSERT_EQ(model.size(), ours.pcm.size());
        size_t exact = 0;
        int worst = 0;
        for (size_t i = 0; i < model.size(); ++i) {
            const int d = std::abs(model[i] - ours.pcm[i]);
            exact += d == 0;
            worst = std::max(worst, d);
        }
        // libavcodec's float decoder carries an absolute error near 1e-6 (its
        // channels agree with ours to about 100 dB), which moves about 1-3 %
        // of roundings by one step; more exact agreement is not measurable.
        std::printf("%s dolby %d: %.3f %% of samples exact\n", c.name, dolby,
                    100.0 * double(exact) / model.size());
        EXPECT_LE(worst, 1) << "dolby " << dolby;
        EXPECT_GE(double(exact) / model.size(), c.min_exact) << "dolby " << dolby;
        // Fed our own channels, the model must give our output exactly.
        const std::vector<int16_t> own = ac3_model_downmix(
            ours.acmod, ours.lfeon, ours.slot, header.cmixlev, header.surmixlev, 1.0, dolby);
        EXPECT_EQ(own, ours.pcm) << "dolby " << dolby;

        // Unwatched, the decoder mixes before the transform: the same bounds
        // against the model over libavcodec's channels, and within one step
        // of the channel-by-channel output.
        const OursAudio mixed_first = ac3_ours_decode(stream, 1.0, dolby, false);
        ASSERT_EQ(mixed_first.pcm.size(), model.size());
        size_t mixed_exact = 0, same = 0;
        int mixed_worst = 0, worst_apart = 0;
        for (size_t i = 0; i < model.size(); ++i) {
            const int d = std::abs(model[i] - mixed_first.pcm[i]);
            mixed_exact += d == 0;
            mixed_worst = std::max(mixed_worst, d);
            const int apart = std::abs(ours.pcm[i] - mixed_first.pcm[i]);
            same += apart == 0;
            worst_apart = std::max(worst_apart, apart);
        }
        std::printf("%s dolby %d, mixed before the transform: %.3f %% exact, %.3f %% as unmixed\n",
                    c.name, dolby, 100.0 * double(mixed_exact) / model.size(),
                    100.0 * double(same) / model.size());
        EXPECT_LE(mixed_worst, 1) << "dolby " << dolby;
        EXPECT_GE(double(mixed_exact) / model.size(), c.min_exact) << "dolby " << dolby;
        EXPECT_LE(worst_apart, 1) << "dolby " << dolby;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Ac3Oracle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

double sum_abs(const std::vector<int16_t>& pcm)
{
    double sum = 0;
    for (int16_t v : pcm)
        sum += std::abs(v);
    return sum;
}

TEST(Ac3Gain, GainScalesOnlyStreamsThatAreMixedDown)
{
    // A 5.1 stream near -20 dBFS: gain 3 triples the output.
    Ac3EncodeRequest surround{"5.1", 48000, 448000, {}};
    surround.level = 0.1;
    surround.seconds = 0.5;
    std::vector<Ac3Frame> frames = ac3_encode(surround);
    ac3_rewrite(frames, nullptr);
    const std::vector<uint8_t> s = ac3_join(frames);
    const double ratio = sum_abs(ac3_ours_decode(s, 3.0, 0).pcm) / sum_abs(ac3_ours_decode(s, 1.0, 0).pcm);
    EXPECT_NEAR(ratio, 3.0, 0.003);

    // Stereo is not mixed down and passes at unity whatever the gain.
    Ac3EncodeRequest stereo{"stereo", 48000, 192000, {}};
    stereo.seconds = 0.3;
    std::vector<Ac3Frame> two = ac3_encode(stereo);
    ac3_rewrite(two, nullptr);
    const std::vector<uint8_t> t = ac3_join(two);
    EXPECT_EQ(ac3_ours_decode(t, 3.0, 1).pcm, ac3_ours_decode(t, 1.0, 1).pcm);
}

TEST(Ac3Dither, DitheredStreamStaysCloseToLibavcodec)
{
    // With dither on, the two decoders fill zero-bit bins with different
    // noise by design (ours is uniform over +-0.707 of the bin's scale):
    // only a gross check that the dithered path decodes the same signal.
    Ac3EncodeRequest request{"5.1", 48000, 448000, {}};
    request.seconds = 0.5;
    const std::vector<Ac3Frame> frames = ac3_encode(request);
    const OracleAudio oracle = ac3_oracle_decode(frames);
    const OursAudio ours = ac3_ours_decode(ac3_join(frames), 1.0, 0);
    for (int s = 0; s < 6; ++s) {
        ASSERT_EQ(ours.slot[s].size(), oracle.slot[s].size());
        EXPECT_GE(ac3_snr_db(oracle.slot[s], ours.slot[s]), 30.0) << "slot " << s;
    }
}

TEST(Ac3CpuLevels, PlannedMantissasGiveTheSamplesOfTheReader)
{
    // At the plain level mantissas are read one by one; above it, through
    // plans worked out from the pointers. Dithered 5.1 with coupling (new
    // pointers in some blocks, reused in others) and a low-rate stereo
    // stream (mostly grouped levels) must come out sample for sample alike.
    const Ac3EncodeRequest requests[] = {
        {"5.1", 48000, 448000, {{"channel_coupling", "1"}}},
        {"stereo", 48000, 32000, {}},
    };
    for (Ac3EncodeRequest request : requests) {
        request.seconds = 0.5;
        std::vector<Ac3Frame> frames = ac3_encode(request);
        const std::vector<uint8_t> stream = ac3_join(frames);
        cpu_set_mask(0);
        const std::vector<int16_t> read = ac3_ours_decode(stream, 1.0, 0, false).pcm;
        cpu_set_mask(~0u);
        const std::vector<int16_t> planned = ac3_ours_decode(stream, 1.0, 0, false).pcm;
        ASSERT_FALSE(read.empty()) << request.layout;
        EXPECT_EQ(read, planned) << request.layout;
    }
}

}  // namespace
