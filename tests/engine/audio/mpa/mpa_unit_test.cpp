// Header, hunt, gathering and the decoder's edge cases.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/mpa.h"
#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_window_table.h"
#include "tests/engine/audio/mpa/mpa_frame_gen.h"
#include "tests/engine/audio/mpa/mpa_oracle.h"

namespace {

struct HeaderRow {
    uint8_t b[4];
    bool valid;
};

TEST(MpaHeader, ValidityTest)
{
    const HeaderRow rows[] = {
        {{0xFF, 0xFD, 0x84, 0x00}, true},   // Layer II, 48 kHz, 192k
        {{0xFF, 0xF5, 0x84, 0x00}, true},   // half rate (ID 0)
        {{0xFF, 0xFF, 0x04, 0x00}, true},   // Layer I, free format passes the test
        {{0xFE, 0xFD, 0x84, 0x00}, false},  // no sync byte
        {{0xFF, 0xED, 0x84, 0x00}, false},  // 11-bit sync only
        {{0xFF, 0xF9, 0x84, 0x00}, false},  // layer 00 reserved
        {{0xFF, 0xFD, 0xF4, 0x00}, false},  // bit-rate index 15
        {{0xFF, 0xFD, 0x8C, 0x00}, false},  // sampling index 3
    };
    for (const auto& row : rows)
        EXPECT_EQ(mpa_header_valid(row.b), row.valid)
            << std::hex << int(row.b[0]) << " " << int(row.b[1]) << " " << int(row.b[2]);
}

TEST(MpaHeader, HuntSteps)
{
    struct Row {
        uint8_t b[4];
        int step;
    } const rows[] = {
        {{0x00, 0xFF, 0xF3, 0x00}, 1}, {{0x00, 0xFF, 0x13, 0x00}, 4},
        {{0x00, 0x12, 0xFF, 0xF0}, 2}, {{0x00, 0x12, 0xFF, 0x70}, 4},
        {{0x00, 0x12, 0x13, 0xFF}, 3}, {{0x12, 0x34, 0x56, 0x78}, 4},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mpa_hunt_step(row.b), row.step);
}

TEST(MpaHeader, FrameLengths)
{
    struct Row {
        uint8_t b[4];
        int layer, rate, bit_rate, body, payload;
    } const rows[] = {
        {{0xFF, 0xFF, 0xE4, 0xC0}, 1, 48000, 448, 444, 444},           // 4 * (12000 * 448 / 48000)
        {{0xFF, 0xFF, 0x12, 0xC0}, 1, 44100, 32, 32, 32},              // 4 * 8 + 4 padding - 4
        {{0xFF, 0xFD, 0x82, 0x00}, 2, 44100, 128, 414, 414},           // 417 + 1 padding - 4
        {{0xFF, 0xFC, 0x84, 0x00}, 2, 48000, 128, 380, 378},           // CRC
        {{0xFF, 0xF5, 0x84, 0x00}, 2, 24000, 64, 380, 380},            // 144000 * 64 / 24000
        {{0xFF, 0xF3, 0x80, 0x00}, 3, 22050, 64, 204, 187},            // 72000 * 64 / 22050 - 4 - 17
        {{0xFF, 0xFB, 0x94, 0xC0}, 3, 48000, 128, 380, 363},           // mono side info 17
    };
    for (const auto& row : rows) {
        _MPA_HEADER h;
        ASSERT_TRUE(mpa_parse_header(row.b, &h));
        EXPECT_EQ(h.layer, row.layer);
        EXPECT_EQ(h.sample_rate, row.rate);
        EXPECT_EQ(h.bit_rate, row.bit_rate);
        EXPECT_EQ(h.body_length, row.body) << row.layer << " " << row.rate;
        EXPECT_EQ(h.payload_length, row.payload) << row.layer << " " << row.rate;
    }
    const uint8_t free_format[4] = {0xFF, 0xFD, 0x04, 0x00};
    _MPA_HEADER h;
    EXPECT_FALSE(mpa_parse_header(free_format, &h));
}

TEST(MpaBits, ReadsMostSignificantFirstAndZeroPastTheEnd)
{
    const uint8_t payload[] = {0xA5, 0x3C, 0xF0};
    _MPA_BITS bits;
    mpa_bits_load_frame(&bits, payload, sizeof payload);
    EXPECT_EQ(mpa_get_bits(&bits, 0), 0u);
    EXPECT_EQ(mpa_get_bits(&bits, 3), 0x5u);     // 101
    EXPECT_EQ(mpa_get_bits(&bits, 16), 0x29E7u); // 0 0101 0011 1100 111
    EXPECT_EQ(mpa_get_bits(&bits, 5), 0x10u);    // 1 0000
    EXPECT_EQ(mpa_get_bits(&bits, 1), 0u);       // nothing left
    mpa_bits_load_frame(&bits, payload, sizeof payload);
    mpa_get_bits(&bits, 12);
    EXPECT_EQ(mpa_get_bits(&bits, 16), 0u);      // 12 bits remain: fewer than asked
}

TEST(MpaWindow, HasTheStandardsShape)
{
    // Table 3-B.3: D[0] = 0, D[256] = 1.144989014, and D[512 - i] = -D[i]
    // except at multiples of 64, where the two are equal.
    EXPECT_EQ(kMpaWindow[0], 0);
    EXPECT_NEAR(static_cast<double>(kMpaWindow[256]) / kMpaWindowScale, 1.144989014, 1e-9);
    EXPECT_NEAR(static_cast<double>(kMpaWindow[1]) / kMpaWindowScale, -0.000015259, 1e-9);
    for (int i = 1; i < 512; ++i) {
        if (i % 64 == 0)
            EXPECT_EQ(kMpaWindow[512 - i], kMpaWindow[i]) << i;
        else
            EXPECT_EQ(kMpaWindow[512 - i], -kMpaWindow[i]) << i;
    }
}

TEST(MpaDescribe, Texts)
{
    char text[kMpaDescribeTextSize];
    const uint8_t joint48[] = {0x12, 0xFF, 0xFD, 0x84, 0x40, 0x00};
    ASSERT_EQ(mpa_describe_stream(text, joint48, sizeof joint48), 1);
    EXPECT_STREQ(text, "48000Hz Stereo");
    const uint8_t mono24[] = {0xFF, 0xF5, 0x84, 0xC0};
    ASSERT_EQ(mpa_describe_stream(text, mono24, sizeof mono24), 1);
    EXPECT_STREQ(text, "24000Hz Mono");
    const uint8_t cut[] = {0x00, 0xFF, 0xFD, 0x84};  // header not wholly in the data
    EXPECT_EQ(mpa_describe_stream(text, cut, sizeof cut), 0);
    const uint8_t free_format[] = {0xFF, 0xFD, 0x04, 0x00};
    EXPECT_EQ(mpa_describe_stream(text, free_format, sizeof free_format), 0);
    EXPECT_EQ(mpa_describe_stream(text, nullptr, 0), 0);
}

TEST(MpaDescribe, LeavesTheDecoderAlone)
{
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 3));
    const auto bytes = concatenate(packets);
    const auto whole = decode_ours(bytes, 700);
    // The same stream with a description between its pieces.
    mpa_init();
    std::vector<int16_t> out;
    char text[kMpaDescribeTextSize];
    for (size_t at = 0; at < bytes.size(); at += 700) {
        const int n = static_cast<int>(std::min<size_t>(700, bytes.size() - at));
        const int produced = mpa_decode_buffer(bytes.data() + at, n, nullptr, nullptr);
        out.insert(out.end(), mpa_output(), mpa_output() + produced / 2);
        const uint8_t other[] = {0xFF, 0xF5, 0x84, 0xC0};
        EXPECT_EQ(mpa_describe_stream(text, other, sizeof other), 1);
    }
    EXPECT_EQ(out, whole);
}

