// Macroblock prediction on a small hand-built decoder state: which field
// predicts which lines, averaging, dual-prime vectors, faults and clamping.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_globals.h"
#include "engine/video/motion.h"

namespace {

// Luma is 64 by 64, which is four by four macroblocks, and chroma is 32 by 32 as in 4:2:0.
constexpr int W = 64, H = 64, C = 32, CH = 32;

// A state with three stores of exactly the plane sizes (no slack, so
// AddressSanitizer sees any read or write outside them).
struct SmallState {
    std::unique_ptr<_MPEG2_STATE> s = std::make_unique<_MPEG2_STATE>();
    // Owns every plane; the state's stores hold raw pointers into these, which stay valid only
    // while this object lives.
    std::vector<std::unique_ptr<uint8_t[]>> memory;

    // As the tests use it, structure 3 is a frame picture, 1 a top field and 2 a bottom field, and
    // coding_type 3 is a B picture and 2 a P picture.
    SmallState(int structure, int coding_type)
    {
        s->coded_width = W;
        s->coded_height = H;
        s->chroma_width = C;
        s->chroma_height = CH;
        s->store_luma_lines = H;
        s->store_chroma_lines = CH;
        s->mb_width = W / 16;
        s->mb_height = H / 16;
        s->block_count = 6;
        s->picture_structure = structure;
        s->picture_coding_type = coding_type;
        for (_FRAME_STORE* f : {&s->forward_frame, &s->backward_frame, &s->auxiliary_frame}) {
            f->y = plane(W * H);
            f->cb = plane(C * CH);
            f->cr = plane(C * CH);
        }
        // A B picture writes into the auxiliary store and any other picture into the backward
        // store; current_frame copies that store's pointers, so writes land in its planes.
        s->current_frame = coding_type == 3 ? s->auxiliary_frame : s->backward_frame;
        if (structure == 2) {
            s->current_frame.y += W;
            s->current_frame.cb += C;
            s->current_frame.cr += C;
        }
    }
    uint8_t* plane(int size)
    {
        memory.push_back(std::make_unique<uint8_t[]>(size));
        std::memset(memory.back().get(), 0, size);
        return memory.back().get();
    }
    static void fill(const _FRAME_STORE& f, uint8_t value)
    {
        std::memset(f.y, value, W * H);
        std::memset(f.cb, value, C * CH);
        std::memset(f.cr, value, C * CH);
    }
    // Frame lines of parity `field` get `value` in all planes.
    static void fill_field(const _FRAME_STORE& f, int field, uint8_t value)
    {
        // Luma and chroma alike take the rows of the given parity.
        for (int r = field; r < H; r += 2)
            std::memset(f.y + r * W, value, W);
        for (int r = field; r < CH; r += 2) {
            std::memset(f.cb + r * C, value, C);
            std::memset(f.cr + r * C, value, C);
        }
    }
};

uint8_t luma(const _FRAME_STORE& f, int x, int y)
{
    return f.y[y * W + x];
}

// The expected pairs follow the MPEG-2 dual-prime arithmetic. With top field first, (4, 2) and (1,
// -1) give ((4+1)>>1)+1 = 3 and ((2+1)>>1)-1-1 = -1, then (13>>1)+1 = 7 and (7>>1)-1+1 = 3. The
// last row shows negative values rounding down: (-3)>>1 = -2.
TEST(McPredict, DualPrimeVectors)
{
    struct Row {
        int structure, top_field_first, mvx, mvy, dmv0, dmv1;
        int expected[2][2];
    } rows[] = {
        {3, 1, 4, 2, 1, -1, {{3, -1}, {7, 3}}},
        {3, 0, 4, 2, 1, -1, {{7, 1}, {3, 1}}},
        {1, 1, 4, 2, 1, -1, {{3, -1}, {3, -1}}},
        {2, 1, 4, 2, 1, -1, {{3, 1}, {3, 1}}},
        {3, 1, -3, -3, 0, 0, {{-2, -3}, {-5, -4}}},
    };
    for (const Row& r : rows) {
        SmallState st(r.structure, 2);
        st.s->top_field_first = r.top_field_first;
        int32_t dmv[2][2];
        const int32_t dmvector[2] = {r.dmv0, r.dmv1};
        mc_dual_prime_arith(*st.s, dmv, dmvector, r.mvx, r.mvy);
        EXPECT_EQ(dmv[0][0], r.expected[0][0]);
        EXPECT_EQ(dmv[0][1], r.expected[0][1]);
        // The second pair is checked only for frame pictures.
        if (r.structure == 3) {
            EXPECT_EQ(dmv[1][0], r.expected[1][0]);
            EXPECT_EQ(dmv[1][1], r.expected[1][1]);
        }
    }
}

TEST(McPredict, BidirectionalAveragesAndBackwardOnlyDoesNot)
{
    for (McUnit unit : {kMcUnitSse, kMcUnitMmx}) {
        SmallState st(3, 3);
        // Forward 10 and backward 13 average to (10 + 13 + 1) >> 1 = 12 on both units; the 200 in
        // the auxiliary store, where the B picture is written, marks pixels left untouched.
        SmallState::fill(st.s->forward_frame, 10);
        SmallState::fill(st.s->backward_frame, 13);
        SmallState::fill(st.s->auxiliary_frame, 200);
        McMacroblock mb;
        mb.bx = 16;
        mb.by = 16;
        mb.motion_type = kMotionFrame;
        mb.macroblock_type = kMbForward | kMbBackward;
        mc_predict(*st.s, mb, unit);
        EXPECT_EQ(luma(st.s->current_frame, 16, 16), 12);
        EXPECT_EQ(st.s->current_frame.cb[8 * C + 8], 12);
        // Backward motion alone writes the backward prediction, not an
        // average with what the picture held.
        mb.bx = 32;
        // This block spans 32..47 across and 16..31 down; the checks take its first and last
        // pixels and the first pixel of the next macroblock.
        mb.macroblock_type = kMbBackward;
        mc_predict(*st.s, mb, unit);
        EXPECT_EQ(luma(st.s->current_frame, 32, 16), 13);
        EXPECT_EQ(luma(st.s->current_frame, 47, 31), 13);
        EXPECT_EQ(luma(st.s->current_frame, 48, 16), 200);   // next macroblock untouched
    }
}

TEST(McPredict, MotionTypeZeroRaisesFaultAndWritesNothing)
{
    // g_fault is global, so it is cleared before and after the test to leave other tests
    // unaffected.
    g_fault = 0;
    SmallState st(3, 2);
    SmallState::fill(st.s->forward_frame, 77);
    McMacroblock mb;
    mb.macroblock_type = kMbForward;
    mb.motion_type = 0;
    mc_predict(*st.s, mb, kMcUnitMmx);
    EXPECT_EQ(g_fault, kFaultMotionType);
    // The current store starts zeroed, so 0 shows that nothing was written.
    EXPECT_EQ(luma(st.s->current_frame, 0, 0), 0);
    g_fault = 0;
}

TEST(McPredict, FieldPredictionInFramePictureReadsTheSelectedField)
{
    SmallState st(3, 2);
    SmallState::fill_field(st.s->forward_frame, 0, 50);
    SmallState::fill_field(st.s->forward_frame, 1, 100);
    McMacroblock mb;
    mb.bx = 16;
    mb.by = 32;
    mb.macroblock_type = kMbForward;
    mb.motion_type = kMotionField;
    mb.motion_vertical_field_select[0][0] = 1;   // top lines from the bottom field
    mb.motion_vertical_field_select[1][0] = 0;   // bottom lines from the top field
    mc_predict(*st.s, mb, kMcUnitMmx);
    for (int line = 32; line < 48; ++line)
        EXPECT_EQ(luma(st.s->current_frame, 20, line), line % 2 == 0 ? 100 : 50) << line;
    EXPECT_EQ(luma(st.s->current_frame, 20, 48), 0);
}

TEST(McPredict, SecondPFieldOfOppositeParityPredictsFromTheSameFrame)
{
    for (int select : {0, 1}) {
        // A P bottom field writes into the backward store, whose even lines already hold the first
        // field's 70.
        SmallState st(2, 2);   // bottom field, the second of the frame
        st.s->second_field = 1;
        SmallState::fill_field(st.s->forward_frame, 0, 30);
        SmallState::fill_field(st.s->forward_frame, 1, 31);
        SmallState::fill_field(st.s->backward_frame, 0, 70);   // the first field just decoded
        McMacroblock mb;
        mb.macroblock_type = kMbForward;
        mb.motion_type = kMotionField;
        mb.motion_vertical_field_select[0][0] = select;
        // Selecting the top field (0) must read the first field just decoded, 70, and not the
        // forward store's 30; selecting the bottom field reads the forward store's 31.
        mc_predict(*st.s, mb, kMcUnitMmx);
        // Field line 0 of the bottom field is frame line 1 of the store.
        EXPECT_EQ(luma(st.s->backward_frame, 0, 1), select == 0 ? 70 : 31);
        EXPECT_EQ(luma(st.s->backward_frame, 0, 0), 70);   // the first field is intact
    }
}

TEST(McPredict, SixteenByEightSplitsTheMacroblock)
{
    SmallState st(1, 3);   // top field of a B picture
    // Frame line r of the backward store holds the value r, so each sample shows which frame line
    // it came from.
    for (int r = 0; r < H; ++r)
        std::memset(st.s->backward_frame.y + r * W, r, W);
    McMacroblock mb;
    mb.bx = 0;
    mb.by = 16;   // field lines
    mb.macroblock_type = kMbBackward;
    mb.motion_type = kMotion16x8;
    // Vertical vectors count half field lines, so 2 is one line down and -4 is two lines up; the
    // upper eight lines use PMV[0] and the lower eight PMV[1].
    mb.PMV[0][1][1] = 2;    // one field line down
    mb.PMV[1][1][1] = -4;   // two field lines up
    mc_predict(*st.s, mb, kMcUnitMmx);
    // Field line f of the top field is frame line 2f.
    EXPECT_EQ(luma(st.s->current_frame, 0, 2 * 16), 2 * 17);
    EXPECT_EQ(luma(st.s->current_frame, 0, 2 * 23), 2 * 24);
    EXPECT_EQ(luma(st.s->current_frame, 0, 2 * 24), 2 * 22);
    EXPECT_EQ(luma(st.s->current_frame, 0, 2 * 31), 2 * 29);
}

// Frame prediction is formed in one 16-line pass; it must equal the two
// interleaved 8-line passes (top lines, then bottom lines).
TEST(McPredict, FramePredictionEqualsTwoFieldPasses)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        for (McUnit unit : {kMcUnitSse, kMcUnitMmx}) {
            SmallState st(3, 3);
            for (const _FRAME_STORE* f : {&st.s->forward_frame, &st.s->backward_frame}) {
                for (int i = 0; i < W * H; ++i)
                    f->y[i] = uint8_t(rng());
                for (int i = 0; i < C * CH; ++i) {
                    f->cb[i] = uint8_t(rng());
                    f->cr[i] = uint8_t(rng());
                }
            }
            McMacroblock mb;
            mb.bx = 16;
            mb.by = 16;
            mb.motion_type = kMotionFrame;
            // Odd trials are bidirectional and even ones forward only.
            mb.macroblock_type = (trial & 1) ? (kMbForward | kMbBackward) : kMbForward;
            // Vectors of at most 30 half-pels move the block by at most 15 pixels, so from (16,
            // 16) it stays inside the plane and no clamping takes part.
            mb.PMV[0][0][0] = int(rng() % 61) - 30;
            mb.PMV[0][0][1] = int(rng() % 61) - 30;
            mb.PMV[0][1][0] = int(rng() % 61) - 30;
            mb.PMV[0][1][1] = int(rng() % 61) - 30;
            mc_predict(*st.s, mb, unit);
            // Keeps the one-pass result, then clears the store and rebuilds it field by field.
            const std::vector<uint8_t> fast(st.s->auxiliary_frame.y, st.s->auxiliary_frame.y + W * H);
            const std::vector<uint8_t> fast_cb(st.s->auxiliary_frame.cb, st.s->auxiliary_frame.cb + C * CH);

            SmallState::fill(st.s->auxiliary_frame, 0);
            int average = 0;
            for (int s : {0, 1}) {
                if (s == 1 && !(mb.macroblock_type & kMbBackward))
                    break;
                const _FRAME_STORE* source = s ? &st.s->backward_frame : &st.s->forward_frame;
                for (int field = 0; field < 2; ++field) {
                    McParams p;
                    p.source = source;
                    p.source_field = p.destination_field = field;
                    p.lx = W;
                    p.lx2 = 2 * W;
                    p.h = 8;
                    p.x = 16;
                    p.y = 16;
                    p.dx = mb.PMV[0][s][0];
                    p.dy = mb.PMV[0][s][1];
                    p.average = average;
                    p.chroma_lx = W / 2;
                    p.chroma_lx2 = W;
                    p.chroma_h = 4;
                    p.chroma_x = 8;
                    p.chroma_y = 8;
                    // Chroma vectors are halved with C++ division, which truncates toward zero, so
                    // -3 becomes -1.
                    p.chroma_dx = p.dx / 2;
                    p.chroma_dy = p.dy / 2;
                    mc_form_prediction(*st.s, p, unit);
                }
                // The backward source, if there is one, is averaged onto the forward prediction.
                average = 1;
            }
            ASSERT_EQ(fast, std::vector<uint8_t>(st.s->auxiliary_frame.y, st.s->auxiliary_frame.y + W * H));
            ASSERT_EQ(fast_cb, std::vector<uint8_t>(st.s->auxiliary_frame.cb, st.s->auxiliary_frame.cb + C * CH));
        }
    }
}

