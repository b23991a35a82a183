// Start codes, headers, extensions and the decoder set-up, on streams made
// by the test-side writer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_setup.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"
#include "tests/engine/video/support/es_reader.h"
#include "tests/engine/video/support/mpeg2_writer.h"

namespace {

// Opens the stream like the title decoder: new session, first sequence
// header, set-up.
void open_stream(const std::vector<uint8_t>& stream)
{
    // Frees whatever an earlier case allocated before the new session starts, so the reject cases
    // can check that forward_frame.y is null after a failed set-up rather than left over from the
    // previous stream.
    mpeg2_decoder_free();
    mpeg2_start_session();
    start_es_reader(stream);
    mpeg2_next_start_code();
    // ASSERT_EQ inside a void helper returns only from this helper, so a stream without a sequence
    // header skips the parse and set-up while the calling test keeps running.
    ASSERT_EQ(ps_get_bits32(), kSequenceHeaderCode);
    // The header must be parsed before mpeg2_decoder_init, which sizes the macroblock grid and the
    // frame stores from the fields this call fills in.
    mpeg2_sequence_header();
    mpeg2_decoder_init();
}

// Entry i holds start + i, so every position has its own value and a matrix put in the wrong order
// fails at that index; start 10 gives 10 to 73.
std::vector<int> ramp_matrix(int start)
{
    std::vector<int> m(64);
    for (int i = 0; i < 64; ++i)
        m[i] = start + i;
    return m;
}

// Builds the smallest whole stream the picture search accepts: a sequence header, a GOP, one
// picture, one slice at vertical position 1 with quantiser code 8, and the end code.
Mpeg2StreamWriter one_picture(const Mpeg2SequenceSpec& seq, const Mpeg2PictureSpec& pic)
{
    Mpeg2StreamWriter w;
    w.sequence_header(seq);
    w.gop_header();
    w.picture_header(pic);
    w.slice_header(1, 8);
    w.sequence_end();
    return w;
}

TEST(Mpeg2Headers, Mpeg1SequenceGetsTheFixedPictureFields)
{
    // An earlier MPEG-2 session leaves MPEG-2-only fields set.
    g_mpeg2.concealment_motion_vectors = 1;
    g_mpeg2.repeat_first_field = 1;
    g_mpeg2.intra_dc_precision = 2;
    g_mpeg2.alternate_scan = 1;
    Mpeg2SequenceSpec seq;
    seq.mpeg2 = false;
    seq.width = 352;
    seq.height = 288;
    seq.frame_rate_code = 3;
    Mpeg2PictureSpec pic;
    const Mpeg2StreamWriter w = one_picture(seq, pic);
    open_stream(w.bytes());
    ASSERT_EQ(g_fault, 0);
    EXPECT_EQ(g_mpeg2.mpeg2, 0);
    // Frame rate code 3 gives 25; MPEG-1 has no extension to scale it.
    EXPECT_FLOAT_EQ(g_mpeg2.frame_rate, 25.0f);
    EXPECT_EQ(g_mpeg2.chroma_format, 1);
    EXPECT_EQ(g_mpeg2.progressive_sequence, 1);
    // 352 / 16 = 22 and 288 / 16 = 18 macroblocks; MPEG-1 is always 4:2:0 and progressive here.
    EXPECT_EQ(g_mpeg2.mb_width, 22);
    EXPECT_EQ(g_mpeg2.mb_height, 18);
    // mpeg2_next_picture returns 1 once it has read a picture header and its extensions.
    ASSERT_EQ(mpeg2_next_picture(), 1);
    EXPECT_EQ(g_mpeg2.picture_coding_type, kPictureI);
    EXPECT_EQ(g_mpeg2.picture_structure, kFramePicture);
    EXPECT_EQ(g_mpeg2.progressive_frame, 1);
    EXPECT_EQ(g_mpeg2.frame_pred_frame_dct, 1);
    // Without a picture coding extension, the picture must get intra_dc_precision 0, zigzag scan,
    // no concealment vectors and no repeated field.
    EXPECT_EQ(g_mpeg2.intra_dc_precision, 0);
    EXPECT_EQ(g_mpeg2.alternate_scan, 0);
    EXPECT_EQ(g_mpeg2.concealment_motion_vectors, 0);
    EXPECT_EQ(g_mpeg2.repeat_first_field, 0);
}

struct RateCase {
    int code, n, d;
    float expected;   // the table's double times (n + 1) / (d + 1), stored as a float
};

TEST(Mpeg2Headers, FrameRateFromCodeAndExtension)
{
    // Each expected rate is the code's base rate times (n + 1) / (d + 1): code 4 with n 1 gives
    // 29.97 x 2 = 59.94, code 2 with n 1 and d 2 gives 24 x 2 / 3 = 16, and code 8 with d 1 gives
    // 60 / 2 = 30.
    const RateCase cases[] = {
        {4, 0, 0, 29.97002997f},
        {4, 1, 0, 59.94005994f},
        {3, 0, 0, 25.0f},
        {1, 0, 0, 23.976023976f},
        {7, 0, 0, 59.94005994f},
        {7, 0, 1, 29.97002997f},
        {8, 0, 1, 30.0f},
        {5, 3, 3, 30.0f},
        {2, 1, 2, 16.0f},
        {6, 0, 0, 50.0f},
        {1, 2, 6, 10.2754393f},   // 10.2754383f when computed in single precision
    };
    for (const RateCase& c : cases) {
        Mpeg2SequenceSpec seq;
        seq.frame_rate_code = c.code;
        seq.frame_rate_extension_n = c.n;
        seq.frame_rate_extension_d = c.d;
        open_stream(one_picture(seq, {}).bytes());
        EXPECT_EQ(g_fault, 0);
        EXPECT_EQ(g_mpeg2.mpeg2, 1);
        // Exact float equality, not EXPECT_FLOAT_EQ: the product has to be formed in double and
        // rounded to float only once, or the 1, 2, 6 case lands one step away.
        EXPECT_EQ(g_mpeg2.frame_rate, c.expected) << c.code << " " << c.n << " " << c.d;
    }
}

TEST(Mpeg2Headers, DefaultAndLoadedMatrices)
{
    // Neither flag: default intra and flat 16, chroma copies.
    Mpeg2SequenceSpec seq;
    // No matrix in the header: intra takes the default table and non-intra is flat 16, and the
    // chroma matrices are copies of both.
    open_stream(one_picture(seq, {}).bytes());
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], kDefaultIntraMatrix[i]);
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], kDefaultIntraMatrix[i]);
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 16);
        EXPECT_EQ(g_mpeg2.chroma_non_intra_quantiser_matrix[i], 16);
    }
    // Loaded in the sequence header: zigzag order in the stream, raster here.
    seq.intra_matrix = ramp_matrix(10);
    // The same spec is reused, so only the two loaded matrices differ from the first stream; each
    // chroma matrix must copy the one loaded for luma.
    seq.non_intra_matrix = ramp_matrix(100);
    open_stream(one_picture(seq, {}).bytes());
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], 10 + i);
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], 10 + i);
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 100 + i);
        EXPECT_EQ(g_mpeg2.chroma_non_intra_quantiser_matrix[i], 100 + i);
    }
}