TEST(MpaDecode, ChunkingDoesNotChangeTheOutput)
{
    const auto packets = encode_audio("mp2", 44100, 2, 256000, test_signal(44100, 2, 3));
    const auto bytes = concatenate(packets);
    const auto reference = decode_ours(bytes, 2048);
    ASSERT_EQ(reference.size(), packets.size() * 2304);
    for (size_t chunk : {1, 3, 4, 5, 417, 100000})
        EXPECT_EQ(decode_ours(bytes, chunk), reference) << "chunk " << chunk;
}

TEST(MpaDecode, MonoIsWrittenToBothSides)
{
    const auto packets = encode_audio("mp2", 48000, 1, 96000, test_signal(48000, 1, 3));
    const auto out = decode_ours(concatenate(packets));
    ASSERT_EQ(out.size(), packets.size() * 2304);
    bool any = false;
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], out[i + 1]) << i;
        any = any || out[i] != 0;
    }
    EXPECT_TRUE(any);
}

TEST(MpaDecode, JunkBetweenFramesIsSkipped)
{
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 3));
    const auto clean = decode_ours(concatenate(packets));
    // Junk that holds sync-like bytes but no header of the locked stream:
    // a 44.1 kHz header, a free-format one, an invalid layer, runs of 0xFF.
    const std::vector<uint8_t> junk = {0x00, 0xFF, 0xFF, 0xFF, 0xF1, 0xFF, 0xFD, 0x90, 0x00,
                                       0xFF, 0xFD, 0x04, 0x00, 0xFF, 0xF9, 0x80, 0x12, 0xFF};
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < packets.size(); ++i) {
        bytes.insert(bytes.end(), packets[i].begin(), packets[i].end());
        if (i > 0)  // once locked
            bytes.insert(bytes.end(), junk.begin(), junk.end());
    }
    EXPECT_EQ(decode_ours(bytes, 333), clean);
}

