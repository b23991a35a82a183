// The AC-3 decoder as a byte consumer: frames split anywhere across calls,
// the audio-delay report, the output area's size, false sync words and a
// table of corrupted frames.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/audio/ac3.h"
#include "engine/audio/ac3_internal.h"
#include "tests/engine/audio/ac3/ac3_oracle.h"

namespace {

std::vector<int16_t> decode_pieces(const std::vector<uint8_t>& stream,
                                   const std::vector<size_t>& cuts)
{
    ac3_init();
    std::vector<int16_t> pcm;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t to : ends) {
        const int32_t bytes = ac3_decode_buffer(stream.data() + from,
                                                static_cast<int32_t>(to - from), nullptr);
        const int16_t* out = reinterpret_cast<const int16_t*>(ac3_output_area());
        pcm.insert(pcm.end(), out, out + bytes / 2);
        from = to;
    }
    return pcm;
}

std::vector<Ac3Frame> encode(const char* layout, int rate, int bit_rate, double seconds)
{
    Ac3EncodeRequest request{layout, rate, bit_rate, {}};
    request.seconds = seconds;
    return ac3_encode(request);
}

struct SplitCase {
    const char* name;
    const char* layout;
    int rate, bit_rate;
};

TEST(Ac3Stream, FrameSplitAnywhereGivesTheSamePcm)
{
    // 1792-byte frames at 448 kbit/s, and the largest frame (1920 words).
    const SplitCase cases[] = {{"448k", "5.1", 48000, 448000}, {"largest", "5.1", 32000, 640000}};
    for (const SplitCase& c : cases) {
        std::vector<Ac3Frame> frames = encode(c.layout, c.rate, c.bit_rate, 0.1);
        frames.resize(2);
        const std::vector<uint8_t> stream = ac3_join(frames);
        const std::vector<int16_t> whole = decode_pieces(stream, {});
        ASSERT_EQ(whole.size(), 2u * 3072) << c.name;
        const size_t first = frames[0].size();
        for (size_t cut = first; cut < stream.size(); ++cut)
            ASSERT_EQ(decode_pieces(stream, {cut}), whole) << c.name << " cut " << cut;
        for (size_t cut = first; cut < stream.size(); cut += 41) {
            for (size_t gap : {1, 2, 3, 700}) {
                if (cut + gap < stream.size()) {
                    ASSERT_EQ(decode_pieces(stream, {cut, cut + gap}), whole)
                        << c.name << " cuts " << cut << "+" << gap;
                }
            }
        }
    }
}

std::vector<std::pair<int32_t, int32_t>> g_reports;
void record_report(int32_t rate, int32_t samples)
{
    g_reports.emplace_back(rate, samples);
}

class Ac3DelayReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = ac3_set_audio_delay_hook(record_report);
        g_reports.clear();
        ac3_init();
    }
    void TearDown() override { ac3_set_audio_delay_hook(previous_); }
    int32_t call(const uint8_t* data, size_t length)
    {
        int32_t flag = 1;
        return ac3_decode_buffer(data, static_cast<int32_t>(length), &flag);
    }
    Ac3AudioDelayHook previous_ = nullptr;
};

TEST_F(Ac3DelayReport, ReportsSamplesBeforeTheFirstFrameOfEachCall)
{
    std::vector<Ac3Frame> frames = encode("stereo", 48000, 192000, 0.2);
    const std::vector<uint8_t> s = ac3_join(frames);
    const size_t f = frames[0].size();
    // Call 1 begins with a sync word and completes frame 0: report 0.
    EXPECT_EQ(call(s.data(), f + f / 2), 6144);
    // Call 2 completes frame 1 first; the report comes at frame 2's sync.
    EXPECT_EQ(call(s.data() + f + f / 2, f + f / 2), 12288);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{48000, 0}, {48000, 1536}};
    EXPECT_EQ(g_reports, expected);
}