TEST(Mpeg2Headers, QuantMatrixExtensionLoadsOnlyWhatItCarries)
{
    Mpeg2SequenceSpec seq;
    Mpeg2StreamWriter w;
    w.sequence_header(seq);
    // The arguments are intra, non-intra, chroma intra and chroma non-intra; this extension comes
    // before the GOP and carries only chroma intra.
    w.quant_matrix_extension({}, {}, ramp_matrix(50), {});
    w.gop_header();
    w.picture_header({});
    // This extension follows the picture header and carries everything except chroma intra.
    w.quant_matrix_extension(ramp_matrix(1), ramp_matrix(2), {}, ramp_matrix(3));
    w.slice_header(1, 1);
    w.sequence_end();
    open_stream(w.bytes());
    // open_stream stops after the sequence-level extension, so at this point only chroma intra
    // differs from the defaults.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], kDefaultIntraMatrix[i]);
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], 50 + i);
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 16);
    }
    ASSERT_EQ(mpeg2_next_picture(), 1);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], 1 + i);
        // Chroma intra becomes 1 + i rather than keeping 50 + i, so loading the intra matrix
        // overwrites chroma intra when the extension does not carry its own.
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], 1 + i);
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 2 + i);
        // Chroma non-intra is 3 + i, not the 2 + i copied from non-intra, so an explicit chroma
        // matrix wins over the copy.
        EXPECT_EQ(g_mpeg2.chroma_non_intra_quantiser_matrix[i], 3 + i);
    }
}