TEST(MpaDecode, FalseSyncWithCrcIsRefusedAndTheHuntResumes)
{
    // Junk before the first frame holding a CRC-protected header whose CRC
    // cannot match; the hunt must resume right after its sync and find the
    // real frame starting inside the false frame's span.
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 3));
    const auto clean = decode_ours(concatenate(packets));
    std::vector<uint8_t> bytes = {0xFF, 0xFC, 0xA4, 0x00, 0x12, 0x34, 0x00, 0x00};
    const auto tail = concatenate(packets);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(decode_ours(bytes), clean);
}

TEST(MpaDecode, FirstFrameReportsSamplesBeforeIt)
{
    static std::vector<std::pair<int, int>> reports;
    reports.clear();
    const auto previous = mpa_set_audio_delay_hook([](int rate, int samples) {
        reports.emplace_back(rate, samples);
    });
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 2));
    ASSERT_GE(packets.size(), 3u);
    const size_t size = packets[0].size();
    const auto bytes = concatenate(packets);
    mpa_init();
    int rate = -1;
    int flag = 1;
    // Frame 0 and half of frame 1: frame 0 starts in this call, at 0 samples.
    EXPECT_EQ(mpa_decode_buffer(bytes.data(), static_cast<int>(size + size / 2), &rate, &flag), 4608);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(rate, 48000);
    // The rest of frame 1 and all of frame 2: frame 2 is the first to start
    // here, after the 1152 samples of frame 1.
    flag = 1;
    EXPECT_EQ(mpa_decode_buffer(bytes.data() + size + size / 2, static_cast<int>(size + size / 2),
                                &rate, &flag), 9216);
    EXPECT_EQ(flag, 0);
    mpa_set_audio_delay_hook(previous);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{48000, 0}, {48000, 1152}}));
}

TEST(MpaDecode, RateIsZeroUntilAHeaderIsParsed)
{
    mpa_init();
    int rate = -1;
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(mpa_decode_buffer(junk, sizeof junk, &rate, nullptr), 0);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(mpa_decode_buffer(nullptr, 0, &rate, nullptr), 0);
}

TEST(MpaDecode, OutputIsSizedFromThePayload)
{
    // 8 kbit/s half-rate frames of 72 bytes: far more than 65536 values'
    // worth of frames in one call.
    std::mt19937 random(5);
    FrameSpec s;
    s.layer = 2;
    s.half_rate = 1;
    s.sample_index = 2;
    s.bit_rate_index = 1;
    s.mode = 3;
    Packets frames;
    for (int i = 0; i < 60; ++i)
        frames.push_back(generate_frame(s, random));
    ASSERT_EQ(frames[0].size(), 72u);
    const auto bytes = concatenate(frames);
    mpa_init();
    EXPECT_EQ(mpa_decode_buffer(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr),
              60 * 4608);
    const std::vector<int16_t> ours(mpa_output(), mpa_output() + 60 * 2304);
    const PcmComparison c = compare_pcm(ours, reference_decode("mp2float", frames));
    EXPECT_LE(c.max_diff, 2);
}

using Fields = std::vector<std::pair<uint32_t, int>>;  // value, bits

