// Picture-level behaviour on streams from the test writer: display-order
// hand-over, field pairs, audio-only mode, and what errors and damaged
// pictures do to the pictures around them.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_globals.h"
#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture.h"
#include "engine/video/mpeg2_state.h"
#include "tests/engine/video/decode/decode_support.h"
#include "tests/engine/video/support/mpeg2_writer.h"

namespace {

enum : int { kI = 1, kP = 2, kB = 3 };

struct Writer {
    Mpeg2StreamWriter w;
    int width, height;

    Writer(int width_, int height_) : width(width_), height(height_)
    {
        Mpeg2SequenceSpec sequence;
        sequence.width = width;
        sequence.height = height;
        sequence.progressive_sequence = false;
        w.sequence_header(sequence);
        w.gop_header(true);
    }

    void picture(int temporal_reference, int type, int structure)
    {
        Mpeg2PictureSpec p;
        p.temporal_reference = temporal_reference;
        p.picture_coding_type = type;
        p.picture_structure = structure;
        p.frame_pred_frame_dct = structure == 3;
        p.progressive_frame = false;
        w.picture_header(p);
    }

    int rows() const { return w.picture.picture_structure == 3 ? height / 16 : height / 32; }

    // One slice of intra macroblocks of flat luminance `value` (chroma 128),
    // from column `first` to the end of the row.
    void intra_slice(int row, int value, int first = 0)
    {
        w.slice_header(row + 1, 8);
        int pred = 0;
        for (int col = first; col < width / 16; ++col) {
            Mpeg2MacroblockSpec mb;
            mb.address_increment = col == first ? first + 1 : 1;
            mb.macroblock_type = 1;
            for (int b = 0; b < 6; ++b) {
                Mpeg2BlockSpec block;
                if (b < 4) {
                    block.dc_differential = (value - 128) - pred;
                    pred = value - 128;
                }
                mb.blocks.push_back(block);
            }
            w.macroblock(mb);
        }
    }

    // A whole picture of intra macroblocks (intra macroblocks are allowed in
    // P and B pictures too), so every picture is told apart by its value.
    void intra_picture(int temporal_reference, int type, int structure, int value)
    {
        picture(temporal_reference, type, structure);
        for (int row = 0; row < rows(); ++row)
            intra_slice(row, value);
    }

    std::vector<uint8_t> finish()
    {
        w.sequence_end();
        return w.bytes();
    }

    // The finished stream through our decoder, its statistics counted afresh.
    OurDecode decode(int32_t idct)
    {
        const auto stream = finish();
        mpeg2_reset_decode_stats();
        return our_decode(stream, idct);
    }
};

uint8_t pixel(const YuvFrame& f, int x, int y)
{
    return f.y[size_t(y) * f.width + x];
}

struct Handed {
    int value;    // luminance of the picture's first pixel
    int number;
};

std::vector<Handed> handed(const OurDecode& d)
{
    std::vector<Handed> out;
    for (const YuvFrame& f : d.frames)
        out.push_back({pixel(f, 0, 0), f.number});
    return out;
}

TEST(PictureHandOver, DisplayOrderOfFramePictures)
{
    // Coding order I P B B P; display order I B B P P.
    Writer s(32, 32);
    s.intra_picture(0, kI, 3, 40);
    s.intra_picture(3, kP, 3, 70);
    s.intra_picture(1, kB, 3, 50);
    s.intra_picture(2, kB, 3, 60);
    s.intra_picture(4, kP, 3, 90);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    const std::vector<Handed> got = handed(d);
    const Handed expected[] = {{40, 0}, {50, 1}, {60, 2}, {70, 3}, {90, 4}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].value, expected[i].value) << i;
        EXPECT_EQ(got[i].number, expected[i].number) << i;
    }
    // libavcodec shows the same pictures in the same order.
    const auto reference = lavc_decode(stream);
    ASSERT_EQ(reference.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same_picture(reference[i], d.frames[i])) << i;
}

TEST(PictureHandOver, FieldPairsMakeOneFrameEach)
{
    // I field pair, P frame, B field pair: display order I, B, P.
    Writer s(32, 64);
    s.intra_picture(0, kI, 1, 40);
    s.intra_picture(0, kI, 2, 45);
    s.intra_picture(2, kP, 3, 80);
    s.intra_picture(1, kB, 1, 60);
    s.intra_picture(1, kB, 2, 65);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 3u);
    // Top field lines carry the first field's value, bottom lines the second's.
    EXPECT_EQ(pixel(d.frames[0], 5, 10), 40);
    EXPECT_EQ(pixel(d.frames[0], 5, 11), 45);
    EXPECT_EQ(pixel(d.frames[1], 5, 62), 60);
    EXPECT_EQ(pixel(d.frames[1], 5, 63), 65);
    EXPECT_EQ(pixel(d.frames[2], 5, 63), 80);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.frames[i].number, i);
    const auto reference = lavc_decode(stream);
    ASSERT_EQ(reference.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same_picture(reference[i], d.frames[i])) << i;
}