// Interlaced discs repeat the sequence header before every GOP, so matrices
// are loaded while the last picture's alternate_scan is still 1; they are
// coded in zigzag order all the same.
TEST(Mpeg2Headers, MatricesAfterAnAlternateScanPictureAreReadInZigzagOrder)
{
    Mpeg2SequenceSpec seq;
    Mpeg2PictureSpec alternate;
    alternate.alternate_scan = true;
    Mpeg2StreamWriter w;
    w.sequence_header(seq);
    w.gop_header();
    w.picture_header(alternate);
    w.slice_header(1, 1);
    Mpeg2SequenceSpec loaded = seq;
    loaded.intra_matrix = ramp_matrix(10);
    loaded.non_intra_matrix = ramp_matrix(100);
    // This second sequence header, with its loaded matrices, is read while the state still holds
    // alternate_scan 1 from the picture before it.
    w.sequence_header(loaded);
    w.gop_header();
    w.picture_header(alternate);
    w.slice_header(1, 1);
    w.picture_header(alternate);
    w.quant_matrix_extension(ramp_matrix(1), ramp_matrix(2), ramp_matrix(3), ramp_matrix(4));
    w.slice_header(1, 1);
    w.sequence_end();
    open_stream(w.bytes());
    ASSERT_EQ(mpeg2_next_picture(), 1);
    // Confirms the precondition: the scan flag really is 1 when the next header's matrices are
    // read.
    ASSERT_EQ(g_mpeg2.alternate_scan, 1);
    ASSERT_EQ(mpeg2_next_picture(), 1);   // through the second sequence header
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], 10 + i) << i;
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], 10 + i) << i;
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 100 + i) << i;
        EXPECT_EQ(g_mpeg2.chroma_non_intra_quantiser_matrix[i], 100 + i) << i;
    }
    ASSERT_EQ(mpeg2_next_picture(), 1);   // its quant matrix extension
    ASSERT_EQ(g_mpeg2.alternate_scan, 1);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g_mpeg2.intra_quantiser_matrix[i], 1 + i) << i;
        EXPECT_EQ(g_mpeg2.non_intra_quantiser_matrix[i], 2 + i) << i;
        // With all four matrices carried, chroma intra takes its own 3 + i instead of the intra
        // copy.
        EXPECT_EQ(g_mpeg2.chroma_intra_quantiser_matrix[i], 3 + i) << i;
        EXPECT_EQ(g_mpeg2.chroma_non_intra_quantiser_matrix[i], 4 + i) << i;
    }
    EXPECT_EQ(g_fault, 0);
    // Releases the stores allocated by open_stream so the next test starts without them.
    mpeg2_decoder_free();
}

struct GeometryCase {
    int width, height;
    bool progressive;
    int mb_width, mb_height, chroma_width, chroma_height;
};