TEST_F(Ac3DelayReport, ContinuedFrameThatFailsItsCrcCountsNothing)
{
    std::vector<Ac3Frame> frames = encode("stereo", 48000, 192000, 0.2);
    frames[1][frames[1].size() / 2] ^= 0x10;
    const std::vector<uint8_t> s = ac3_join(frames);
    const size_t f = frames[0].size();
    EXPECT_EQ(call(s.data(), f + f / 2), 6144);
    EXPECT_EQ(call(s.data() + f + f / 2, f + f / 2), 6144);
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1], std::make_pair(48000, 0));
}

TEST_F(Ac3DelayReport, ReportsTheStreamsOwnRate)
{
    std::vector<Ac3Frame> frames = encode("stereo", 44100, 192000, 0.1);
    EXPECT_EQ(call(frames[0].data(), frames[0].size()), 6144);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], std::make_pair(44100, 0));
    EXPECT_EQ(ac3_output_rate(), 44100);
    // No flag, no report.
    ac3_decode_buffer(frames[1].data(), static_cast<int32_t>(frames[1].size()), nullptr);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST(Ac3Stream, OutputAreaHoldsEveryFrameOfALargePayload)
{
    // 128-byte frames: one 2048-byte pack completes 16, a 64 KiB payload 512.
    std::vector<Ac3Frame> frames = encode("stereo", 48000, 32000, 18.0);
    ASSERT_EQ(frames[0].size(), 128u);
    const std::vector<uint8_t> s = ac3_join(frames);
    ac3_init();
    EXPECT_EQ(ac3_decode_buffer(s.data(), 2048, nullptr), 16 * 6144);
    ASSERT_GE(s.size(), 2048u + 65536u);
    EXPECT_EQ(ac3_decode_buffer(s.data() + 2048, 65536, nullptr), 512 * 6144);
}

TEST(Ac3Stream, FrameHiddenBehindAFalseSyncWordIsFound)
{
    std::vector<Ac3Frame> frames = encode("stereo", 48000, 192000, 0.2);
    const std::vector<int16_t> reference = decode_pieces(ac3_join(frames), {});
    // A false sync word announcing a 1920-word frame right before the real
    // stream: its CRC fails, and the real frames inside its span must be
    // found on the second look.
    std::vector<uint8_t> s = {0x0B, 0x77, 0x12, 0x34, 0x25};
    const std::vector<uint8_t> real = ac3_join(frames);
    s.insert(s.end(), real.begin(), real.end());
    for (size_t piece : {size_t(1), size_t(100), s.size()}) {
        std::vector<size_t> cuts;
        for (size_t at = piece; at < s.size(); at += piece)
            cuts.push_back(at);
        EXPECT_EQ(decode_pieces(s, cuts), reference) << "pieces of " << piece;
    }
}

// Corrupted frames: each row edits frame 2 of a mono or stereo stream and
// fixes its CRCs. None may crash or upset the sanitizers; the frame yields
// silence or nothing, and frame 4 decodes exactly as in the clean stream.
struct Mutation {
    const char* name;
    const char* layout;
    int bit_rate;
    // Edits the frame; `blocks` are our parser's block positions in it.
    std::function<void(Ac3Frame&, const std::vector<Ac3BlockBits>&)> edit;
    bool fix_crc = true;
};

// Mono, libavcodec's layout of block 0: blksw, dithflag, dynrnge (0),
// cplstre (1), cplinu (0), chexpstr (2), chbwcod (6), absexp (4), groups.
constexpr uint32_t kMonoChbwcod = 7, kMonoAbsexp = 13, kMonoGroups = 17;

