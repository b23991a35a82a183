// Synthetic pictures that hold every code of Tables B.12-B.15 (and the
// escapes, both scans and every coded_block_pattern), made by the test-side
// writer and decoded by libavcodec. The expected picture is computed here
// from the coefficients with an exact IDCT; libavcodec differs from it only
// by its IDCT's rounding and mismatch control, so a code word that the
// writer and our decoder got wrong together shows up as a desynchronised,
// garbled picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_macroblock_tables.h"
#include "engine/video/mpeg2_picture_stream.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"
#include "engine/video/mpeg2_vlc_tables.h"
#include "tests/engine/video/support/avcodec_video.h"
#include "tests/engine/video/support/mpeg2_writer.h"

namespace {

constexpr int kWidth = 352, kHeight = 288;
constexpr int kMbWidth = kWidth / 16, kMbHeight = kHeight / 16;
// A coarse quantiser: one level more or less moves samples by several
// steps, so a code read as its neighbour cannot pass for IDCT rounding.
constexpr int kQuantiserCode = 16;   // linear: quantiser_scale 32

struct Planes {
    std::vector<int> y = std::vector<int>(kWidth * kHeight, 0);
    std::vector<int> cb = std::vector<int>(kWidth * kHeight / 4, 0);
    std::vector<int> cr = std::vector<int>(kWidth * kHeight / 4, 0);
};

// Exact 8x8 inverse DCT of dequantised coefficients (raster), rounded.
void exact_idct(const double* f, int* out)
{
    const double pi = 3.14159265358979323846;
    double c[8][8];
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            c[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * pi / 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    sum += c[v][y] * c[u][x] * f[8 * v + u];
            out[8 * y + x] = int(std::lround(sum));
        }
}

struct PictureModel {
    bool mpeg2 = true;
    bool intra = true;
    bool alternate_scan = false;
    int quantiser_code = kQuantiserCode;
    int quantiser_scale = 32;
    int dc_scale = 1;        // 8 >> intra_dc_precision (MPEG-1: 8)
    int dc_reset = 1024;     // predictor at a slice start
};

// Adds one block's samples into `planes` at macroblock (mx, my), block i.
void model_block(const PictureModel& m, const Mpeg2BlockSpec& block, int dc_predictor, int mx, int my,
                 int i, Planes& planes)
{
    double f[64] = {};
    if (m.intra)
        f[0] = double(dc_predictor) * m.dc_scale;
    int n = m.intra ? 1 : 0;
    const uint8_t* scan = kMpeg2Scan[m.alternate_scan ? 1 : 0];
    for (const Mpeg2Coefficient& c : block.coefficients) {
        n += c.run;
        const int level = std::abs(c.level);
        int value;
        if (m.mpeg2) {
            value = m.intra ? (level * m.quantiser_scale * 16) >> 4
                            : ((2 * level + 1) * m.quantiser_scale * 16) >> 5;
        } else {
            value = m.intra ? (level * m.quantiser_scale * 16) >> 3
                            : ((2 * level + 1) * m.quantiser_scale * 16) >> 4;
            value = value ? ((value - 1) | 1) : 0;
            value = c.level < 0 ? std::min(value, 2048) : std::min(value, 2047);
        }
        f[scan[n]] = c.level < 0 ? -value : value;
        ++n;
    }
    int samples[64];
    exact_idct(f, samples);
    std::vector<int>* plane = i < 4 ? &planes.y : i == 4 ? &planes.cb : &planes.cr;
    const int stride = i < 4 ? kWidth : kWidth / 2;
    const int x0 = i < 4 ? 16 * mx + 8 * (i & 1) : 8 * mx;
    const int y0 = i < 4 ? 16 * my + 8 * (i >> 1) : 8 * my;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            (*plane)[size_t(y0 + y) * stride + x0 + x] += samples[8 * y + x];
}

// DC differentials of every size, in pairs that bring the predictor back,
// so that it stays within its range from any slice start.
std::vector<int> dc_sequence(int max_size)
{
    std::vector<int> d;
    for (int s = 1; s <= max_size; ++s) {
        d.push_back(-(1 << (s - 1)));
        d.push_back(1 << (s - 1));
        if (s < max_size) {
            d.push_back(-((1 << s) - 1));
            d.push_back((1 << s) - 1);
        }
    }
    d.push_back(0);
    d.push_back(0);
    return d;
}

// Builds one picture of blocks: `codes` are spread one per block (intra:
// after the DC; non-intra: the first coefficient of the block, or after a
// leading (0, 2) when `after_first`). Writes the picture into `w` and the
// model's samples into `planes` (added to what is there).
struct PictureBuild {
    std::vector<Mpeg2Coefficient> codes;
    bool after_first = false;
    int max_dc_size = 11;
};

void build_picture(Mpeg2StreamWriter& w, const PictureModel& m, const PictureBuild& build, Planes& planes)
{
    const std::vector<int> dc = dc_sequence(build.max_dc_size);
    size_t next_code = 0;
    size_t dc_index[3] = {0, 0, 0};
    int cbp = 1;
    for (int my = 0; my < kMbHeight; ++my) {
        w.slice_header(my + 1, m.quantiser_code);
        int predictor[3] = {m.dc_reset, m.dc_reset, m.dc_reset};
        for (int mx = 0; mx < kMbWidth; ++mx) {
            Mpeg2MacroblockSpec mb;
            mb.macroblock_type = m.intra ? 1 : 2;
            int pattern = 0x3F;
            if (!m.intra) {
                mb.coded_block_pattern = cbp;
                pattern = cbp;
                cbp = cbp % 63 + 1;
            }
            for (int i = 0; i < 6; ++i) {
                if (!(pattern & (1 << (5 - i))))
                    continue;
                Mpeg2BlockSpec block;
                const int cc = i < 4 ? 0 : i - 3;
                if (m.intra) {
                    block.dc_differential = dc[dc_index[cc] % dc.size()];
                    ++dc_index[cc];
                    predictor[cc] += block.dc_differential;
                }
                if (!m.intra && build.after_first)
                    block.coefficients.push_back({0, 2, false});
                if (next_code < build.codes.size())
                    block.coefficients.push_back(build.codes[next_code++]);
                else if (!m.intra && block.coefficients.empty())
                    block.coefficients.push_back({0, 1, false});
                model_block(m, block, predictor[cc], mx, my, i, planes);
                mb.blocks.push_back(block);
            }
            w.macroblock(mb);
        }
    }
    EXPECT_EQ(next_code, build.codes.size()) << "the picture is too small for the codes";
}

std::vector<Mpeg2Coefficient> table_codes(const DctCode* begin, const DctCode* end, int max_run,
                                          bool long_only = false)
{
    std::vector<Mpeg2Coefficient> codes;
    int sign = 1;
    for (const DctCode* c = begin; c != end; ++c) {
        if (c->run >= 64 || c->run > max_run || (long_only && c->length <= 10))
            continue;
        codes.push_back({c->run, sign * c->level, false});
        sign = -sign;
    }
    return codes;
}

int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

struct Comparison {
    double psnr = 0;
    int worst = 0;
};

Comparison compare(const std::vector<int>& model, const std::vector<uint8_t>& got)
{
    Comparison c;
    std::vector<uint8_t> expected(model.size());
    for (size_t i = 0; i < model.size(); ++i) {
        expected[i] = uint8_t(clamp255(model[i]));
        c.worst = std::max(c.worst, std::abs(int(expected[i]) - int(got[i])));
    }
    c.psnr = av_plane_psnr(expected.data(), got.data(), expected.size());
    return c;
}

void expect_close(const Planes& model, const AvVideoFrame& frame, const char* what)
{
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    const Comparison y = compare(model.y, frame.y);
    const Comparison cb = compare(model.cb, frame.cb);
    const Comparison cr = compare(model.cr, frame.cr);
    EXPECT_GT(y.psnr, 45.0) << what;
    EXPECT_GT(cb.psnr, 45.0) << what;
    EXPECT_GT(cr.psnr, 45.0) << what;
    EXPECT_LE(std::max({y.worst, cb.worst, cr.worst}), 2) << what;
}

Planes plus(const Planes& base, const Planes& residual)
{
    Planes p;
    for (size_t i = 0; i < p.y.size(); ++i)
        p.y[i] = clamp255(base.y[i]) + residual.y[i];
    for (size_t i = 0; i < p.cb.size(); ++i) {
        p.cb[i] = clamp255(base.cb[i]) + residual.cb[i];
        p.cr[i] = clamp255(base.cr[i]) + residual.cr[i];
    }
    return p;
}

Planes from_frame(const AvVideoFrame& f)
{
    Planes p;
    p.y.assign(f.y.begin(), f.y.end());
    p.cb.assign(f.cb.begin(), f.cb.end());
    p.cr.assign(f.cr.begin(), f.cr.end());
    return p;
}

Mpeg2SequenceSpec sequence_spec(bool mpeg2)
{
    Mpeg2SequenceSpec seq;
    seq.mpeg2 = mpeg2;
    seq.width = kWidth;
    seq.height = kHeight;
    seq.progressive_sequence = true;
    seq.intra_matrix.assign(64, 16);
    seq.non_intra_matrix.assign(64, 16);
    return seq;
}

// Two I pictures (B.14 with zigzag, B.15 with alternate scan, 11-bit DC of
// every size) and two P pictures of non-intra blocks (every B.14 code as a
// first and as a later coefficient, every coded_block_pattern).
struct SyntheticMpeg2 {
    std::vector<uint8_t> stream;
    Planes first, second, residual3, residual4;
};

SyntheticMpeg2 synthetic_mpeg2()
{
    SyntheticMpeg2 out;
    Planes& first = out.first;
    Planes& second = out.second;
    Planes& residual3 = out.residual3;
    Planes& residual4 = out.residual4;
    Mpeg2StreamWriter w;
    w.sequence_header(sequence_spec(true));
    w.gop_header(true);

    // I picture, Table B.14, zigzag, 11-bit DC with every size.
    Mpeg2PictureSpec i1;
    i1.temporal_reference = 0;
    i1.intra_dc_precision = 3;
    w.picture_header(i1);
    PictureBuild b1;
    b1.codes = table_codes(std::begin(kDctTableZero), std::end(kDctTableZero), 62);
    for (Mpeg2Coefficient e : {Mpeg2Coefficient{0, 60, true}, Mpeg2Coefficient{62, -60, true},
                               Mpeg2Coefficient{10, -1, true}, Mpeg2Coefficient{3, 50, true},
                               Mpeg2Coefficient{0, 41, false}, Mpeg2Coefficient{31, 2, false},
                               Mpeg2Coefficient{2, -6, false}})
        b1.codes.push_back(e);
    PictureModel m1;
    build_picture(w, m1, b1, first);

    // I picture, Table B.15 and B.14's long codes, alternate scan.
    Mpeg2PictureSpec i2 = i1;
    i2.temporal_reference = 1;
    i2.intra_vlc_format = true;
    i2.alternate_scan = true;
    w.picture_header(i2);
    PictureBuild b2;
    b2.codes = table_codes(std::begin(kDctTableOne), std::end(kDctTableOne), 62);
    PictureModel m2 = m1;
    m2.alternate_scan = true;
    build_picture(w, m2, b2, second);

    // P picture of non-intra blocks: every B.14 code as the first
    // coefficient, then every one after a first, every coded_block_pattern.
    Mpeg2PictureSpec p3;
    p3.temporal_reference = 2;
    p3.picture_coding_type = 2;
    p3.f_code[0][0] = p3.f_code[0][1] = 1;
    w.picture_header(p3);
    PictureBuild b3;
    b3.codes = table_codes(std::begin(kDctTableZero), std::end(kDctTableZero), 62);
    b3.codes.push_back({0, 1, false});
    b3.codes.push_back({0, -1, false});
    b3.codes.push_back({5, 60, true});
    PictureModel m3 = m1;
    m3.intra = false;
    build_picture(w, m3, b3, residual3);

    Mpeg2PictureSpec p4 = p3;
    p4.temporal_reference = 3;
    w.picture_header(p4);
    PictureBuild b4 = b3;
    b4.after_first = true;
    b4.codes = table_codes(std::begin(kDctTableZero), std::end(kDctTableZero), 61);
    build_picture(w, m3, b4, residual4);
    w.sequence_end();
    out.stream = w.bytes();
    return out;
}

TEST(VlcAgainstLibavcodec, Mpeg2PicturesHoldingEveryCode)
{
    const SyntheticMpeg2 s = synthetic_mpeg2();
    const Planes& first = s.first;
    const Planes& second = s.second;

    std::string error;
    const std::vector<AvVideoFrame> frames = av_decode_video(s.stream, {}, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(frames.size(), 4u);
    expect_close(first, frames[0], "I picture, B.14");
    expect_close(second, frames[1], "I picture, B.15, alternate scan");
    expect_close(plus(from_frame(frames[1]), s.residual3), frames[2], "P picture, first coefficients");
    expect_close(plus(from_frame(frames[2]), s.residual4), frames[3], "P picture, later coefficients");
}

std::vector<AvVideoFrame> g_our_frames;

void collect(const _FRAME_STORE& planes, int32_t)
{
    AvVideoFrame f;
    f.width = g_mpeg2.coded_width;
    f.height = g_mpeg2.coded_height;
    f.y.assign(planes.y, planes.y + size_t(f.width) * f.height);
    f.cb.assign(planes.cb, planes.cb + size_t(g_mpeg2.chroma_width) * g_mpeg2.chroma_height);
    f.cr.assign(planes.cr, planes.cr + size_t(g_mpeg2.chroma_width) * g_mpeg2.chroma_height);
    g_our_frames.push_back(std::move(f));
}

// Our whole decoder on the same pictures, with the fixed-point IDCT, equals
// libavcodec with the same AP-922 transform and without mismatch control
// (flags2 +fast) bit for bit.
TEST(VlcAgainstLibavcodec, OurDecoderMatchesLibavcodecExactly)
{
    const SyntheticMpeg2 s = synthetic_mpeg2();
    g_our_frames.clear();
    const Mpeg2StreamResult result =
        mpeg2_decode_memory_stream(s.stream.data(), s.stream.size(), IDCT_MMX, collect);
    EXPECT_EQ(result.set_up, 1);
    AvVideoOptions options;
    options.idct = "xvid";
    options.fast = true;
    std::string error;
    const std::vector<AvVideoFrame> frames = av_decode_video(s.stream, options, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(g_our_frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(g_our_frames[i].y == frames[i].y) << "picture " << i << " "
            << av_plane_psnr(g_our_frames[i].y.data(), frames[i].y.data(), frames[i].y.size()) << " dB";
        EXPECT_TRUE(g_our_frames[i].cb == frames[i].cb) << "picture " << i;
        EXPECT_TRUE(g_our_frames[i].cr == frames[i].cr) << "picture " << i;
    }
}

TEST(VlcAgainstLibavcodec, Mpeg1PicturesWithTheirEscapes)
{
    Mpeg2StreamWriter w;
    w.sequence_header(sequence_spec(false));
    w.gop_header(true);
    Mpeg2PictureSpec i1;
    w.picture_header(i1);
    PictureBuild b1;
    b1.max_dc_size = 8;
    b1.codes = table_codes(std::begin(kDctTableZero), std::end(kDctTableZero), 62);
    for (int level : {1, -1, 127, -127, 128, -128, 200, -200, 255, -255})
        b1.codes.push_back({7, level, true});
    PictureModel m1;
    m1.mpeg2 = false;
    // Escaped levels up to 255 must stay within -2048..2047 once
    // dequantised: libavcodec does not clip MPEG-1 values there.
    m1.quantiser_code = 4;
    m1.quantiser_scale = 4;
    m1.dc_scale = 8;
    m1.dc_reset = 128;
    Planes first;
    build_picture(w, m1, b1, first);

    Mpeg2PictureSpec p2;
    p2.temporal_reference = 1;
    p2.picture_coding_type = 2;
    p2.forward_f_code = 1;
    w.picture_header(p2);
    PictureBuild b2;
    b2.codes = table_codes(std::begin(kDctTableZero), std::end(kDctTableZero), 62);
    for (int level : {128, -128, 255, -255, 60, -60})
        b2.codes.push_back({2, level, true});
    PictureModel m2 = m1;
    m2.intra = false;
    Planes residual;
    build_picture(w, m2, b2, residual);
    w.sequence_end();

    std::string error;
    AvVideoOptions options;
    options.mpeg1 = true;
    const std::vector<AvVideoFrame> frames = av_decode_video(w.bytes(), options, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(frames.size(), 2u);
    expect_close(first, frames[0], "MPEG-1 I picture");
    expect_close(plus(from_frame(frames[0]), residual), frames[1], "MPEG-1 P picture");
}

}  // namespace