TEST(Mpeg2Setup, Geometry)
{
    // Heights round up to whole macroblocks: 1080 lines give 68 rows, a coded height of 1088, and
    // 544 chroma lines; 576 gives 36 rows exactly. Chroma sizes are half the coded sizes for
    // 4:2:0.
    const GeometryCase cases[] = {
        {720, 576, false, 45, 36, 360, 288},
        {720, 480, true, 45, 30, 360, 240},
        {720, 480, false, 45, 30, 360, 240},
        {1920, 1080, false, 120, 68, 960, 544},
        {1920, 1080, true, 120, 68, 960, 544},
        {352, 240, true, 22, 15, 176, 120},
        {704, 2880, true, 44, 180, 352, 1440},
    };
    for (const GeometryCase& c : cases) {
        Mpeg2SequenceSpec seq;
        seq.width = c.width;
        seq.height = c.height;
        seq.progressive_sequence = c.progressive;
        open_stream(one_picture(seq, {}).bytes());
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_EQ(g_fault, 0);
        EXPECT_EQ(g_mpeg2.initialised, 1);
        EXPECT_EQ(g_mpeg2.horizontal_size, c.width);
        EXPECT_EQ(g_mpeg2.vertical_size, c.height);
        EXPECT_EQ(g_mpeg2.mb_width, c.mb_width);
        EXPECT_EQ(g_mpeg2.mb_height, c.mb_height);
        EXPECT_EQ(g_mpeg2.coded_width, 16 * c.mb_width);
        EXPECT_EQ(g_mpeg2.coded_height, 16 * c.mb_height);
        EXPECT_EQ(g_mpeg2.chroma_width, c.chroma_width);
        EXPECT_EQ(g_mpeg2.chroma_height, c.chroma_height);
        EXPECT_EQ(g_mpeg2.block_count, 6);
        // Each store is a multiple of 32 lines and no shorter than the coded picture, and its
        // chroma planes have exactly half as many lines.
        EXPECT_EQ(g_mpeg2.store_luma_lines % 32, 0);
        EXPECT_GE(g_mpeg2.store_luma_lines, g_mpeg2.coded_height);
        EXPECT_EQ(g_mpeg2.store_chroma_lines * 2, g_mpeg2.store_luma_lines);
        // Every store is black and distinct.
        const _FRAME_STORE* stores[3] = {&g_mpeg2.forward_frame, &g_mpeg2.backward_frame,
                                         &g_mpeg2.auxiliary_frame};
        // Sample counts of a whole luma and chroma plane; checking the first and last sample shows
        // the fill covers the full store, padding lines included.
        const size_t luma = size_t(g_mpeg2.coded_width) * g_mpeg2.store_luma_lines;
        const size_t chroma = size_t(g_mpeg2.chroma_width) * g_mpeg2.store_chroma_lines;
        for (const _FRAME_STORE* s : stores) {
            ASSERT_NE(s->y, nullptr);
            EXPECT_EQ(s->y[0], 16);
            EXPECT_EQ(s->y[luma - 1], 16);
            EXPECT_EQ(s->cb[0], 128);
            EXPECT_EQ(s->cr[chroma - 1], 128);
        }
        // Different planes show that the forward, backward and auxiliary stores were allocated
        // separately.
        EXPECT_NE(stores[0]->y, stores[1]->y);
        EXPECT_NE(stores[1]->y, stores[2]->y);
    }
}

struct RejectCase {
    const char* what;
    int width, height, chroma_format, frame_rate_code;
};

TEST(Mpeg2Setup, RejectsWhatItCannotDecode)
{
    // 4112 is 4096 + 16, one macroblock past the largest size accepted below; frame rate codes 0,
    // 9 and 15 lie outside the table.
    const RejectCase cases[] = {
        {"4:2:2", 720, 576, 2, 3},  {"4:4:4", 720, 576, 3, 3},   {"reserved chroma", 720, 576, 0, 3},
        {"zero width", 0, 576, 1, 3}, {"zero height", 720, 0, 1, 3},
        {"too wide", 4112, 576, 1, 3}, {"too tall", 720, 4112, 1, 3},
        {"frame rate 0", 720, 576, 1, 0}, {"frame rate 9", 720, 576, 1, 9},
        {"frame rate 15", 720, 576, 1, 15},
    };
    for (const RejectCase& c : cases) {
        Mpeg2SequenceSpec seq;
        seq.width = c.width;
        seq.height = c.height;
        seq.chroma_format = c.chroma_format;
        seq.frame_rate_code = c.frame_rate_code;
        open_stream(one_picture(seq, {}).bytes());
        // A rejected stream must leave a fault at or above kFaultFatal and above 50, which stops
        // every read loop.
        EXPECT_GE(g_fault, kFaultFatal) << c.what;
        EXPECT_GT(g_fault, 50) << c.what;
        // A rejection must leave the decoder uninitialised and allocate no store.
        EXPECT_EQ(g_mpeg2.initialised, 0) << c.what;
        EXPECT_EQ(g_mpeg2.forward_frame.y, nullptr) << c.what;
    }
    // The largest accepted size.
    Mpeg2SequenceSpec seq;
    seq.width = 4096;
    seq.height = 4096;
    seq.progressive_sequence = true;
    open_stream(one_picture(seq, {}).bytes());
    EXPECT_EQ(g_fault, 0);
    EXPECT_EQ(g_mpeg2.initialised, 1);
    mpeg2_decoder_free();
}