// Vectors far outside the reference read the nearest block inside it.
TEST(McPredict, VectorsOutsideTheReferenceAreClamped)
{
    struct Row {
        int structure, motion_type, dx, dy;
        int expect_x, expect_line;   // where the block's first pixel comes from
    } rows[] = {
        {3, kMotionFrame, -4000, -4000, 0, 0},
        {3, kMotionFrame, 4001, 4001, W - 16 - 1, H - 16 - 1},
        {3, kMotionField, 3000, 3000, W - 16, H - 16},   // field lines of the top field
        {1, kMotionField, -3001, 3001, 0, H - 32 - 2},   // top field, 16 field lines + half-pel row
    };
    for (const Row& r : rows) {
        for (McUnit unit : {kMcUnitSse, kMcUnitMmx}) {
            SmallState st(r.structure, 2);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    st.s->forward_frame.y[y * W + x] = uint8_t(x + 3 * y);
            McMacroblock mb;
            mb.bx = 16;
            mb.by = 16;
            mb.macroblock_type = kMbForward;
            mb.motion_type = r.motion_type;
            mb.PMV[0][0][0] = mb.PMV[1][0][0] = r.dx;
            mb.PMV[0][0][1] = mb.PMV[1][0][1] = r.dy;
            mc_predict(*st.s, mb, unit);
            const int dest_line = r.structure == 3 ? 16 : 32;
            const uint8_t* s = st.s->forward_frame.y + r.expect_line * W + r.expect_x;
            const bool half_x = r.dx & 1, half_y = r.dy & 1;
            // The lines averaged for a half-pel row are W apart for frame prediction in a frame
            // picture and 2W apart within a field.
            const int lx = (r.structure == 3 && r.motion_type == kMotionFrame) ? W : 2 * W;
            int expected = s[0];
            // MMX takes the exact four-term average and SSE the average of two rounded pair
            // averages; for 2, 1, 1, 1 the first gives 1 and the second gives 2.
            if (half_x && half_y)
                expected = unit == kMcUnitMmx ? (s[0] + s[1] + s[lx] + s[lx + 1] + 2) >> 2
                                              : (((s[0] + s[1] + 1) >> 1) + ((s[lx] + s[lx + 1] + 1) >> 1) + 1) >> 1;
            EXPECT_EQ(luma(st.s->current_frame, 16, dest_line - (r.structure == 3 ? 0 : 0)), expected)
                << r.structure << " " << r.dx << " " << r.dy;
        }
    }
}

}  // namespace