const Mutation kMutations[] = {
    {"fscod3", "stereo", 192000, [](Ac3Frame& f, auto&) { f[4] |= 0xC0; }, false},
    {"frmsizecod38", "stereo", 192000, [](Ac3Frame& f, auto&) { f[4] = (f[4] & 0xC0) | 38; }, false},
    {"frmsizecod63", "stereo", 192000, [](Ac3Frame& f, auto&) { f[4] = (f[4] & 0xC0) | 63; }, false},
    {"chbwcod61", "mono", 96000,
     [](Ac3Frame& f, auto& b) { ac3_set_frame_bits(f, b[0].start + kMonoChbwcod, 6, 61); }},
    {"chbwcod63", "mono", 96000,
     [](Ac3Frame& f, auto& b) { ac3_set_frame_bits(f, b[0].start + kMonoChbwcod, 6, 63); }},
    {"exponent_group_125", "mono", 96000,
     [](Ac3Frame& f, auto& b) { ac3_set_frame_bits(f, b[0].start + kMonoGroups, 7, 125); }},
    {"exponent_group_127", "mono", 96000,
     [](Ac3Frame& f, auto& b) { ac3_set_frame_bits(f, b[0].start + kMonoGroups + 7, 7, 127); }},
    {"exponents_below_0", "mono", 96000,
     [](Ac3Frame& f, auto& b) {
         ac3_set_frame_bits(f, b[0].start + kMonoAbsexp, 4, 0);
         ac3_set_frame_bits(f, b[0].start + kMonoGroups, 7, 0);   // -2, -2, -2
     }},
    {"exponents_above_24", "mono", 96000,
     [](Ac3Frame& f, auto& b) {
         ac3_set_frame_bits(f, b[0].start + kMonoAbsexp, 4, 15);
         for (int g = 0; g < 3; ++g)   // +2, +2, +2 each
             ac3_set_frame_bits(f, b[0].start + kMonoGroups + 7 * g, 7, 124);
     }},
    {"coupling_begin_after_end", "stereo", 96000,
     [](Ac3Frame& f, auto& b) {
         // Stereo with coupling: blksw x2, dithflag x2, dynrnge, cplstre,
         // cplinu, chincpl x2, phsflginu, cplbegf, cplendf.
         const uint32_t at = b[0].start;
         ASSERT_EQ(ac3_frame_bits(f, at + 5, 2), 3u) << "block 0 must start coupling";
         ac3_set_frame_bits(f, at + 10, 8, 0xF0);
     }},
    {"delta_bands_past_49", "mono", 96000,
     [](Ac3Frame& f, auto& b) {
         // Room first, then deltbaie 1, deltbae 1, 8 segments of offset 31.
         ac3_grow_frame(f, 30);
         const uint32_t at = b[0].deltbaie;
         ac3_set_frame_bits(f, at, 1, 1);
         ac3_insert_frame_bits(f, at + 1, 2 + 3, (1u << 3) | 7u);
         for (int seg = 0; seg < 8; ++seg)
             ac3_insert_frame_bits(f, at + 6 + 12 * seg, 12, (31u << 7) | (15u << 3) | 5u);
     }},
    {"skipl_511_at_frame_end", "mono", 96000,
     [](Ac3Frame& f, auto& b) {
         ac3_set_frame_bits(f, b[5].skiple, 1, 1);
         ac3_set_frame_bits(f, b[5].skiple + 1, 9, 511);
     }},
    {"addbsil_63", "mono", 96000,
     [](Ac3Frame& f, auto&) {
         // Mono bsi from bit 40: bsid..acmod 11, lfeon, dialnorm 5, compre,
         // langcode, audprodie, copyrightb, origbs, timecod1e, timecod2e.
         const uint32_t addbsie = 40 + 11 + 1 + 5 + 3 + 4;
         ASSERT_EQ(ac3_frame_bits(f, 40 + 11 + 1 + 5, 3), 0u);
         ac3_set_frame_bits(f, addbsie, 7, (1u << 6) | 63u);
     }},
};

class Ac3Corrupt : public ::testing::TestWithParam<Mutation> {};

void PrintTo(const Mutation& m, std::ostream* os)
{
    *os << m.name;
}