TEST(Mpeg2Headers, LaterSequenceHeaderKeepsGeometryAndAValidFrameRate)
{
    Mpeg2StreamWriter w;
    Mpeg2SequenceSpec seq;
    w.sequence_header(seq);
    // No GOP header sits between these headers; the picture search accepts a picture straight
    // after a sequence header.
    w.picture_header({});
    w.slice_header(1, 1);
    Mpeg2SequenceSpec later = seq;
    later.width = 352;
    later.height = 288;
    // Code 0 is invalid in a later header; the check at the end shows the 25 from the first header
    // is kept.
    later.frame_rate_code = 0;
    w.sequence_header(later);
    w.picture_header({});
    w.slice_header(1, 1);
    w.sequence_end();
    open_stream(w.bytes());
    ASSERT_EQ(mpeg2_next_picture(), 1);
    ASSERT_EQ(mpeg2_next_picture(), 1);
    EXPECT_EQ(g_fault, 0);
    EXPECT_EQ(g_mpeg2.horizontal_size, 352);   // the header field follows...
    EXPECT_EQ(g_mpeg2.mb_width, 45);           // ...the geometry does not
    EXPECT_EQ(g_mpeg2.coded_height, 576);
    EXPECT_FLOAT_EQ(g_mpeg2.frame_rate, 25.0f);
    mpeg2_decoder_free();
}

TEST(Mpeg2Headers, StartSessionResetsPictureFields)
{
    // Every field is set to a non-default value so each check below proves mpeg2_start_session
    // resets it.
    g_mpeg2.mpeg2 = 1;
    g_mpeg2.concealment_motion_vectors = 1;
    g_mpeg2.repeat_first_field = 1;
    g_mpeg2.picture_structure = kTopField;
    g_mpeg2.q_scale_type = 1;
    g_mpeg2.picture_count = 7;
    g_mpeg2.second_field = 1;
    mpeg2_start_session();
    EXPECT_EQ(g_mpeg2.mpeg2, 0);
    EXPECT_EQ(g_mpeg2.concealment_motion_vectors, 0);
    EXPECT_EQ(g_mpeg2.repeat_first_field, 0);
    EXPECT_EQ(g_mpeg2.picture_structure, kFramePicture);
    EXPECT_EQ(g_mpeg2.q_scale_type, 0);
    EXPECT_EQ(g_mpeg2.picture_count, 0);
    EXPECT_EQ(g_mpeg2.second_field, 0);
}

TEST(Mpeg2Headers, PictureCodingExtensionFields)
{
    Mpeg2SequenceSpec seq;
    Mpeg2PictureSpec pic;
    pic.picture_coding_type = 3;
    pic.f_code[0][0] = 1;
    pic.f_code[0][1] = 2;
    pic.f_code[1][0] = 3;
    pic.f_code[1][1] = 4;
    pic.intra_dc_precision = 2;
    pic.picture_structure = 2;
    pic.top_field_first = false;
    pic.frame_pred_frame_dct = false;
    pic.concealment_motion_vectors = true;
    pic.q_scale_type = true;
    pic.intra_vlc_format = true;
    pic.alternate_scan = true;
    pic.repeat_first_field = true;
    pic.progressive_frame = false;
    pic.composite_display = true;
    pic.extra_information = {1, 2, 3};
    open_stream(one_picture(seq, pic).bytes());
    ASSERT_EQ(mpeg2_next_picture(), 1);
    EXPECT_EQ(g_mpeg2.picture_coding_type, 3);
    EXPECT_EQ(g_mpeg2.f_code[0][0], 1);
    EXPECT_EQ(g_mpeg2.f_code[0][1], 2);
    EXPECT_EQ(g_mpeg2.f_code[1][0], 3);
    EXPECT_EQ(g_mpeg2.f_code[1][1], 4);
    EXPECT_EQ(g_mpeg2.intra_dc_precision, 2);
    EXPECT_EQ(g_mpeg2.picture_structure, 2);
    EXPECT_EQ(g_mpeg2.top_field_first, 0);
    EXPECT_EQ(g_mpeg2.frame_pred_frame_dct, 0);
    EXPECT_EQ(g_mpeg2.concealment_motion_vectors, 1);
    EXPECT_EQ(g_mpeg2.q_scale_type, 1);
    EXPECT_EQ(g_mpeg2.intra_vlc_format, 1);
    EXPECT_EQ(g_mpeg2.alternate_scan, 1);
    EXPECT_EQ(g_mpeg2.repeat_first_field, 1);
    EXPECT_EQ(g_mpeg2.progressive_frame, 0);
    // The picture header's MPEG-2 forward/backward codes are 7.
    EXPECT_EQ(g_mpeg2.forward_f_code, 7);
    EXPECT_EQ(g_mpeg2.backward_f_code, 7);
    // The reader stands on the slice start code.
    EXPECT_EQ(ps_show_bits(32), 0x101u);
}