TEST(PictureHandOver, AudioOnlyModeCountsPicturesButHandsNoneOver)
{
    Writer s(32, 32);
    s.intra_picture(0, kI, 3, 40);
    s.intra_picture(2, kP, 3, 70);
    s.intra_picture(1, kB, 3, 50);
    const auto stream = s.finish();
    const int32_t mode = g_decode_mode;
    g_decode_mode = kDecodeAudioOnly;
    const OurDecode d = our_decode(stream, IDCT_MMX);
    g_decode_mode = mode;
    EXPECT_TRUE(d.frames.empty());
    EXPECT_EQ(g_mpeg2.picture_count, 3);
}

// A coefficient error in the middle of a slice ends that slice only.
TEST(PictureErrors, CoefficientErrorEndsOnlyItsSlice)
{
    Writer s(64, 48);
    s.intra_picture(0, kI, 3, 100);
    s.picture(1, kI, 3);
    s.intra_slice(0, 150);
    // Row 1: one good macroblock, then a block whose first AC code is
    // invalid (sixteen zero bits).
    s.w.slice_header(2, 8);
    Mpeg2MacroblockSpec mb;
    mb.macroblock_type = 1;
    for (int b = 0; b < 6; ++b)
        mb.blocks.push_back(Mpeg2BlockSpec{b == 0 ? 150 - 128 : 0, -1, {}});
    s.w.macroblock(mb);
    s.w.write_address_increment(1);
    s.w.bits().put(1, 1);                 // macroblock_type: intra
    s.w.bits().put(0, 1);                 // dct_type
    s.w.bits().put(0b100, 3);             // dc size 0 luminance
    s.w.bits().put(0, 16);                // invalid coefficient code
    s.intra_slice(2, 150);
    const OurDecode d = s.decode(IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 2u);
    const YuvFrame& f = d.frames[1];
    EXPECT_EQ(pixel(f, 0, 0), 150);
    EXPECT_EQ(pixel(f, 8, 20), 150);     // row 1, the good macroblock
    EXPECT_EQ(pixel(f, 20, 20), 16);     // row 1 after the error: the store's old (black) pixels
    EXPECT_EQ(pixel(f, 40, 40), 150);    // row 2 decodes again
    EXPECT_EQ(mpeg2_decode_stats().slice_errors, 1);
    EXPECT_EQ(d.fault, kFaultEndOfData);
}

// A predicted macroblock whose second coded block is damaged: neither its
// prediction nor its first block reaches the picture, which keeps the
// store's old (black) pixels there, under both fixed-point transforms.
TEST(PictureErrors, DamagedMacroblockLeavesThePictureAsItWas)
{
    for (const int32_t idct : {IDCT_MMX, IDCT_SSE}) {
        SCOPED_TRACE(idct);
        Writer s(32, 32);
        s.intra_picture(0, kI, 3, 40);
        s.picture(1, kP, 3);
        s.intra_slice(0, 150);
        s.w.slice_header(2, 8);
        s.w.write_address_increment(1);
        s.w.bits().put(1, 1);          // macroblock_type: forward motion, coded
        s.w.bits().put(0b11, 2);       // zero vector (frame prediction)
        s.w.bits().put(0b10010, 5);    // coded_block_pattern: blocks 0 and 1
        s.w.bits().put(0b10, 2);       // block 0: first coefficient +1
        s.w.bits().put(0b10, 2);       // end of block
        s.w.bits().put(0, 16);         // block 1: invalid coefficient code
        const OurDecode d = s.decode(idct);
        ASSERT_EQ(d.frames.size(), 2u);
        const YuvFrame& f = d.frames[1];
        EXPECT_EQ(pixel(f, 4, 4), 150);
        for (const auto& [x, y] : {std::pair{0, 16}, {7, 23}, {12, 20}, {3, 31}, {15, 31}})
            EXPECT_EQ(pixel(f, x, y), 16) << x << "," << y;
        EXPECT_EQ(mpeg2_decode_stats().slice_errors, 1);
    }
}

// An invalid first address increment ends the whole picture; it is still
// handed over, and the next picture decodes normally.
TEST(PictureErrors, FirstAddressErrorEndsThePicture)
{
    Writer s(32, 48);
    s.intra_picture(0, kI, 3, 100);
    s.picture(1, kP, 3);
    s.intra_slice(0, 120);
    s.w.slice_header(2, 8);
    s.w.bits().put(0, 11);                // no valid address increment
    s.w.bits().put(0xFFFF, 16);
    s.intra_slice(2, 120);                // never reached
    s.intra_picture(2, kP, 3, 140);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(pixel(d.frames[1], 0, 0), 120);
    EXPECT_EQ(pixel(d.frames[1], 0, 40), 16);   // row 2 was not decoded
    EXPECT_EQ(pixel(d.frames[2], 0, 40), 140);
}