TEST_P(Ac3Corrupt, OnlyTheBadFrameIsLost)
{
    const Mutation& m = GetParam();
    Ac3EncodeRequest request{m.layout, 48000, m.bit_rate, {}};
    request.seconds = 0.2;
    if (std::string(m.name) == "coupling_begin_after_end")
        request.options = {{"channel_coupling", "1"}};
    std::vector<Ac3Frame> frames = ac3_encode(request);
    ASSERT_GE(frames.size(), 6u);
    frames.resize(6);
    // Dither off, so a lost frame does not shift the dither of later ones.
    ac3_rewrite(frames, nullptr);
    const std::vector<int16_t> clean = decode_pieces(ac3_join(frames), {});
    const auto blocks = ac3_block_offsets(frames);
    m.edit(frames[2], blocks[2]);
    if (m.fix_crc)
        ac3_fix_crcs(frames[2]);
    const std::vector<int16_t> pcm = decode_pieces(ac3_join(frames), {});
    const size_t frame_values = 3072;
    ASSERT_TRUE(pcm.size() == 6 * frame_values || pcm.size() == 5 * frame_values) << pcm.size();
    const bool silent_frame = pcm.size() == 6 * frame_values;
    if (silent_frame && m.fix_crc) {
        for (size_t i = 2 * frame_values; i < 3 * frame_values; ++i)
            ASSERT_EQ(pcm[i], 0) << "sample " << i;
    }
    // Frame 4 follows a whole good frame: the same as in the clean stream.
    const size_t shift = silent_frame ? 0 : frame_values;
    EXPECT_TRUE(std::equal(clean.begin() + 4 * frame_values, clean.begin() + 5 * frame_values,
                           pcm.begin() + 4 * frame_values - shift));
}