// Each user data block and unknown or unused extension must be passed over without a fault,
// whether it comes after the sequence, the GOP or the picture header.
TEST(Mpeg2Headers, SkipsUserDataAndUnknownExtensions)
{
    Mpeg2SequenceSpec seq;
    Mpeg2StreamWriter w;
    w.sequence_header(seq);
    w.sequence_display_extension(5, true);
    w.extension(5, 7);
    w.user_data({'a', 'b', 0, 0, 2, 0xFF, 0xFF, 0xFF});
    w.extension(6, 0);
    w.copyright_extension();
    w.gop_header();
    // 3000 bytes of 0xFF hold no start code, so the skip has to scan the whole block.
    w.user_data(std::vector<uint8_t>(3000, 0xFF));
    w.extension(9, 3);
    w.extension(10, 1);
    Mpeg2PictureSpec pic;
    pic.picture_coding_type = 2;
    w.picture_header(pic);
    w.user_data({1, 2, 3});
    w.slice_header(5, 3);
    w.sequence_end();
    open_stream(w.bytes());
    ASSERT_EQ(g_fault, 0);
    ASSERT_EQ(mpeg2_next_picture(), 1);
    EXPECT_EQ(g_mpeg2.picture_coding_type, 2);
    EXPECT_EQ(g_fault, 0);
    // The reader is left on the start code of slice 5, the first slice written.
    EXPECT_EQ(ps_show_bits(32), 0x105u);
}

struct DisplayCase {
    bool progressive_sequence;
    int picture_structure;
    bool repeat_first_field, top_field_first;
    int offsets;
};

// The extension body must be read to its exact end: the test places the
// reader there and compares positions.
TEST(Mpeg2Headers, PictureDisplayExtensionOffsetCount)
{
    // The offset count follows from the flags: progressive sequence gives 3 with repeat and top
    // first, 2 with repeat only, otherwise 1; a field picture gives 1; an interlaced frame gives 3
    // with repeat_first_field, else 2.
    const DisplayCase cases[] = {
        {true, 3, true, true, 3},   {true, 3, true, false, 2}, {true, 3, false, true, 1},
        {false, 1, false, false, 1}, {false, 2, true, true, 1}, {false, 3, true, false, 3},
        {false, 3, false, true, 2},
    };
    for (const DisplayCase& c : cases) {
        g_mpeg2.progressive_sequence = c.progressive_sequence;
        g_mpeg2.picture_structure = c.picture_structure;
        g_mpeg2.repeat_first_field = c.repeat_first_field;
        g_mpeg2.top_field_first = c.top_field_first;
        Mpeg2StreamWriter w;
        w.picture_display_extension(c.offsets);
        const int64_t end = int64_t(w.bits().bit_count());
        w.bits().put(0xFFFFFFFF, 32);
        start_es_reader(w.bytes());
        // The start code and the 4-bit extension identifier are consumed here because
        // mpeg2_picture_display_extension reads only the body after them.
        ps_get_bits32();
        ps_get_bits(4);
        mpeg2_picture_display_extension();
        EXPECT_EQ(es_bit_position(), end) << c.offsets;
    }
}

TEST(Mpeg2Headers, ExtensionBodiesEndWhereTheWriterEnded)
{
    Mpeg2StreamWriter w;
    w.sequence = Mpeg2SequenceSpec{};
    w.copyright_extension();
    const int64_t copyright_end = int64_t(w.bits().bit_count());
    w.sequence_display_extension(2, true);
    const int64_t display_end = int64_t(w.bits().bit_count());
    w.bits().put(0xFFFFFFFF, 32);
    start_es_reader(w.bytes());
    ps_get_bits32();
    ps_get_bits(4);
    mpeg2_copyright_extension();
    EXPECT_EQ(es_bit_position(), copyright_end);
    // Moves the reader past any padding onto the second extension's start code, which the next two
    // reads consume.
    mpeg2_next_start_code();
    ps_get_bits32();
    ps_get_bits(4);
    mpeg2_sequence_display_extension();
    EXPECT_EQ(es_bit_position(), display_end);
}

struct SliceCase {
    bool mpeg2;
    int height;
    bool q_scale_type;
    int code;
    int extension;
    bool intra_slice;
    int expected_scale;
};

