// Prediction-only streams written by the test writer: intra pictures whose
// blocks carry only a DC value (flat 8x8 blocks, which every transform
// reproduces exactly), then P and B pictures of vectors without residual,
// in every picture structure and prediction mode, with skipped macroblocks.
// With the MMX prediction unit our pictures must equal libavcodec's bit
// for bit.
#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture.h"
#include "tests/engine/video/decode/decode_support.h"
#include "tests/engine/video/support/mpeg2_writer.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 128;
constexpr int kMbWidth = kWidth / 16;

enum : int { kIntra = 1, kPattern = 2, kBackward = 4, kForward = 8 };

// One slice of intra macroblocks whose blocks are flat with random values
// (only a DC differential each).
void write_mosaic_slice(Mpeg2StreamWriter& w, std::mt19937& rng, int row)
{
    w.slice_header(row + 1, 8);
    int pred[3] = {0, 0, 0};
    for (int col = 0; col < kMbWidth; ++col) {
        Mpeg2MacroblockSpec mb;
        mb.macroblock_type = kIntra;
        for (int b = 0; b < 6; ++b) {
            const int component = b < 4 ? 0 : b - 3;
            const int level = int(rng() % 225) + 16 - 128;
            Mpeg2BlockSpec block;
            block.dc_differential = level - pred[component];
            pred[component] = level;
            mb.blocks.push_back(block);
        }
        w.macroblock(mb);
    }
}

// The motion_code that turns predictor p into vector t with f_code 1
// (vectors wrap modulo 32).
int code_for(int t, int p)
{
    int d = t - p;
    while (d > 15)
        d -= 32;
    while (d < -16)
        d += 32;
    return d;
}

class PredictionStream {
public:
    explicit PredictionStream(uint32_t seed) : rng_(seed)
    {
        Mpeg2SequenceSpec sequence;
        sequence.width = kWidth;
        sequence.height = kHeight;
        sequence.progressive_sequence = false;
        w_.sequence_header(sequence);
        w_.gop_header(true);
    }

    // An intra picture of flat blocks with random values.
    void intra(int temporal_reference, int structure)
    {
        begin_picture(temporal_reference, 1, structure);
        for (int row = 0; row < rows(); ++row)
            write_mosaic_slice(w_, rng_, row);
    }

    // A P or B picture of prediction only.
    void predicted(int temporal_reference, int type, int structure)
    {
        begin_picture(temporal_reference, type, structure);
        const bool frame = structure == 3;
        const int parity = structure == 2 ? 1 : 0;
        for (int row = 0; row < rows(); ++row) {
            w_.slice_header(row + 1, 8);
            reset_predictors();
            int pending_skips = 0;
            bool previous_simple = false;   // the previous macroblock may be repeated by a skip
            for (int col = 0; col < kMbWidth; ++col) {
                const bool interior = row >= 1 && row <= rows() - 2 && col >= 1 && col <= kMbWidth - 2;
                const bool may_skip = col > 0 && col < kMbWidth - 1 && (type == 2 || (interior && previous_simple));
                if (may_skip && rng_() % 5 == 0) {
                    ++pending_skips;
                    if (type == 2)
                        for (auto& r : pmv_)
                            r[0][0] = r[0][1] = 0;
                    continue;
                }
                Mpeg2MacroblockSpec mb;
                mb.address_increment = 1 + pending_skips;
                pending_skips = 0;
                if (type == 2 && interior && rng_() % 6 == 0) {
                    // An intra macroblock with a concealment vector: the
                    // vector only updates the predictors the next
                    // macroblock's vector is coded against.
                    mb.macroblock_type = kIntra;
                    const int target[2] = {int(rng_() % 17) - 8, int(rng_() % 17) - 8};
                    mb.motion_vertical_field_select[0][0] = int(rng_() % 2);
                    mb.vectors[0][0].motion_code[0] = code_for(target[0], pmv_[0][0][0]);
                    mb.vectors[0][0].motion_code[1] = code_for(target[1], pmv_[0][0][1]);
                    for (auto& r : pmv_) {
                        r[0][0] = target[0];
                        r[0][1] = target[1];
                    }
                    for (int b = 0; b < 6; ++b) {
                        Mpeg2BlockSpec block;
                        // The DC predictors restart after the non-intra macroblock before.
                        block.dc_differential = b == 0 || b >= 4 ? int(rng_() % 101) - 50 : 0;
                        mb.blocks.push_back(block);
                    }
                    previous_simple = false;
                    w_.macroblock(mb);
                    continue;
                }
                int directions = type == 2 ? kForward : std::array<int, 3>{kForward, kBackward, kForward | kBackward}[rng_() % 3];
                mb.macroblock_type = directions;
                int motion_type;
                if (!interior) {
                    motion_type = frame ? 2 : 1;   // frame (field) prediction, zero vector
                } else if (frame) {
                    motion_type = type == 2 ? int(rng_() % 3) + 1 : int(rng_() % 2) + 1;
                } else {
                    motion_type = type == 2 ? int(rng_() % 3) + 1 : int(rng_() % 2) + 1;
                }
                mb.motion_type = motion_type;
                const bool dual = motion_type == 3;
                const int count = frame ? (motion_type == 1 ? 2 : 1) : (motion_type == 2 ? 2 : 1);
                const bool mvscale = frame && motion_type != 2;
                const int range = dual ? 6 : 8;
                for (int s = 0; s < 2; ++s) {
                    if (!(directions & (s == 0 ? kForward : kBackward)))
                        continue;
                    for (int r = 0; r < count; ++r) {
                        int target[2] = {0, 0};
                        if (interior) {
                            target[0] = int(rng_() % (2 * range + 1)) - range;
                            target[1] = int(rng_() % (2 * range + 1)) - range;
                        }
                        // Field selects: the same parity at the picture edges.
                        int select = frame ? r : parity;
                        if (interior)
                            select = int(rng_() % 2);
                        mb.motion_vertical_field_select[r][s] = select;
                        Mpeg2VectorSpec& v = mb.vectors[r][s];
                        v.motion_code[0] = code_for(target[0], pmv_[r][s][0]);
                        const int vertical_predictor = mvscale ? pmv_[r][s][1] >> 1 : pmv_[r][s][1];
                        v.motion_code[1] = code_for(target[1], vertical_predictor);
                        if (dual) {
                            v.dmvector[0] = int(rng_() % 3) - 1;
                            v.dmvector[1] = int(rng_() % 3) - 1;
                        }
                        pmv_[r][s][0] = target[0];
                        pmv_[r][s][1] = mvscale ? 2 * target[1] : target[1];
                    }
                    if (count == 1) {
                        pmv_[1][s][0] = pmv_[0][s][0];
                        pmv_[1][s][1] = pmv_[0][s][1];
                    }
                }
                // A skipped B macroblock repeats this one: only after frame
                // prediction (frame pictures) or same-parity field prediction
                // (field pictures) is that unambiguous.
                previous_simple = frame ? motion_type == 2
                                        : motion_type == 1 && mb.motion_vertical_field_select[0][0] == parity &&
                                              mb.motion_vertical_field_select[0][1] == parity;
                w_.macroblock(mb);
            }
        }
    }