INSTANTIATE_TEST_SUITE_P(Mutations, Ac3Corrupt, ::testing::ValuesIn(kMutations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(Ac3Stream, DeltaBandsOutsideTheCouplingRangeChangeNothing)
{
    // Delta segments name absolute bands; those below the coupling channel's
    // first band have no mask to adjust. Found by fuzzing: they used to add
    // to mask values never computed.
    Ac3EncodeRequest request{"stereo", 48000, 96000, {{"channel_coupling", "1"}}};
    request.seconds = 0.2;
    std::vector<Ac3Frame> frames = ac3_encode(request);
    frames.resize(4);
    ac3_rewrite(frames, nullptr);
    const std::vector<int16_t> clean = decode_pieces(ac3_join(frames), {});
    const auto blocks = ac3_block_offsets(frames);
    Ac3Frame& f = frames[2];
    ac3_grow_frame(f, 30);
    const uint32_t at = blocks[2][0].deltbaie;
    ASSERT_EQ(ac3_frame_bits(f, at, 1), 0u);
    // deltbaie 1; cpldeltbae 1, deltbae 2 and 2; one coupling segment over
    // bands 0..14 at the largest delta.
    ac3_set_frame_bits(f, at, 1, 1);
    ac3_insert_frame_bits(f, at + 1, 6, (1u << 4) | (2u << 2) | 2u);
    ac3_insert_frame_bits(f, at + 7, 15, (0u << 12) | (0u << 7) | (15u << 3) | 7u);
    ac3_fix_crcs(f);
    EXPECT_EQ(decode_pieces(ac3_join(frames), {}), clean);
}

}  // namespace

namespace {

// Optional fields the encoder never sends, inserted into a mono frame made
// larger for them: the parser must step over each exactly, so the frame
// decodes as before. Mono bsi from bit 40: bsid, bsmod, acmod (11 bits),
// lfeon, dialnorm (5), then the flags below.
struct Insertion {
    const char* name;
    bool in_block;        // offset from audio block 0's start (else from the frame start)
    uint32_t flag;        // the enabling bit, set to 1
    int count;            // bits inserted right after it
    uint32_t value;
};

const Insertion kInsertions[] = {
    {"grown_only", false, 0, 0, 0},
    {"compr", false, 57, 8, 0xA5},
    {"langcod", false, 58, 8, 0x5A},
    {"mixlevel_roomtyp", false, 59, 7, 0x55},
    {"timecod1", false, 62, 14, 0x2AAA},
    {"timecod2", false, 63, 14, 0x1555},
    {"addbsi_3_bytes", false, 64, 6 + 24, (2u << 24) | 0xABCDEFu},
    {"dynrng", true, 2, 8, 0x81},
};

void PrintTo(const Insertion& i, std::ostream* os)
{
    *os << i.name;
}

class Ac3OptionalFields : public ::testing::TestWithParam<Insertion> {};

TEST_P(Ac3OptionalFields, AreSteppedOver)
{
    const Insertion& ins = GetParam();
    Ac3EncodeRequest request{"mono", 48000, 96000, {}};
    request.seconds = 0.2;
    std::vector<Ac3Frame> frames = ac3_encode(request);
    frames.resize(4);
    ac3_rewrite(frames, nullptr);
    const std::vector<int16_t> clean = decode_pieces(ac3_join(frames), {});
    const auto blocks = ac3_block_offsets(frames);
    Ac3Frame& f = frames[2];
    ac3_grow_frame(f, 30);
    if (ins.count > 0) {
        const uint32_t flag = ins.flag + (ins.in_block ? blocks[2][0].start : 0);
        ASSERT_EQ(ac3_frame_bits(f, flag, 1), 0u) << "the encoder set it already";
        ac3_set_frame_bits(f, flag, 1, 1);
        ac3_insert_frame_bits(f, flag + 1, ins.count, ins.value);
    }
    ac3_fix_crcs(f);
    EXPECT_EQ(decode_pieces(ac3_join(frames), {}), clean);
}

INSTANTIATE_TEST_SUITE_P(Fields, Ac3OptionalFields, ::testing::ValuesIn(kInsertions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ac3OptionalFields, SkipFieldIsSteppedOver)
{
    Ac3EncodeRequest request{"mono", 48000, 96000, {}};
    request.seconds = 0.2;
    std::vector<Ac3Frame> frames = ac3_encode(request);
    frames.resize(4);
    ac3_rewrite(frames, nullptr);
    const std::vector<int16_t> clean = decode_pieces(ac3_join(frames), {});
    const auto blocks = ac3_block_offsets(frames);
    Ac3Frame& f = frames[2];
    ac3_grow_frame(f, 30);
    // Block 3: skiple 1, skipl 2, two bytes of skipped data.
    const uint32_t at = blocks[2][3].skiple;
    ASSERT_EQ(ac3_frame_bits(f, at, 1), 0u);
    ac3_set_frame_bits(f, at, 1, 1);
    ac3_insert_frame_bits(f, at + 1, 9 + 16, (2u << 16) | 0xBEEFu);
    ac3_fix_crcs(f);
    EXPECT_EQ(decode_pieces(ac3_join(frames), {}), clean);
}

}  // namespace

namespace {

TEST(Ac3Stream, FalseSyncSpanningCallsHidesManySmallFrames)
{
    // A false sync word announcing the largest frame (1920 words at 32 kHz)
    // in front of 128-byte frames: the second 2048-byte call rejects it and
    // finds about 30 real frames in the gathered bytes, more than that call's
    // own bytes could hold. All must come out, and within the output area.
    std::vector<Ac3Frame> frames = encode("stereo", 48000, 32000, 2.0);
    const std::vector<uint8_t> real = ac3_join(frames);
    const std::vector<int16_t> reference = decode_pieces(real, {});
    std::vector<uint8_t> s = {0x0B, 0x77, 0x00, 0x00, 0xA5};
    s.insert(s.end(), real.begin(), real.end());
    std::vector<size_t> cuts;
    for (size_t at = 2048; at < s.size(); at += 2048)
        cuts.push_back(at);
    EXPECT_EQ(decode_pieces(s, cuts), reference);
}

}  // namespace

namespace {

// The frame CRC, four bytes at a time, against the polynomial division bit
// by bit, at every length and alignment of random data.
TEST(Ac3Crc, AgreesWithTheBitwiseDivision)
{
    uint8_t data[96];
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    for (int32_t start = 0; start < 4; ++start) {
        for (int32_t count = 0; count + start <= 96; ++count)
            ASSERT_EQ(ac3_crc16(data + start, count), ac3_reference_crc16(data + start, count))
                << "start " << start << " count " << count;
    }
    // A message followed by its CRC divides to zero, as a whole frame does.
    uint8_t framed[66];
    std::memcpy(framed, data, 64);
    const uint16_t crc = ac3_reference_crc16(framed, 64);
    framed[64] = static_cast<uint8_t>(crc >> 8);
    framed[65] = static_cast<uint8_t>(crc);
    EXPECT_EQ(ac3_crc16(framed, 66), 0);
}

}  // namespace