// A frame built by hand: the four header bytes, then `fields` written most
// significant bit first, zero bits to the header's frame length.
std::vector<uint8_t> hand_frame(const uint8_t (&head)[4], const Fields& fields)
{
    _MPA_HEADER h;
    EXPECT_TRUE(mpa_parse_header(head, &h));
    std::vector<uint8_t> frame(static_cast<size_t>(h.body_length) + 4, 0);
    std::memcpy(frame.data(), head, 4);
    int bit = 32;
    for (const auto& [value, bits] : fields)
        for (int i = bits - 1; i >= 0; --i, ++bit)
            if ((value >> i) & 1)
                frame[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    return frame;
}

// A 48 kHz Layer II frame of the given bit-rate index and mode.
std::vector<uint8_t> layer2_frame(int bit_rate_index, int mode, const Fields& fields)
{
    const uint8_t head[4] = {0xFF, 0xFD, static_cast<uint8_t>((bit_rate_index << 4) | 0x04),
                             static_cast<uint8_t>(mode << 6)};
    return hand_frame(head, fields);
}

TEST(MpaDecode, InvalidGroupedCodewordsDecodeToSilence)
{
    // Mono 64 kbit/s (table 3-B.2a): sub-band 0 has allocation code 1, the
    // 3-level class, whose 5-bit codewords 27..31 are invalid.
    for (uint32_t code : {27u, 31u}) {
        Fields fields = {{1, 4}};
        for (int sb = 1; sb < 27; ++sb)
            fields.push_back({0, sb < 11 ? 4 : sb < 23 ? 3 : 2});
        fields.push_back({2, 2});   // scfsi: one factor
        fields.push_back({10, 6});  // scale factor
        for (int granule = 0; granule < 12; ++granule)
            fields.push_back({code, 5});
        const auto frame = layer2_frame(4, 3, fields);
        mpa_init();
        ASSERT_EQ(mpa_decode_buffer(frame.data(), static_cast<int>(frame.size()), nullptr, nullptr), 4608);
        for (int i = 0; i < 2304; ++i)
            ASSERT_EQ(mpa_output()[i], 0) << "code " << code << " at " << i;
    }
}

TEST(MpaDecode, CombinationWithoutTableGivesTheDecayingFilterOutput)
{
    // A loud frame, then stereo 56 kbit/s frames, which no table serves:
    // each still gives 1152 samples, and the filter's memory (16 blocks)
    // empties within the first one.
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 1));
    auto bytes = concatenate(packets);
    const auto silent = layer2_frame(3, 0, {});
    for (int i = 0; i < 2; ++i)
        bytes.insert(bytes.end(), silent.begin(), silent.end());
    const auto out = decode_ours(bytes);
    ASSERT_EQ(out.size(), (packets.size() + 2) * 2304);
    const size_t start = packets.size() * 2304;
    bool decaying = false;
    for (size_t i = start; i < start + 16 * 64; ++i)
        decaying = decaying || out[i] != 0;
    EXPECT_TRUE(decaying);
    for (size_t i = start + 16 * 64; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(MpaDecode, FreeFormatIsNoHeader)
{
    const auto packets = encode_audio("mp2", 48000, 2, 192000, test_signal(48000, 2, 1));
    const auto clean = decode_ours(concatenate(packets));
    std::vector<uint8_t> bytes = {0xFF, 0xFD, 0x04, 0x00, 0x55, 0x55};
    const auto tail = concatenate(packets);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(decode_ours(bytes), clean);
}

TEST(MpaDecode, LayerIRequantisesByItsOddLevels)
{
    // Mono Layer I, sub-band 0 with allocation 2 (3-bit samples, 7 levels):
    // code 0 is -3 x 2/7 and code 6 is +3 x 2/7 of the scale, so the two
    // frames' outputs are exact negatives; code 3 is silence.
    auto layer1 = [](uint32_t code) {
        Fields fields = {{2, 4}};
        for (int sb = 1; sb < 32; ++sb)
            fields.push_back({0, 4});
        fields.push_back({20, 6});
        for (int s = 0; s < 12; ++s)
            fields.push_back({code, 3});
        const uint8_t head[4] = {0xFF, 0xFF, 0xE4, 0xC0};  // Layer I, 48 kHz, 448k, mono
        const auto frame = hand_frame(head, fields);
        mpa_init();
        EXPECT_EQ(mpa_decode_buffer(frame.data(), 448, nullptr, nullptr), 1536);
        return std::make_pair(std::vector<int16_t>(mpa_output(), mpa_output() + 768),
                              reference_decode("mp1float", {frame}));
    };
    const auto [low, low_reference] = layer1(0);
    const auto [high, high_reference] = layer1(6);
    const auto [zero, zero_reference] = layer1(3);
    bool any = false;
    for (size_t i = 0; i < 768; ++i) {
        EXPECT_EQ(low[i], -high[i]) << i;
        EXPECT_EQ(zero[i], 0) << i;
        any = any || high[i] != 0;
    }
    EXPECT_TRUE(any);
    EXPECT_LE(compare_pcm(low, low_reference).max_diff, 1);
    EXPECT_LE(compare_pcm(high, high_reference).max_diff, 1);
}

}  // namespace