    void end()
    {
        w_.sequence_end();
    }
    const std::vector<uint8_t>& bytes() const { return w_.bytes(); }

private:
    int rows() const { return w_.picture.picture_structure == 3 ? kHeight / 16 : kHeight / 32; }

    void begin_picture(int temporal_reference, int type, int structure)
    {
        Mpeg2PictureSpec p;
        p.temporal_reference = temporal_reference;
        p.picture_coding_type = type;
        p.picture_structure = structure;
        p.top_field_first = true;
        p.frame_pred_frame_dct = false;
        p.progressive_frame = false;
        p.concealment_motion_vectors = type <= 2;
        if (type >= 2)
            p.f_code[0][0] = p.f_code[0][1] = 1;
        if (type == 3)
            p.f_code[1][0] = p.f_code[1][1] = 1;
        w_.picture_header(p);
    }

    void reset_predictors()
    {
        for (auto& r : pmv_)
            for (auto& s : r)
                s[0] = s[1] = 0;
    }

    Mpeg2StreamWriter w_;
    std::mt19937 rng_;
    int pmv_[2][2][2] = {};
};

// Coding order I0 P2 B1, a P field pair (4), a B field pair (3), and an
// I top field with a P bottom field predicted from it (5).
std::vector<uint8_t> prediction_stream(uint32_t seed)
{
    PredictionStream s(seed);
    s.intra(0, 3);
    s.predicted(2, 2, 3);
    s.predicted(1, 3, 3);
    s.predicted(4, 2, 1);
    s.predicted(4, 2, 2);
    s.predicted(3, 3, 1);
    s.predicted(3, 3, 2);
    s.intra(5, 1);
    s.predicted(5, 2, 2);
    s.end();
    return s.bytes();
}

TEST(SyntheticPrediction, MmxUnitMatchesLibavcodecBitForBit)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto stream = prediction_stream(seed);
        const auto reference = lavc_decode(stream);
        ASSERT_EQ(reference.size(), 6u) << "libavcodec refused the stream";
        for (int32_t choice : {IDCT_MMX, IDCT_FLOAT, IDCT_REFERENCE}) {
            mpeg2_reset_decode_stats();
            const OurDecode ours = our_decode(stream, choice);
            ASSERT_EQ(ours.frames.size(), reference.size());
            for (size_t i = 0; i < reference.size(); ++i)
                EXPECT_TRUE(same_picture(ours.frames[i], reference[i]))
                    << "seed " << seed << " idct " << choice << " frame " << i << ": "
                    << luma_psnr(ours.frames[i], reference[i]) << " dB";
            // Every prediction mode occurred.
            const Mpeg2DecodeStats& stats = mpeg2_decode_stats();
            EXPECT_GT(stats.skipped, 0);
            for (int structure = 0; structure < 2; ++structure)
                for (int motion_type = 1; motion_type <= 3; ++motion_type)
                    EXPECT_GT(stats.motion_type[structure][motion_type], 0)
                        << "structure " << structure << " motion type " << motion_type;
        }
    }
}

