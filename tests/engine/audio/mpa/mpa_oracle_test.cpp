// The decoder against libavcodec's mp2float / mp1float on the same bytes:
// streams encoded in-process by libavcodec's mp2 and libtwolame, and frames
// of the test-side generators.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/audio/mpa.h"
#include "engine/audio/mpa_internal.h"
#include "tests/engine/audio/mpa/mpa_frame_gen.h"
#include "tests/engine/audio/mpa/mpa_oracle.h"

namespace {

// Needs a non-empty reference of the same length, then allows at most 2 LSB anywhere and requires
// 99.5% of the values to be within 1 LSB.
void expect_close(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference,
                  const std::string& what)
{
    ASSERT_FALSE(reference.empty()) << what;
    ASSERT_EQ(ours.size(), reference.size()) << what;
    const PcmComparison c = compare_pcm(ours, reference);
    EXPECT_LE(c.max_diff, 2) << what;
    EXPECT_GE(c.within_one, 0.995) << what;
}

// Parses only at byte 0, so the stream must begin with a frame.
_MPA_HEADER first_header(const std::vector<uint8_t>& bytes)
{
    _MPA_HEADER header;
    EXPECT_TRUE(bytes.size() >= 4 && mpa_parse_header(bytes.data(), &header));
    return header;
}

struct EncoderRow {
    const char* name;
    const char* encoder;
    int rate, channels, bit_rate;
    std::map<std::string, std::string> options;
    int sblimit;  // of the Layer II table the frames must use
    int mode;     // expected header mode, -1 any
};

// Each row: the encoder's stream must use the intended allocation table.
const EncoderRow kEncoderRows[] = {
    EncoderRow{"B2a_48k_stereo_192k", "mp2", 48000, 2, 192000, {}, 27, -1},
    EncoderRow{"B2c_48k_stereo_64k", "mp2", 48000, 2, 64000, {}, 8, -1},
    EncoderRow{"B2b_44k_stereo_256k", "mp2", 44100, 2, 256000, {}, 30, -1},
    EncoderRow{"B2d_32k_mono_48k", "mp2", 32000, 1, 48000, {}, 12, 3},
    EncoderRow{"B2b_32k_stereo_256k", "mp2", 32000, 2, 256000, {}, 30, -1},
    EncoderRow{"B2c_48k_mono_32k", "mp2", 48000, 1, 32000, {}, 8, 3},
    EncoderRow{"LSF_24k_stereo_64k", "mp2", 24000, 2, 64000, {}, 30, -1},
    EncoderRow{"LSF_16k_mono_32k", "mp2", 16000, 1, 32000, {}, 30, 3},
    EncoderRow{"LSF_22k_stereo_128k", "mp2", 22050, 2, 128000, {}, 30, -1},
    EncoderRow{"twolame_joint_128k", "libtwolame", 48000, 2, 128000,
               {{"mode", "joint_stereo"}}, 27, 1},
    EncoderRow{"twolame_dual_192k", "libtwolame", 48000, 2, 192000,
               {{"mode", "dual_channel"}}, 27, 2},
    EncoderRow{"twolame_crc_energy", "libtwolame", 48000, 2, 192000,
               {{"mode", "stereo"}, {"error_protection", "1"}, {"energy_levels", "1"}}, 27, 0}};

// For each encoder row, checks the allocation table and mode chosen, the rate, the output length
// and the closeness to mp2float.
TEST(MpaOracle, EncodedStreamsMatchLibavcodec)
{
    for (const EncoderRow& row : kEncoderRows) {
        SCOPED_TRACE(row.name);
        const auto pcm = test_signal(row.rate, row.channels, 10, 1);
        const Packets packets = encode_audio(row.encoder, row.rate, row.channels, row.bit_rate, pcm,
                                             row.options);
        // One second at 48 kHz is about 41 frames of 1152 samples, so 10 or fewer packets means
        // the encoder failed.
        ASSERT_GT(packets.size(), 10u) << "encoder " << row.encoder << " failed";
        const auto bytes = concatenate(packets);
        const _MPA_HEADER header = first_header(bytes);
        EXPECT_EQ(mpa_layer2_sblimit(mpa_layer2_table(header)), row.sblimit);
        if (row.mode >= 0) {
            EXPECT_EQ(header.mode, row.mode);
        }

        int rate = 0;
        const auto ours = decode_ours(bytes, 2048, &rate);
        EXPECT_EQ(rate, row.rate);
        // Every frame gives 2304 values, including mono frames, because the decoder writes each
        // sample to both sides.
        EXPECT_EQ(ours.size(), packets.size() * 2304);
        const auto reference = reference_decode("mp2float", packets);
        expect_close(ours, reference, row.name);
        EXPECT_GE(compare_pcm(ours, reference).snr_db, 85.0) << row.name;
    }
}

TEST(MpaOracle, PaddedFramesAt44100AreGatheredWhole)
{
    const auto pcm = test_signal(44100, 2, 10);
    const Packets packets = encode_audio("mp2", 44100, 2, 256000, pcm);
    std::set<size_t> sizes;
    for (const auto& p : packets)
        sizes.insert(p.size());
    // At 44.1 kHz a frame averages 835.9 bytes, so padding makes both lengths appear. A 1000-byte
    // chunk makes frames straddle calls.
    EXPECT_EQ(sizes, (std::set<size_t>{835, 836}));  // 144000 * 256 / 44100 = 835.9
    expect_close(decode_ours(concatenate(packets), 1000), reference_decode("mp2float", packets),
                 "padded");
}

TEST(MpaOracle, JointStereoKeepsEachChannelsIntensityScale)
{
    // A 12 kHz tone (sub-band 16, at or above every bound) five times louder
    // on the left: the shared samples must come out with each side's scale.
    const int rate = 48000, count = rate;
    std::vector<int16_t> pcm(2 * count);
    for (int i = 0; i < count; ++i) {
        const double s = std::sin(2 * M_PI * 12000.0 * i / rate + 0.3);
        pcm[2 * i] = static_cast<int16_t>(std::lrint(0.5 * 32767 * s));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lrint(0.1 * 32767 * s));
    }
    const Packets packets = encode_audio("libtwolame", rate, 2, 128000, pcm, {{"mode", "joint_stereo"}});
    ASSERT_FALSE(packets.empty());
    const auto ours = decode_ours(concatenate(packets));
    expect_close(ours, reference_decode("mp2float", packets), "joint");
    double left = 0, right = 0;
    // Starts after the first 4608 values, which is two frames, and sums each side's power. The RMS
    // ratio should be near 5 because the left side was written at 0.5 and the right at 0.1.
    for (size_t i = 4608; i + 1 < ours.size(); i += 2) {
        left += static_cast<double>(ours[i]) * ours[i];
        right += static_cast<double>(ours[i + 1]) * ours[i + 1];
    }
    EXPECT_NEAR(std::sqrt(left / right), 5.0, 1.0);
}