// A picture cut short (its last slices missing) ends at the next picture's
// start code, which stays for that picture: it is decoded, not skipped.
TEST(PictureErrors, TruncatedPictureLeavesTheNextPictureIntact)
{
    Writer s(32, 48);
    s.intra_picture(0, kI, 3, 100);
    s.picture(1, kP, 3);
    s.intra_slice(0, 120);                // rows 1 and 2 missing
    s.intra_picture(2, kP, 3, 140);
    s.intra_picture(3, kP, 3, 160);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    const std::vector<Handed> got = handed(d);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].value, 120);
    EXPECT_EQ(got[2].value, 140);
    EXPECT_EQ(got[3].value, 160);
}

// A slice whose first address increment is two escapes and the code for 1
// starts at column 66.
TEST(PictureErrors, EscapedFirstAddressStartsAtColumn66)
{
    Writer s(1088, 16);
    s.picture(0, kI, 3);
    s.intra_slice(0, 200, 66);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(pixel(d.frames[0], 66 * 16 - 1, 0), 16);
    EXPECT_EQ(pixel(d.frames[0], 66 * 16, 0), 200);
    EXPECT_EQ(pixel(d.frames[0], 1087, 15), 200);
}

// A picture of a reserved structure is left out without disturbing the
// field pairing.
TEST(PictureErrors, ReservedStructureIsSkipped)
{
    Writer s(32, 32);
    s.intra_picture(0, kI, 3, 40);
    s.intra_picture(1, kP, 0, 90);        // reserved picture_structure 0
    s.intra_picture(1, kP, 1, 60);
    s.intra_picture(1, kP, 2, 65);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(pixel(d.frames[1], 0, 0), 60);
    EXPECT_EQ(pixel(d.frames[1], 0, 1), 65);
}

}  // namespace

namespace {

// A stream that starts as MPEG-1 (planes of exactly three macroblock rows)
// and then brings field pictures: their rows stay inside the planes.
TEST(PictureErrors, FieldPicturesAfterAnMpeg1HeaderStayInsideThePlanes)
{
    Mpeg2StreamWriter w;
    Mpeg2SequenceSpec sequence;
    sequence.mpeg2 = false;
    sequence.width = 32;
    sequence.height = 48;
    w.sequence_header(sequence);
    w.sequence.mpeg2 = true;   // the pictures carry coding extensions
    for (int structure : {1, 2}) {
        Mpeg2PictureSpec p;
        p.picture_coding_type = 1;
        p.picture_structure = structure;
        p.frame_pred_frame_dct = false;
        w.picture_header(p);
        for (int row = 0; row < 2; ++row) {
            w.slice_header(row + 1, 8);
            for (int col = 0; col < 2; ++col) {
                Mpeg2MacroblockSpec mb;
                mb.blocks.resize(6);
                w.macroblock(mb);
            }
        }
    }
    w.sequence_end();
    const OurDecode d = our_decode(w.bytes(), IDCT_MMX);
    EXPECT_EQ(d.set_up, 1);
}

// A later sequence header announcing 4:2:2 cannot be decoded into the 4:2:0
// planes: its pictures are left out.
TEST(PictureErrors, ChromaFormatChangeLeavesPicturesOut)
{
    Writer s(32, 32);
    s.intra_picture(0, kI, 3, 40);
    Mpeg2SequenceSpec sequence = s.w.sequence;
    sequence.chroma_format = 2;
    s.w.sequence_header(sequence);
    s.intra_picture(0, kI, 3, 90);
    const auto stream = s.finish();
    const OurDecode d = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(pixel(d.frames[0], 0, 0), 40);
}

}  // namespace

namespace {

// f_code 0 is forbidden: a vector coded against it ends the slice instead
// of shifting by a negative amount.
TEST(PictureErrors, ForbiddenFCodeEndsTheSlice)
{
    Writer s(32, 32);
    s.intra_picture(0, kI, 3, 40);
    Mpeg2PictureSpec p;
    p.temporal_reference = 1;
    p.picture_coding_type = kP;
    p.f_code[0][0] = p.f_code[0][1] = 0;
    s.w.picture_header(p);
    for (int row = 0; row < 2; ++row) {
        s.w.slice_header(row + 1, 8);
        for (int col = 0; col < 2; ++col) {
            Mpeg2MacroblockSpec mb;
            mb.macroblock_type = 8;   // forward motion, not coded
            mb.vectors[0][0].motion_code[0] = 3;
            s.w.macroblock(mb);
        }
    }
    const OurDecode d = s.decode(IDCT_MMX);
    EXPECT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(mpeg2_decode_stats().slice_errors, 2);
}

}  // namespace
