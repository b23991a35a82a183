// Coefficient decoding: every code of Tables B.12 to B.15 written by the
// test-side writer and read back (run, level and code length), the escapes
// at their boundaries, dequantisation edge cases and the fault paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/video/mpeg2_coeff.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"
#include "engine/video/mpeg2_vlc_tables.h"
#include "tests/engine/video/support/es_reader.h"
#include "tests/engine/video/support/mpeg2_writer.h"

namespace {

// Decoder state for a block test: flat matrices, chosen scale and formats.
void set_state(bool mpeg2, int quantiser_scale, bool intra_vlc_format = false, bool alternate_scan = false,
               int intra_dc_precision = 0, int matrix_value = 16)
{
    g_mpeg2.mpeg2 = mpeg2;
    g_mpeg2.chroma_format = 1;
    g_mpeg2.quantiser_scale = quantiser_scale;
    g_mpeg2.intra_vlc_format = intra_vlc_format;
    g_mpeg2.alternate_scan = alternate_scan;
    g_mpeg2.intra_dc_precision = intra_dc_precision;
    for (int i = 0; i < 64; ++i) {
        g_mpeg2.intra_quantiser_matrix[i] = matrix_value;
        g_mpeg2.non_intra_quantiser_matrix[i] = matrix_value;
        g_mpeg2.chroma_intra_quantiser_matrix[i] = matrix_value;
        g_mpeg2.chroma_non_intra_quantiser_matrix[i] = matrix_value;
    }
    for (auto& block : g_mpeg2.block)
        for (int16_t& v : block)
            v = 0;
    mpeg2_build_dct_vlc_table();
}

Mpeg2StreamWriter writer_for(bool mpeg2, bool intra_vlc_format)
{
    Mpeg2StreamWriter w;
    w.sequence.mpeg2 = mpeg2;
    w.picture.intra_vlc_format = intra_vlc_format;
    return w;
}

// Ends a written block so that a decoder reading too far meets ones, not
// a harmless zero run.
std::vector<uint8_t> finish(Mpeg2StreamWriter& w, int64_t* end)
{
    *end = int64_t(w.bits().bit_count());
    w.bits().put(0xFFFFFFFF, 32);
    w.bits().put(0xFFFFFFFF, 32);
    return w.bytes();
}

int nonzero_count(const int16_t* block)
{
    int n = 0;
    for (int i = 0; i < 64; ++i)
        n += block[i] != 0;
    return n;
}

// Every B.14 entry as a non-first coefficient of a non-intra block (after a
// first coefficient '1s'), both signs: the level comes back through the
// dequantisation ((2|level| + 1) x 16 x 16) >> 5 = 2|level| + 1... with
// quantiser_scale 2: (2|level| + 1) x 2 x 16 >> 5 = 2|level| + 1.
TEST(Mpeg2Coefficients, EveryTableZeroEntryRoundTripsInNonIntraBlocks)
{
    int checked = 0;
    for (const DctCode& code : kDctTableZero) {
        if (code.run >= 64)
            continue;
        for (int sign : {1, -1}) {
            for (bool as_first : {false, true}) {
                set_state(true, 2);
                Mpeg2StreamWriter w = writer_for(true, false);
                const int level = sign * code.level;
                if (!as_first)
                    w.write_dct_coefficient({0, 3, false}, false, true);
                const int64_t start = int64_t(w.bits().bit_count());
                w.write_dct_coefficient({code.run, level, false}, false, as_first);
                const int64_t length = int64_t(w.bits().bit_count()) - start;
                if (!(as_first && code.run == 0 && code.level == 1)) {
                    EXPECT_EQ(length, code.length + 1);
                }
                w.write_end_of_block(false);
                int64_t end = 0;
                const auto bytes = finish(w, &end);
                start_es_reader(bytes);
                mpeg2_non_intra_block(0);
                SCOPED_TRACE(testing::Message() << "run " << int(code.run) << " level " << level
                                                << (as_first ? " first" : ""));
                ASSERT_EQ(g_fault, 0);
                EXPECT_EQ(es_bit_position(), end);
                const int position = kMpeg2Scan[0][(as_first ? 0 : 1) + code.run];
                EXPECT_EQ(g_mpeg2.block[0][position], sign * (2 * code.level + 1));
                EXPECT_EQ(nonzero_count(g_mpeg2.block[0]), as_first ? 1 : 2);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 111 * 4);
}

// Every code of an intra block, for both intra VLC formats: Table B.15's
// own codes, and Table B.14's (all of them under format 0; the long ones,
// which B.15 shares, under format 1). Level comes back as |level| x 1 x 16
// >> 4.
TEST(Mpeg2Coefficients, EveryIntraCodeRoundTrips)
{
    int checked[2] = {0, 0};
    for (int format : {0, 1}) {
        std::vector<DctCode> codes;
        if (format == 1)
            codes.assign(std::begin(kDctTableOne), std::end(kDctTableOne));
        for (const DctCode& c : kDctTableZero)
            if (format == 0 || c.length > 10)
                codes.push_back(c);
        for (const DctCode& code : codes) {
            if (code.run >= 64)
                continue;
            for (int sign : {1, -1}) {
                set_state(true, 1, format == 1, true);
                Mpeg2StreamWriter w = writer_for(true, format == 1);
                const int level = sign * code.level;
                w.write_dc(0, 0);
                // The code itself: under format 1 the writer would pick
                // B.15's shorter code for the B.14 pairs B.15 also has.
                w.bits().put(code.code, code.length);
                w.bits().put(sign < 0, 1);
                w.write_end_of_block(true);
                int64_t end = 0;
                const auto bytes = finish(w, &end);
                start_es_reader(bytes);
                int32_t predictors[3] = {0, 0, 0};
                mpeg2_intra_block(0, predictors);
                SCOPED_TRACE(testing::Message() << "format " << format << " run " << int(code.run)
                                                << " level " << level);
                ASSERT_EQ(g_fault, 0);
                EXPECT_EQ(es_bit_position(), end);
                EXPECT_EQ(g_mpeg2.block[0][kMpeg2Scan[1][1 + code.run]], level);
                EXPECT_EQ(nonzero_count(g_mpeg2.block[0]), 1);
                ++checked[format];
            }
        }
    }
    // Format 0: the 111 pairs of B.14. Format 1: B.15's 41 pairs of up to
    // 10 bits and B.14's 80 codes of 12 to 16 bits.
    EXPECT_EQ(checked[0], 111 * 2);
    EXPECT_EQ(checked[1], (41 + 80) * 2);
}

TEST(Mpeg2Coefficients, EveryDcSizeRoundTrips)
{
    set_state(true, 1);
    for (int component : {0, 1}) {
        for (int size = 0; size <= 11; ++size) {
            const int low = size ? 1 << (size - 1) : 0;
            const int high = size ? (1 << size) - 1 : 0;
            for (int differential : {low, high, -low, -high}) {
                Mpeg2StreamWriter w;
                w.write_dc(component, differential);
                const DcSizeCode& c = component == 0 ? kDcSizeLuma[size] : kDcSizeChroma[size];
                int64_t end = 0;
                EXPECT_EQ(int64_t(w.bits().bit_count()), c.length + size);
                const auto bytes = finish(w, &end);
                start_es_reader(bytes);
                const int32_t got = component == 0 ? mpeg2_dc_luma_diff() : mpeg2_dc_chroma_diff();
                EXPECT_EQ(got, differential) << "component " << component << " size " << size;
                EXPECT_EQ(es_bit_position(), end);
                EXPECT_EQ(g_fault, 0);
            }
        }
    }
}

struct EscapeCase {
    bool mpeg2;
    int run;
    int written_level;   // what the writer puts (MPEG-2: its 12 bits)
    int expected_level;  // 0: fault 1
};

// Escapes at their boundaries, read back through an intra block with
// quantiser_scale 1 and a flat 16 matrix (MPEG-2: value = level; MPEG-1:
// value = 2 x level made odd, within -2048..2047).
TEST(Mpeg2Coefficients, Escapes)
{
    const EscapeCase cases[] = {
        {true, 0, 1, 1},       {true, 62, -1, -1},     {true, 5, 2047, 2047},
        {true, 5, -2047, -2047}, {true, 5, 4095, -1},  {true, 5, 2049, -2047},
        {true, 5, 0, 0},       {true, 5, 2048, 0},     {true, 0, 40, 40},
        {false, 0, 1, 1},      {false, 3, 127, 127},   {false, 3, -127, -127},
        {false, 3, 128, 128},  {false, 3, 200, 200},   {false, 3, 255, 255},
        {false, 3, -128, -128}, {false, 3, -200, -200}, {false, 3, -255, -255},
    };
    for (const EscapeCase& c : cases) {
        set_state(c.mpeg2, 1);
        Mpeg2StreamWriter w = writer_for(c.mpeg2, false);
        w.write_dc(0, 0);
        w.write_dct_coefficient({c.run, c.written_level, true}, true, false);
        w.write_end_of_block(true);
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        int32_t predictors[3] = {0, 0, 0};
        if (c.mpeg2)
            mpeg2_intra_block(0, predictors);
        else
            mpeg2_intra_block_mpeg1(0, predictors);
        SCOPED_TRACE(testing::Message() << (c.mpeg2 ? "MPEG-2" : "MPEG-1") << " level " << c.written_level);
        if (c.expected_level == 0) {
            EXPECT_EQ(g_fault, 1);
            EXPECT_EQ(nonzero_count(g_mpeg2.block[0]), 0);
            continue;
        }
        ASSERT_EQ(g_fault, 0);
        EXPECT_EQ(es_bit_position(), end);
        const int position = kZigzagScan[1 + c.run];
        if (c.mpeg2) {
            EXPECT_EQ(g_mpeg2.block[0][position], c.expected_level);
        } else {
            int v = ((2 * std::abs(c.expected_level)) - 1) | 1;
            v = c.expected_level < 0 ? -v : v;
            EXPECT_EQ(g_mpeg2.block[0][position], v);
        }
    }
}

// The MPEG-1 escape bytes of the stated cases, written by hand.
TEST(Mpeg2Coefficients, Mpeg1EscapeBytes)
{
    struct Case {
        uint32_t bytes;   // level byte(s), 16 bits
        int level;
    } cases[] = {{0x00C8, 200}, {0x8038, -200}};
    for (const Case& c : cases) {
        set_state(false, 1, false, false, 0, 8);
        Mpeg2StreamWriter w = writer_for(false, false);
        w.write_dc(0, 0);
        w.bits().put(1, 6);       // escape
        w.bits().put(0, 6);       // run
        w.bits().put(c.bytes, 16);
        w.write_end_of_block(true);
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        int32_t predictors[3] = {0, 0, 0};
        mpeg2_intra_block_mpeg1(0, predictors);
        ASSERT_EQ(g_fault, 0);
        // value = |level| x 1 x 8 >> 3 = |level|, made odd.
        const int magnitude = (std::abs(c.level) - 1) | 1;
        EXPECT_EQ(g_mpeg2.block[0][1], c.level < 0 ? -magnitude : magnitude);
        EXPECT_EQ(es_bit_position(), end);
    }
}

struct DcCase {
    int precision;
    int differential;
    int16_t coefficient;
};

TEST(Mpeg2Coefficients, IntraDcScalesByPrecision)
{
    const DcCase cases[] = {{0, 5, 40}, {1, 5, 20}, {2, 5, 10}, {3, 5, 5}, {0, -255, -2040}, {3, 2047, 2047}};
    for (const DcCase& c : cases) {
        set_state(true, 1, false, false, c.precision);
        Mpeg2StreamWriter w = writer_for(true, false);
        w.write_dc(0, c.differential);
        w.write_end_of_block(true);
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        int32_t predictors[3] = {0, 0, 0};
        mpeg2_intra_block(0, predictors);
        EXPECT_EQ(g_mpeg2.block[0][0], c.coefficient);
        EXPECT_EQ(predictors[0], c.differential);
        EXPECT_EQ(es_bit_position(), end);
    }
}

// Predictors by block: MPEG-2 blocks 0-3 luma, 4 Cb, 5 Cr with the chroma
// size table; MPEG-1 the same for 4:2:0.
TEST(Mpeg2Coefficients, DcPredictorsFollowTheComponent)
{
    for (bool mpeg2 : {true, false}) {
        set_state(mpeg2, 1);
        Mpeg2StreamWriter w = writer_for(mpeg2, false);
        const int diffs[6] = {3, -7, 100, 1, 9, -20};
        for (int i = 0; i < 6; ++i) {
            w.write_dc(i < 4 ? 0 : 1, diffs[i]);
            w.write_end_of_block(true);
        }
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        int32_t predictors[3] = {10, 20, 30};
        for (int i = 0; i < 6; ++i) {
            if (mpeg2)
                mpeg2_intra_block(i, predictors);
            else
                mpeg2_intra_block_mpeg1(i, predictors);
        }
        ASSERT_EQ(g_fault, 0);
        EXPECT_EQ(predictors[0], 10 + 3 - 7 + 100 + 1);
        EXPECT_EQ(predictors[1], 20 + 9);
        EXPECT_EQ(predictors[2], 30 - 20);
        EXPECT_EQ(g_mpeg2.block[3][0], 8 * (10 + 3 - 7 + 100 + 1));
        EXPECT_EQ(g_mpeg2.block[5][0], 8 * 10);
        EXPECT_EQ(es_bit_position(), end);
    }
}

struct DequantCase {
    const char* what;
    bool mpeg2;
    bool intra;
    int quantiser_scale;
    int matrix_value;
    int level;
    int16_t expected;
};

TEST(Mpeg2Coefficients, Dequantisation)
{
    const DequantCase cases[] = {
        {"MPEG-2 non-intra", true, false, 2, 16, 1, 3},
        {"MPEG-2 non-intra negative", true, false, 2, 16, -1, -3},
        {"MPEG-2 intra", true, true, 8, 20, 3, 30},
        {"MPEG-1 intra made odd", false, true, 1, 16, 1, 1},
        {"MPEG-1 intra odd stays", false, true, 3, 16, 1, 5},
        {"MPEG-1 intra limit", false, true, 31, 255, 40, 2047},
        {"MPEG-1 intra negative limit", false, true, 31, 255, -40, -2048},
        {"MPEG-1 non-intra", false, false, 2, 16, 1, 5},
        {"MPEG-1 non-intra limit", false, false, 31, 255, -40, -2048},
        // No -2048..2047 saturation for MPEG-2; 16-bit saturation only.
        {"MPEG-2 intra beyond 2047", true, true, 112, 16, 40, 4480},
        {"MPEG-2 intra beyond 16 bits", true, true, 112, 255, 2047, 32767},
        {"MPEG-2 non-intra beyond 16 bits", true, false, 112, 255, -2047, -32768},
    };
    for (const DequantCase& c : cases) {
        set_state(c.mpeg2, c.quantiser_scale, false, false, 0, c.matrix_value);
        Mpeg2StreamWriter w = writer_for(c.mpeg2, false);
        if (c.intra)
            w.write_dc(0, 0);
        // Non-intra: a first coefficient of run 0 (not the short '1s' code
        // when the level is larger), intra: position 1.
        w.write_dct_coefficient({0, c.level, std::abs(c.level) > 40}, c.intra, !c.intra);
        w.write_end_of_block(c.intra);
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        int32_t predictors[3] = {0, 0, 0};
        if (c.mpeg2 && c.intra)
            mpeg2_intra_block(0, predictors);
        else if (c.mpeg2)
            mpeg2_non_intra_block(0);
        else if (c.intra)
            mpeg2_intra_block_mpeg1(0, predictors);
        else
            mpeg2_non_intra_block_mpeg1(0);
        ASSERT_EQ(g_fault, 0) << c.what;
        EXPECT_EQ(g_mpeg2.block[0][c.intra ? 1 : 0], c.expected) << c.what;
        EXPECT_EQ(es_bit_position(), end) << c.what;
    }
}

enum class Decoder { Mpeg2Intra, Mpeg2NonIntra, Mpeg1Intra, Mpeg1NonIntra };

void run_decoder(Decoder d)
{
    int32_t predictors[3] = {0, 0, 0};
    switch (d) {
    case Decoder::Mpeg2Intra: mpeg2_intra_block(0, predictors); break;
    case Decoder::Mpeg2NonIntra: mpeg2_non_intra_block(0); break;
    case Decoder::Mpeg1Intra: mpeg2_intra_block_mpeg1(0, predictors); break;
    case Decoder::Mpeg1NonIntra: mpeg2_non_intra_block_mpeg1(0); break;
    }
}

bool is_mpeg2(Decoder d)
{
    return d == Decoder::Mpeg2Intra || d == Decoder::Mpeg2NonIntra;
}

bool is_intra(Decoder d)
{
    return d == Decoder::Mpeg2Intra || d == Decoder::Mpeg1Intra;
}

TEST(Mpeg2Coefficients, RunPastTheLastCoefficientFaultsWithoutWriting)
{
    for (Decoder d : {Decoder::Mpeg2Intra, Decoder::Mpeg2NonIntra, Decoder::Mpeg1Intra,
                      Decoder::Mpeg1NonIntra}) {
        set_state(is_mpeg2(d), 1);
        Mpeg2StreamWriter w = writer_for(is_mpeg2(d), false);
        if (is_intra(d))
            w.write_dc(0, 0);
        w.write_dct_coefficient({30, 1, true}, is_intra(d), !is_intra(d));   // to 30 or 31
        w.write_dct_coefficient({30, 1, true}, is_intra(d), false);          // to 61 or 62
        w.write_dct_coefficient({2, 1, true}, is_intra(d), false);           // to 64 or 65
        w.write_end_of_block(is_intra(d));
        int64_t end = 0;
        const auto bytes = finish(w, &end);
        start_es_reader(bytes);
        run_decoder(d);
        EXPECT_EQ(g_fault, 1);
        EXPECT_EQ(nonzero_count(g_mpeg2.block[0]), 2);
    }
}

TEST(Mpeg2Coefficients, CodesBelowTheTableFault)
{
    for (Decoder d : {Decoder::Mpeg2Intra, Decoder::Mpeg2NonIntra, Decoder::Mpeg1Intra,
                      Decoder::Mpeg1NonIntra}) {
        for (bool intra_vlc_format : {false, true}) {
            set_state(is_mpeg2(d), 1, intra_vlc_format);
            Mpeg2StreamWriter w = writer_for(is_mpeg2(d), intra_vlc_format);
            if (is_intra(d))
                w.write_dc(0, 0);
            w.write_dct_coefficient({1, 1, false}, is_intra(d), false);
            w.bits().put(0x000F, 16);   // no code starts with twelve zeros
            w.bits().put(0xFFFF, 16);
            start_es_reader(w.bytes());
            run_decoder(d);
            EXPECT_EQ(g_fault, 1);
            EXPECT_EQ(nonzero_count(g_mpeg2.block[0]), 1);
        }
    }
}

// A fault of 50 or more from the reader stops every loop and is never
// lowered by a coefficient error; a run of zero codes after the end of the
// data is no coefficient.
TEST(Mpeg2Coefficients, FatalFaultsStayAndStopTheLoops)
{
    for (Decoder d : {Decoder::Mpeg2Intra, Decoder::Mpeg2NonIntra, Decoder::Mpeg1Intra,
                      Decoder::Mpeg1NonIntra}) {
        set_state(is_mpeg2(d), 1);
        // '011s' (run 1, level 1) repeated to the end of the data, which
        // ends inside the block.
        Mpeg2BitWriter w;
        for (int i = 0; i < 40; ++i)
            w.put(0b0110, 4);
        start_es_reader(w.bytes());
        run_decoder(d);
        EXPECT_EQ(g_fault, kFaultEndOfData);
    }
    set_state(true, 1);
    Mpeg2BitWriter w;
    w.put(0, 32);
    start_es_reader(w.bytes());
    g_fault = kFaultReadError;
    mpeg2_non_intra_block(0);
    EXPECT_EQ(g_fault, kFaultReadError);
}

// The 65536-entry table against the code lists: every 16-bit value maps to
// the one code that is its prefix, and below 0x0010 to no code.
TEST(Mpeg2Coefficients, LookUpTableCoversEveryValueOnce)
{
    int covered[65536] = {};
    for (const DctCode& c : kDctTableZero) {
        const uint32_t first = uint32_t(c.code) << (16 - c.length);
        for (uint32_t v = first; v < first + (1u << (16 - c.length)); ++v)
            ++covered[v];
    }
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(covered[v], v < 0x10 ? 0 : 1) << v;
    int covered_one[1024] = {};
    for (const DctCode& c : kDctTableOne) {
        const uint32_t first = uint32_t(c.code) << (10 - c.length);
        for (uint32_t v = first; v < first + (1u << (10 - c.length)); ++v)
            ++covered_one[v];
    }
    for (uint32_t v = 0; v < 1024; ++v)
        ASSERT_EQ(covered_one[v], v < 8 ? 0 : 1) << v;
}

}  // namespace