TEST(Mpeg2Headers, SliceHeader)
{
    // Linear MPEG-2 scale is twice the code (5 gives 10, 3 gives 6); the non-linear table maps 25
    // to 64 and 31 to 112; MPEG-1 uses the code as is. Heights 2801 and 2880 add a 3-bit vertical
    // position extension, but 2800 does not.
    const SliceCase cases[] = {
        {true, 576, false, 5, 0, false, 10},  {true, 576, true, 25, 0, false, 64},
        {true, 576, true, 31, 0, true, 112},  {false, 288, false, 5, 0, false, 5},
        {false, 288, false, 31, 0, true, 31}, {true, 2880, false, 3, 5, false, 6},
        {true, 2801, true, 9, 7, true, 10},   {true, 2800, false, 1, 0, false, 2},
    };
    for (const SliceCase& c : cases) {
        Mpeg2StreamWriter w;
        w.sequence.mpeg2 = c.mpeg2;
        w.sequence.height = c.height;
        w.slice_header(7, c.code, c.extension, c.intra_slice);
        const int64_t end = int64_t(w.bits().bit_count());
        w.bits().put(0xFFFFFFFF, 32);
        g_mpeg2.mpeg2 = c.mpeg2;
        g_mpeg2.vertical_size = c.height;
        g_mpeg2.q_scale_type = c.q_scale_type;
        start_es_reader(w.bytes());
        EXPECT_EQ(ps_get_bits32(), 0x107u);
        // The return value is the vertical position extension, 0 when the header has none.
        EXPECT_EQ(mpeg2_slice_header(), c.extension);
        EXPECT_EQ(g_mpeg2.quantiser_scale, c.expected_scale);
        EXPECT_EQ(es_bit_position(), end);
    }
}

TEST(Mpeg2Headers, ExtraInformationCountsBytes)
{
    Mpeg2BitWriter w;
    // Each extra byte is preceded by a 1 flag and a 0 flag ends the list: 5 x 9 + 1 = 46 bits.
    for (int i = 0; i < 5; ++i) {
        w.put(1, 1);
        w.put(0xAB, 8);
    }
    w.put(0, 1);
    const int64_t end = int64_t(w.bit_count());
    w.put(0xFFFFFFFF, 32);
    start_es_reader(w.bytes());
    EXPECT_EQ(mpeg2_extra_information(), 5);
    EXPECT_EQ(es_bit_position(), end);
}

// Ones to the end of data: the loop must end at the end of the input.
TEST(Mpeg2Headers, ExtraInformationStopsAtTheEndOfData)
{
    // All ones never give the 0 end flag; each counted byte takes 9 bits, so 80000 bits allow at
    // most 8888 bytes, rounded up to 8889.
    const std::vector<uint8_t> ones(10000, 0xFF);
    start_es_reader(ones);
    const int bytes = mpeg2_extra_information();
    EXPECT_EQ(g_fault, kFaultEndOfData);
    EXPECT_LE(bytes, 10000 * 8 / 9 + 1);
}

// Every start code taken counts, slices included: the picture after 999
// slices is found (the 1000th code), the one after 1000 slices is not.
TEST(Mpeg2Headers, ThousandStartCodesWithoutAPicture)
{
    // After the first picture is taken, 999 slices plus the second picture code make 1000 start
    // codes, which is still found; 1000 slices push that picture code to the 1001st.
    for (int slices : {999, 1000}) {
        Mpeg2StreamWriter w;
        w.sequence_header(Mpeg2SequenceSpec{});
        w.picture_header({});
        for (int i = 0; i < slices; ++i)
            w.slice_header(1 + i % 36, 1);
        w.picture_header({});
        w.slice_header(1, 1);
        w.sequence_end();
        open_stream(w.bytes());
        ASSERT_EQ(mpeg2_next_picture(), 1);
        if (slices == 999) {
            EXPECT_EQ(mpeg2_next_picture(), 1);
            EXPECT_EQ(g_fault, 0);
        } else {
            EXPECT_EQ(mpeg2_next_picture(), 0);
            EXPECT_EQ(g_fault, kFaultNoPicture);
        }
    }
}

TEST(Mpeg2Headers, EndOfDataAndReadErrorKeepTheirFaults)
{
    Mpeg2StreamWriter w;
    w.sequence_header(Mpeg2SequenceSpec{});
    for (int i = 0; i < 300; ++i)
        w.slice_header(1, 1);
    open_stream(w.bytes());
    // 300 slices end the data before 1000 codes are taken, so the fault is end of data, not
    // kFaultNoPicture.
    EXPECT_EQ(mpeg2_next_picture(), 0);
    EXPECT_EQ(g_fault, kFaultEndOfData);

    // A read error while searching stays a read error.
    mpeg2_start_session();
    // Clears the end-of-data fault from the first half, so the check below sees only the fault
    // raised by this search.
    g_fault = kFaultNone;
    ps_memory_source_open(w.bytes().data(), w.bytes().size(), 200);
    ps_set_chunk_source(ps_memory_source_fill);
    ps_init_bits();
    EXPECT_EQ(mpeg2_next_picture(), 0);
    EXPECT_EQ(g_fault, kFaultReadError);
    mpeg2_decoder_free();
}