TEST(MpaOracle, CrcMismatchDropsTheFrameAndDecodingGoesOn)
{
    const auto pcm = test_signal(48000, 2, 5);
    Packets packets = encode_audio("libtwolame", 48000, 2, 192000, pcm,
                                   {{"mode", "stereo"}, {"error_protection", "1"}});
    ASSERT_GT(packets.size(), 6u);
    // A clear protection bit in header byte 1 means a CRC word follows the header.
    ASSERT_EQ(packets[0][1] & 1, 0) << "frames carry no CRC";
    EXPECT_EQ(decode_ours(concatenate(packets)).size(), packets.size() * 2304);
    // One flipped allocation bit in frame 3: that frame is refused whole.
    Packets damaged = packets;
    // The header takes bytes 0 to 3 and the CRC takes bytes 4 and 5, so byte 7 lies within the
    // audio data bits.
    damaged[3][7] ^= 0x10;
    const auto ours = decode_ours(concatenate(damaged));
    // Exactly one frame's 2304 values are missing, so decoding resumes with the frame after the
    // damaged one.
    EXPECT_EQ(ours.size(), (packets.size() - 1) * 2304);
    // The frames before it are untouched.
    const auto reference = reference_decode("mp2float", packets);
    // Only the first three frames are compared, because after the dropped frame the output is one
    // frame behind the reference.
    const std::vector<int16_t> head(ours.begin(), ours.begin() + 3 * 2304);
    expect_close(head, std::vector<int16_t>(reference.begin(), reference.begin() + 3 * 2304), "crc");
}