// MPEG-1 with full-pel vectors (the predictor halved, the vector doubled)
// and half-pel vectors, P and B pictures, skipped macroblocks.
std::vector<uint8_t> mpeg1_stream(uint32_t seed, bool full_pel)
{
    std::mt19937 rng(seed);
    Mpeg2StreamWriter w;
    Mpeg2SequenceSpec sequence;
    sequence.mpeg2 = false;
    sequence.width = kWidth;
    sequence.height = 64;
    w.sequence_header(sequence);
    w.gop_header(true);
    const int rows = 64 / 16;
    auto picture = [&](int temporal_reference, int type) {
        Mpeg2PictureSpec p;
        p.temporal_reference = temporal_reference;
        p.picture_coding_type = type;
        p.full_pel_forward_vector = full_pel;
        p.full_pel_backward_vector = full_pel;
        p.forward_f_code = 1;
        p.backward_f_code = 1;
        w.picture_header(p);
    };
    picture(0, 1);
    for (int row = 0; row < rows; ++row)
        write_mosaic_slice(w, rng, row);
    for (int type : {2, 3}) {
        picture(type == 2 ? 2 : 1, type);
        for (int row = 0; row < rows; ++row) {
            w.slice_header(row + 1, 8);
            int pmv[2] = {0, 0};   // per direction, horizontal and vertical alike in this test
            int pmv_v[2] = {0, 0};
            int skips = 0;
            for (int col = 0; col < kMbWidth; ++col) {
                const bool interior = row >= 1 && row <= rows - 2 && col >= 1 && col <= kMbWidth - 2;
                if (type == 2 && col > 0 && col < kMbWidth - 1 && rng() % 4 == 0) {
                    ++skips;
                    pmv[0] = pmv_v[0] = 0;
                    continue;
                }
                Mpeg2MacroblockSpec mb;
                mb.address_increment = 1 + skips;
                skips = 0;
                mb.macroblock_type = type == 2 ? 8 : std::array<int, 3>{8, 4, 12}[rng() % 3];
                for (int s = 0; s < 2; ++s) {
                    if (!(mb.macroblock_type & (s == 0 ? 8 : 4)))
                        continue;
                    // Vectors in the units of the picture (full or half pels).
                    const int range = full_pel ? 4 : 8;
                    const int tx = interior ? int(rng() % (2 * range + 1)) - range : 0;
                    const int ty = interior ? int(rng() % (2 * range + 1)) - range : 0;
                    mb.vectors[0][s].motion_code[0] = code_for(tx, pmv[s]);
                    mb.vectors[0][s].motion_code[1] = code_for(ty, pmv_v[s]);
                    pmv[s] = tx;
                    pmv_v[s] = ty;
                }
                w.macroblock(mb);
            }
        }
    }
    w.sequence_end();
    return w.bytes();
}

TEST(SyntheticPrediction, Mpeg1FullAndHalfPelVectorsMatchLibavcodec)
{
    for (bool full_pel : {false, true}) {
        for (uint32_t seed : {11u, 12u}) {
            const auto stream = mpeg1_stream(seed, full_pel);
            const auto reference = lavc_decode(stream);
            ASSERT_EQ(reference.size(), 3u) << "libavcodec refused the stream";
            const OurDecode ours = our_decode(stream, IDCT_MMX);
            ASSERT_EQ(ours.frames.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(same_picture(ours.frames[i], reference[i]))
                    << "full pel " << full_pel << " seed " << seed << " frame " << i << ": "
                    << luma_psnr(ours.frames[i], reference[i]) << " dB";
        }
    }
}

// The SSE unit rounds averages of four pixels up; elsewhere it agrees.
TEST(SyntheticPrediction, SseUnitDiffersOnlyByHalfPelRounding)
{
    const auto stream = prediction_stream(7);
    const auto mmx = our_decode(stream, IDCT_MMX);
    const auto sse = our_decode(stream, IDCT_SSE);
    ASSERT_EQ(mmx.frames.size(), sse.frames.size());
    EXPECT_TRUE(same_picture(mmx.frames[0], sse.frames[0]));   // the intra picture
    bool any_difference = false;
    for (size_t i = 1; i < mmx.frames.size(); ++i) {
        for (size_t p = 0; p < mmx.frames[i].y.size(); ++p) {
            const int d = int(sse.frames[i].y[p]) - int(mmx.frames[i].y[p]);
            any_difference |= d != 0;
            // One rounding per prediction step, at most a few steps deep.
            EXPECT_LE(std::abs(d), 3) << "frame " << i;
            if (std::abs(d) > 3)
                return;
        }
    }
    EXPECT_TRUE(any_difference);
}

}  // namespace