TEST(Mpeg2Headers, QuantiserScale)
{
    // With q_scale_type 1 every code 0 to 31 must come from the non-linear table.
    g_mpeg2.mpeg2 = 1;
    g_mpeg2.q_scale_type = 1;
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(mpeg2_quantiser_scale(code), kNonLinearQuantiserScale[code]);
    g_mpeg2.q_scale_type = 0;
    // Linear MPEG-2 doubles the code, 31 giving 62; MPEG-1 uses 31 unchanged.
    EXPECT_EQ(mpeg2_quantiser_scale(31), 62);
    g_mpeg2.mpeg2 = 0;
    EXPECT_EQ(mpeg2_quantiser_scale(31), 31);
}

TEST(Mpeg2Setup, SelectIdct)
{
    EXPECT_EQ(mpeg2_select_idct(IDCT_FLOAT), 1);
    EXPECT_EQ(g_mpeg2.idct, &idct_float);
    // Choice 3 is refused with 0, and the earlier choice stays selected.
    EXPECT_EQ(mpeg2_select_idct(3), 0);
    EXPECT_EQ(g_mpeg2.idct_choice, IDCT_FLOAT);
    EXPECT_EQ(mpeg2_select_idct(IDCT_SSE), 1);
    EXPECT_EQ(g_mpeg2.idct, &idct_sse);
    EXPECT_EQ(mpeg2_select_idct(IDCT_MMX), 1);
}

}  // namespace

namespace {

// Every truncation of a small stream: the search and the headers end at
// the end of the data (fault 101), never past it, and the pictures whose
// headers are whole are found.
TEST(Mpeg2Headers, TruncatedStreamsEndAtTheEndOfData)
{
    Mpeg2StreamWriter w;
    Mpeg2SequenceSpec seq;
    seq.width = 64;
    seq.height = 48;
    // A loaded intra matrix makes the sequence header longer, so truncations also fall inside the
    // matrix bytes.
    seq.intra_matrix.assign(64, 20);
    w.sequence_header(seq);
    w.sequence_display_extension(5, true);
    w.gop_header();
    for (int i = 0; i < 3; ++i) {
        Mpeg2PictureSpec pic;
        pic.picture_coding_type = 1 + i;
        pic.extra_information = {1, 2};
        w.picture_header(pic);
        w.picture_display_extension(2);
        w.user_data({9, 9, 9});
        w.slice_header(1, 4);
        w.slice_header(2, 4);
    }
    w.sequence_end();
    const std::vector<uint8_t> whole = w.bytes();
    // Every prefix length is tried, from empty to the whole stream, so each header and extension
    // is cut at each byte boundary.
    for (size_t length = 0; length <= whole.size(); ++length) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(length));
        mpeg2_decoder_free();
        mpeg2_start_session();
        start_es_reader(part);
        uint32_t code = 0;
        // Searches start codes until the sequence header turns up or a fatal fault, such as end of
        // data on a short prefix, stops the loop.
        while (code != kSequenceHeaderCode && g_fault < kFaultFatal) {
            mpeg2_next_start_code();
            code = ps_get_bits32();
        }
        // Header and set-up run only when the sequence header was found, so a prefix cut before it
        // must still end with the end-of-data fault.
        if (g_fault < kFaultFatal) {
            mpeg2_sequence_header();
            mpeg2_decoder_init();
        }
        int pictures = 0;
        while (g_fault < kFaultFatal && mpeg2_next_picture() == 1)
            ++pictures;
        // Even the whole stream ends with kFaultEndOfData: after the third picture the search runs
        // past the end code to the end of the data.
        EXPECT_EQ(g_fault, kFaultEndOfData) << length;
        EXPECT_LE(pictures, 3) << length;
        if (length == whole.size()) {
            EXPECT_EQ(pictures, 3);
        }
    }
    mpeg2_decoder_free();
}

}  // namespace