TEST(MpaOracle, LayerIIIFramesAreDroppedAndLayerIIGoesOn)
{
    const auto pcm = test_signal(48000, 2, 5);
    const Packets mp3 = encode_audio("libmp3lame", 48000, 2, 128000, pcm);
    const Packets mp2 = encode_audio("mp2", 48000, 2, 192000, pcm);
    ASSERT_FALSE(mp3.empty());
    ASSERT_FALSE(mp2.empty());
    auto bytes = concatenate(mp3);
    const auto tail = concatenate(mp2);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    // The result must equal the Layer II reference alone, so the Layer III frames add no output.
    expect_close(decode_ours(bytes), reference_decode("mp2float", mp2), "mp3 then mp2");
}

struct GeneratorRow {
    const char* name;
    FrameSpec spec;
};

// The helper leaves mode_extension at 0, and the loop below sets it for joint stereo.
FrameSpec spec(int layer, int half_rate, int sample_index, int bit_rate_index, int mode, bool crc)
{
    FrameSpec s;
    s.layer = layer;
    s.half_rate = half_rate;
    s.sample_index = sample_index;
    s.bit_rate_index = bit_rate_index;
    s.mode = mode;
    s.crc = crc;
    return s;
}

const GeneratorRow kGeneratorRows[] = {
    GeneratorRow{"L1_48k_stereo", spec(1, 0, 1, 14, 0, false)},
    GeneratorRow{"L1_44k_joint", spec(1, 0, 0, 12, 1, false)},
    GeneratorRow{"L1_32k_dual_crc", spec(1, 0, 2, 10, 2, true)},
    GeneratorRow{"L1_48k_mono", spec(1, 0, 1, 8, 3, false)},
    GeneratorRow{"L1_lsf_24k_joint_crc", spec(1, 1, 1, 14, 1, true)},
    GeneratorRow{"L1_lsf_16k_mono", spec(1, 1, 2, 6, 3, false)},
    GeneratorRow{"L2_B2a_48k_joint", spec(2, 0, 1, 14, 1, false)},
    GeneratorRow{"L2_B2b_44k_stereo_crc", spec(2, 0, 0, 14, 0, true)},
    GeneratorRow{"L2_B2c_48k_stereo", spec(2, 0, 1, 4, 0, false)},
    GeneratorRow{"L2_B2c_44k_mono", spec(2, 0, 0, 1, 3, false)},
    GeneratorRow{"L2_B2d_32k_joint_crc", spec(2, 0, 2, 6, 1, true)},
    GeneratorRow{"L2_B2a_32k_mono", spec(2, 0, 2, 5, 3, false)},
    GeneratorRow{"L2_B2b_32k_dual", spec(2, 0, 2, 13, 2, false)},
    GeneratorRow{"L2_lsf_24k_joint", spec(2, 1, 1, 14, 1, false)},
    GeneratorRow{"L2_lsf_22k_stereo_crc", spec(2, 1, 0, 12, 0, true)},
    GeneratorRow{"L2_lsf_16k_mono", spec(2, 1, 2, 8, 3, false)}};

TEST(MpaOracle, GeneratedFramesMatchLibavcodec)
{
    for (const GeneratorRow& row : kGeneratorRows) {
        SCOPED_TRACE(row.name);
        // Reseeding with the same value for each row keeps every row reproducible on its own.
        std::mt19937 random(77);
        Packets frames;
        for (int i = 0; i < 8; ++i) {
            FrameSpec spec = row.spec;
            // Eight frames cycle the extension through 0, 1, 2 and 3, so each bound is used twice.
            if (spec.mode == 1)
                spec.mode_extension = i % 4;  // every joint-stereo bound
            frames.push_back(generate_frame(spec, random));
            ASSERT_FALSE(frames.back().empty());
        }
        // Uses a 613-byte chunk rather than the default 2048, so frames are gathered across calls
        // of a different size.
        const auto ours = decode_ours(concatenate(frames), 613);
        const auto reference = reference_decode(row.spec.layer == 1 ? "mp1float" : "mp2float", frames);
        EXPECT_EQ(ours.size(), frames.size() * (row.spec.layer == 1 ? 768u : 2304u));
        expect_close(ours, reference, row.name);
    }
}

}  // namespace
