// The preview scaler, its weight table and the drawing geometry, against
// values worked out by hand from the scaler's formulas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "convert/clip_window_geometry.h"
#include "convert/preview_picture.h"
#include "convert/preview_scaler.h"
#include "engine/frame_info.h"

namespace {

// Sets only the six fields the tests vary. display_aspect, rect and the rest keep
// PreviewGeometry's own defaults, so the tests that need them assign them after this call.
PreviewGeometry geometry(int pw, int ph, int sw, int sh, int mode, int chroma = kChroma420)
{
    PreviewGeometry g;
    g.preview_width = pw;
    g.preview_height = ph;
    g.source_width = sw;
    g.source_height = sh;
    g.aspect_mode = mode;
    g.chroma_format = chroma;
    return g;
}

struct Source {
    // v takes its size from u. This works only because members are initialised in declaration
    // order and u is declared before v. The caller passes the chroma size, for example 360 x 240
    // for a 4:2:0 720 x 480 source.
    Source(int w, int h, int chroma_w, int chroma_h) : y(size_t(w) * h), u(size_t(chroma_w) * chroma_h), v(u.size()) {}
    std::vector<uint8_t> y, u, v;
};

std::vector<int32_t> fields(const PreviewScalePlane& p)
{
    // The order matches the legend in the first test, so one comparison covers a whole plane
    // record and a failure prints all ten values.
    return {p.source_stride, p.output_width, p.output_rows, p.source_rows, p.first_row,
            p.x_start,       p.end_row,      p.x_step,      p.y_step,      p.source_offset};
}

TEST(PreviewScaler, LetterboxOf720x480Into448x368)
{
    const auto scaler = SetupPreviewScaler(geometry(448, 368, 720, 480, 0));
    ASSERT_TRUE(scaler);
    EXPECT_DOUBLE_EQ(scaler->factor, 1.32);
    EXPECT_TRUE(scaler->scaling_needed);
    // stride, width, rows, source rows, first row, x start, end row, x step, y step, offset
    EXPECT_EQ(fields(scaler->luma), (std::vector<int32_t>{720, 448, 368, 480, 58, 378721, 309, 103488, 125446, 0}));
    // Chroma follows luma at half: first row 58 / 2 = 29, and end row 309 / 2 rounded down = 154,
    // over a 360 x 240 plane scaled into 224 x 184.
    EXPECT_EQ(fields(scaler->chroma), (std::vector<int32_t>{360, 224, 184, 240, 29, 221474, 154, 103055, 125184, 0}));

    // A bright picture: the band holds it, rows 0-57 and 309-367 are black.
    Source source(720, 480, 360, 240);
    std::fill(source.y.begin(), source.y.end(), 200);
    std::fill(source.u.begin(), source.u.end(), 60);
    std::fill(source.v.begin(), source.v.end(), 220);
    PreviewPlanes planes = MakePreviewPlanes(*scaler);
    std::fill(planes.y.begin(), planes.y.end(), 0);  // every byte must be written
    std::fill(planes.u.begin(), planes.u.end(), 0);
    std::fill(planes.v.begin(), planes.v.end(), 0);
    // 16 is the luma fill for the bars. The chroma bars come out 128, a value the call's arguments
    // do not carry, as the loop below checks.
    CropLetterbox(*scaler, source.y.data(), source.u.data(), source.v.data(), 16, &planes);
    for (int row = 0; row < 368; ++row) {
        // end_row is exclusive: rows 58 to 308, 251 of them, hold the picture, with 58 bar rows
        // above and 59 below.
        const uint8_t expected = row >= 58 && row < 309 ? 200 : 16;
        for (int x = 0; x < 448; ++x)
            ASSERT_EQ(planes.y[size_t(row) * 448 + x], expected) << row << "," << x;
    }
    for (int row = 0; row < 184; ++row) {
        const bool band = row >= 29 && row < 154;
        for (int x = 0; x < 224; ++x) {
            ASSERT_EQ(planes.u[size_t(row) * 224 + x], band ? 60 : 128) << row;
            ASSERT_EQ(planes.v[size_t(row) * 224 + x], band ? 220 : 128) << row;
        }
    }
}

// The letterbox, medium and pan-and-scan modes band and crop a wide source
// only: a 4:3 source is scaled whole, as the full mode scales it; a source
// whose display aspect is unknown keeps its mode. 720 x 576 into 448 x 368.
TEST(PreviewScaler, LetterboxModesBandOnlyAWideSource)
{
    struct Row {
        double display_aspect;
        int mode;
        int scale_mode;
        std::vector<int32_t> luma;  // first row, end row, x start, x step, y step
    };
    // A 4:3 source and the full mode share this record: all 368 rows from row 0. The x start of
    // 65537 is just past one whole pixel, in the scale where 65536 is 1.0 as
    // RampSampledInHalfSteps uses it.
    const std::vector<int32_t> whole{0, 368, 65537, 104886, 102400};
    const Row rows[] = {
        {4.0 / 3.0, 0, 3, whole},
        {4.0 / 3.0, 1, 3, whole},
        {4.0 / 3.0, 2, 3, whole},
        {4.0 / 3.0, 3, 3, whole},
        {16.0 / 9.0, 0, 0, {58, 309, 378721, 103488, 150588}},
        {16.0 / 9.0, 1, 1, {29, 338, 4137866, 86706, 121904}},
        {16.0 / 9.0, 2, 2, {0, 368, 7897011, 69924, 102400}},
        {16.0 / 9.0, 3, 3, whole},
        {0.0, 0, 0, {58, 309, 378721, 103488, 150588}},
    };
    for (const Row& row : rows) {
        PreviewGeometry g = geometry(448, 368, 720, 576, row.mode);
        // geometry() leaves display_aspect alone, so it is set here. 0.0 is the unknown aspect,
        // which keeps mode 0 in the last row.
        g.display_aspect = row.display_aspect;
        SCOPED_TRACE(testing::Message() << "aspect " << row.display_aspect << ", mode " << row.mode);
        // For 4:3, each requested mode 0 to 3 becomes scale mode 3, the full mode. For 16:9 the
        // requested mode passes through unchanged.
        EXPECT_EQ(PreviewScaleMode(g), row.scale_mode);
        const auto scaler = SetupPreviewScaler(g);
        ASSERT_TRUE(scaler);
        const PreviewScalePlane& p = scaler->luma;
        EXPECT_EQ((std::vector<int32_t>{p.first_row, p.end_row, p.x_start, p.x_step, p.y_step}), row.luma);
    }
}

TEST(PreviewScaler, FlatPlanesStayFlatInEveryMode)
{
    for (int mode = 0; mode <= 4; ++mode) {
        // 255 and 0 are the ends of the byte range and 16 is video black. A flat plane comes out
        // unchanged only if each pixel's weights add to one and results stay inside the byte
        // range.
        for (const uint8_t value : {uint8_t(255), uint8_t(16), uint8_t(0)}) {
            const auto scaler = SetupPreviewScaler(geometry(352, 288, 720, 576, mode));
            ASSERT_TRUE(scaler);
            Source source(720, 576, 360, 288);
            std::fill(source.y.begin(), source.y.end(), value);
            std::fill(source.u.begin(), source.u.end(), value);
            std::fill(source.v.begin(), source.v.end(), value);
            PreviewPlanes planes = MakePreviewPlanes(*scaler);
            // The fill equals the picture value, so bars and picture look the same and only luma
            // needs checking.
            CropLetterbox(*scaler, source.y.data(), source.u.data(), source.v.data(), value, &planes);
            for (const uint8_t out : planes.y)
                ASSERT_EQ(out, value) << "mode " << mode;
        }
    }
}

TEST(PreviewScaler, RampSampledInHalfSteps)
{
    // Two equal rows 0, 30, 60, ...; from x = 1.0 in steps of 0.5.
    std::vector<uint8_t> source(16 * 2);
    // Samples from x = 9 clamp at 255 (30 x 9 = 270), but the four outputs reach only samples 0 to
    // 4.
    for (int x = 0; x < 16; ++x)
        source[x] = source[16 + x] = uint8_t(30 * x > 255 ? 255 : 30 * x);
    PreviewScalePlane plane;
    plane.source_stride = 16;
    plane.source_rows = 2;
    plane.output_width = 4;
    plane.output_rows = 1;
    plane.first_row = 0;
    plane.end_row = 1;
    plane.x_start = 65536;
    plane.x_step = 32768;
    // With y_step 0 and two equal rows, the vertical filter has nothing to change, so only
    // horizontal sampling is tested.
    plane.y_step = 0;
    std::vector<uint8_t> out(4);
    // With the B-spline weights of BicubicTableEntries, x = 1.0 gives 0/6 + 30 x 2/3 + 60/6 = 30.
    // x = 1.5 gives (0 + 23 x 30 + 23 x 60 + 90) / 48 = 45, so a straight ramp stays straight.
    BicubicScale(source.data(), out.data(), plane, 16);
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 45, 60, 75}));
}

TEST(PreviewScaler, ReadsStayInsideThePlaneWhateverTheRecord)
{
    // Every byte is 77, so any read inside the 32-byte plane gives 77 whatever the weights. out
    // starts at 0, so an unwritten byte would show.
    std::vector<uint8_t> source(8 * 4, 77);
    PreviewScalePlane plane;
    plane.source_stride = 8;
    plane.source_rows = 4;
    plane.output_width = 6;
    plane.output_rows = 5;
    plane.first_row = -3;   // clamped to 0
    plane.end_row = 9;      // clamped to the rows
    plane.x_start = -5 << 16;
    plane.x_step = 7 << 16;
    plane.y_step = 3 << 16;
    // Offset 31 is the plane's last byte (row 3, column 7), so every positive step from it points
    // past the end.
    plane.source_offset = 8 * 3 + 7;
    std::vector<uint8_t> out(6 * 5, 0);
    BicubicScale(source.data(), out.data(), plane, 16);
    EXPECT_EQ(out, std::vector<uint8_t>(30, 77));
}

TEST(PreviewScaler, FullModeAtThePreviewSizeCopiesTheRows)
{
    for (const int mode : {3, 4}) {
        const auto scaler = SetupPreviewScaler(geometry(352, 288, 352, 288, mode));
        ASSERT_TRUE(scaler);
        EXPECT_FALSE(scaler->scaling_needed) << mode;
        Source source(352, 288, 176, 144);
        // Seeded by the mode, so each run draws the same bytes and a failure repeats.
        std::mt19937 random(mode);
        for (auto* plane : {&source.y, &source.u, &source.v})
            for (auto& b : *plane)
                b = uint8_t(random());
        PreviewPlanes planes = MakePreviewPlanes(*scaler);
        CropLetterbox(*scaler, source.y.data(), source.u.data(), source.v.data(), 16, &planes);
        // Random bytes would be blurred by any filter, so equal vectors show a plain byte-for-byte
        // copy.
        EXPECT_EQ(planes.y, source.y);
        EXPECT_EQ(planes.u, source.u);
        EXPECT_EQ(planes.v, source.v);
    }
    // Another size scales.
    EXPECT_TRUE(SetupPreviewScaler(geometry(352, 288, 720, 576, 3))->scaling_needed);
    // The letterbox modes always scale.
    EXPECT_TRUE(SetupPreviewScaler(geometry(352, 288, 352, 288, 2))->scaling_needed);
}

TEST(PreviewScaler, CustomRectangleAndItsColumnsAndRows)
{
    EXPECT_EQ(SourceColumnAt(720, 0.0), 0);
    EXPECT_EQ(SourceColumnAt(720, 1.0), 720);
    // 0.25 of 720 is 180, which is already a multiple of 4.
    EXPECT_EQ(SourceColumnAt(720, 0.25), 180);
    EXPECT_EQ(SourceColumnAt(722, 0.5), 360);   // trunc(362) down to a multiple of 4
    EXPECT_EQ(SourceRowAt(576, 1.0), 576);
    EXPECT_EQ(SourceRowAt(575, 0.5), 288);      // trunc(288.5) = 288
    EXPECT_EQ(SourceRowAt(577, 0.5), 288);      // trunc(289.5) = 289, down to 288
    // The right half of a 720 x 576 picture into a 360 x 576 preview: copied.
    PreviewGeometry g = geometry(360, 576, 720, 576, 4);
    // rect[0] is the left edge, as the placement test's legend has it, so the rectangle covers
    // columns 360 to 719.
    g.rect[0] = 0.5;
    const auto scaler = SetupPreviewScaler(g);
    ASSERT_TRUE(scaler);
    EXPECT_FALSE(scaler->scaling_needed);
    // The luma offset is column 360 of row 0. Chroma, at half width, starts at column 180.
    EXPECT_EQ(scaler->luma.source_offset, 360);
    EXPECT_EQ(scaler->chroma.source_offset, 180);
    Source source(720, 576, 360, 288);
    for (int row = 0; row < 576; ++row)
        for (int x = 0; x < 720; ++x)
            source.y[size_t(row) * 720 + x] = uint8_t(x < 360 ? 20 : 240);
    PreviewPlanes planes = MakePreviewPlanes(*scaler);
    CropLetterbox(*scaler, source.y.data(), source.u.data(), source.v.data(), 16, &planes);
    // The left half is 20 and the right half 240, so an all-240 result shows only the right half
    // was taken.
    EXPECT_EQ(planes.y, std::vector<uint8_t>(size_t(360) * 576, 240));
}

TEST(PreviewScaler, NoPreviewWithoutASize)
{
    // A zero preview width, preview height or source size gives no scaler, which is why the other
    // tests check the result before using it.
    EXPECT_FALSE(SetupPreviewScaler(geometry(0, 368, 720, 480, 0)));
    EXPECT_FALSE(SetupPreviewScaler(geometry(448, 0, 720, 480, 0)));
    EXPECT_FALSE(SetupPreviewScaler(geometry(448, 368, 0, 0, 0)));
}

TEST(PreviewScaler, FourTwoTwoChromaHalvesTheWidthOnly)
{
    const auto scaler = SetupPreviewScaler(geometry(352, 288, 720, 576, 3, kChroma422));
    ASSERT_TRUE(scaler);
    // 4:2:2 halves only the width: 720 / 2 = 360 for the stride and 352 / 2 = 176 for the output.
    // The 576 source rows and 288 output rows stay whole.
    EXPECT_EQ(scaler->chroma.source_stride, 360);
    EXPECT_EQ(scaler->chroma.source_rows, 576);
    EXPECT_EQ(scaler->chroma.output_width, 176);
    EXPECT_EQ(scaler->chroma.output_rows, 288);
}

TEST(PreviewScaler, LetterboxFillThroughTheLuminanceFilter)
{
    // With the filter off, the fill is plain video black, 16, whatever the gain and offset.
    EXPECT_EQ(LetterboxLumaFill(false, 200, 30), 16);
    EXPECT_EQ(LetterboxLumaFill(true, 128, 0), 16);
    EXPECT_EQ(LetterboxLumaFill(true, 200, 30), 55);   // trunc(200 x 16 / 128 + 30)
    // 256 x 16 / 128 + 250 = 282, which is clamped to 255.
    EXPECT_EQ(LetterboxLumaFill(true, 256, 250), 255);
}

TEST(PreviewScaler, BicubicTableEntries)
{
    // BicubicTable is a global, and building it here makes the entries independent of which tests
    // ran first.
    BuildBicubicTable();
    struct Case {
        int index;
        uint16_t value;
    };
    // Index i stands for x = i / 32768 - 2, with 65536 meaning 1.0. At 100000, x ≈ 1.052 and (2 -
    // x)^3 / 6 ≈ 0.1421, which times 65536 truncates to 9312. 65316 is 65536 - 220.
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {32768, 10922},     // B(-1) = 1/6
                                           {65536, 43690},     // B(0) = 2/3
                                           {98304, 10922},     // B(1)
                                           {100000, 9312},
                                           {131072, 0},        // B(2)
                                           {139999, 65316}})   // the tail, -220
        EXPECT_EQ(BicubicTable[c.index], c.value) << c.index;
}

TEST(PreviewPicture, RowsReversedAndSixteenBitPixels)
{
    const std::vector<uint8_t> bottom_up{1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> top_down(9);
    // Each three-byte row is moved whole, last row first.
    ReverseRows(bottom_up.data(), top_down.data(), 3, 3);
    EXPECT_EQ(top_down, (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(PackRgb565(255, 255, 255), 0xFFFF);
    // The first argument fills the lowest five bits: 0x10 >> 3 = 2. Then 0x20 >> 2 = 8 goes in
    // bits 5 to 10, and 0x30 >> 3 = 6 from bit 11.
    EXPECT_EQ(PackRgb565(0x10, 0x20, 0x30), 2 | 8 << 5 | 6 << 11);
    EXPECT_EQ(PackRgb565(0xFF, 0, 0), 0x001F);
    EXPECT_EQ(PackRgb565(0, 0, 0xFF), 0xF800);
}

TEST(PreviewPicture, PlanesToTopDownPixels)
{
    // A dark upper half and a light lower half come out in that order
    // (grey passes through the 24-bit conversion unchanged).
    PreviewPlanes planes;
    planes.width = 16;
    planes.height = 4;
    planes.chroma_width = 8;
    planes.chroma_height = 2;
    // The first 32 luma bytes are rows 0 and 1, the upper half; resize appends 32 light bytes for
    // rows 2 and 3.
    planes.y = std::vector<uint8_t>(32, 16);
    planes.y.resize(64, 235);
    planes.u.assign(16, 128);
    planes.v.assign(16, 128);
    // Neutral chroma 128 keeps both halves grey. Each pixel is three bytes, so 16 x 4 x 3 = 192
    // bytes.
    const auto pixels = PreviewToBgr24(planes, kChroma420);
    ASSERT_EQ(pixels.size(), 16u * 4 * 3);
    // Made at its size (GCC 12 warns falsely on growing it, -Warray-bounds).
    std::vector<uint8_t> expected(16 * 4 * 3, 235);
    // Rows 0 and 1 (16 x 2 pixels of three bytes) come first because the output runs top down.
    std::fill_n(expected.begin(), 16 * 2 * 3, uint8_t(16));
    EXPECT_EQ(pixels, expected);
}

TEST(ClipWindowGeometry, ClipBarRectangles)
{
    std::vector<_CLIP_INFO> clips(4);
    clips[0].checked = true;   // 0-0: no bar
    clips[1] = {0, 0, 10, 50, true, "a", 10, 50};
    clips[2] = {0, 0, 10, 10, true, "b", 10, 10};
    clips[3] = {0, 0, 20, 90, false, "c", 20, 90};
    // Only the second clip gets a rectangle. Clip 0, clip 2 (whose numbers are all 10) and the
    // unchecked clip 3 give none.
    EXPECT_EQ(ClipBarRects(clips, 404, 14, 100), (std::vector<BoxRect>{{42, 2, 200, 13}}));
    // A total of 0 gives no bars at all, even for the checked clip.
    EXPECT_TRUE(ClipBarRects(clips, 404, 14, 0).empty());
}

// What each aspect mode's picture stands for, and where it goes in a box of
// another shape: centred, the largest that fits.
TEST(ClipWindowGeometry, PreviewKeepsThePicturesProportions)
{
    struct Row {
        int mode;
        int source_width, source_height;
        double rect[4];  // left, top, bottom, right
        double aspect;
        int area_width, area_height;
        BoxRect placed;
    };
    const Row rows[] = {
        {0, 720, 480, {0, 0, 1, 1}, 4.0 / 3.0, 720, 250, {193, 0, 526, 250}},
        {1, 720, 576, {0, 0, 1, 1}, 4.0 / 3.0, 300, 600, {0, 187, 300, 412}},
        {2, 1280, 720, {0, 0, 1, 1}, 4.0 / 3.0, 448, 368, {0, 16, 448, 352}},
        {3, 640, 480, {0, 0, 1, 1}, 4.0 / 3.0, 720, 250, {193, 0, 526, 250}},
        {3, 1280, 720, {0, 0, 1, 1}, 16.0 / 9.0, 720, 250, {138, 0, 582, 250}},
        {3, 1280, 720, {0, 0, 1, 1}, 16.0 / 9.0, 448, 368, {0, 58, 448, 310}},
        // The left half of a 16:9 picture: 640 x 720 (columns at multiples
        // of 4, rows even).
        {4, 1280, 720, {0, 0, 1, 0.5}, 640.0 / 720.0, 720, 250, {249, 0, 471, 250}},
        {3, 0, 0, {0, 0, 1, 1}, 0, 720, 250, {0, 0, 720, 250}},
    };
    for (const Row& row : rows) {
        PreviewGeometry geometry;
        geometry.preview_width = 448;
        geometry.preview_height = 368;
        geometry.source_width = row.source_width;
        geometry.source_height = row.source_height;
        geometry.aspect_mode = row.mode;
        for (int i = 0; i < 4; ++i)
            geometry.rect[i] = row.rect[i];
        // Modes 0 to 2 give 4:3 whatever the source. Mode 3 takes the source's own shape, so 1280
        // x 720 gives 16:9. Mode 4 takes the rectangle's pixels, 640 x 720.
        const double aspect = PreviewDisplayAspect(geometry);
        EXPECT_DOUBLE_EQ(aspect, row.aspect) << row.mode << " " << row.source_width;
        // Worked for the first row: 4:3 in 720 x 250 is bound by height, so it is 250 x 4/3 = 333
        // wide, with left (720 - 333) / 2 = 193 and right 526. Aspect 0 fills the whole area.
        const BoxRect placed = AspectPlacement(aspect, row.area_width, row.area_height);
        EXPECT_EQ(placed, row.placed) << row.mode << " " << row.source_width;
        if (aspect > 0) {
            const int width = placed.right - placed.left, height = placed.bottom - placed.top;
            // Rounding the edges may cost up to one pixel against the exact proportion, never
            // more.
            EXPECT_LE(std::abs(width - height * aspect), 1.0);
        }
    }
    // 368 x 16/9 = 654.2, truncated to 654. With aspect 0, the given width 448 comes back.
    EXPECT_EQ(PictureWidthAt(16.0 / 9.0, 448, 368), 654);
    EXPECT_EQ(PictureWidthAt(0, 448, 368), 448);
}

TEST(ClipWindowGeometry, CustomPreviewPlacement)
{
    // A 448 x 368 preview is not enlarged. It is centred at (500 - 448) / 2 = 26 and (400 - 368) /
    // 2 = 16.
    EXPECT_EQ(CustomPreviewPlacement(448, 368, 500, 400), (BoxRect{26, 16, 474, 384}));
    EXPECT_EQ(CustomPreviewPlacement(800, 300, 500, 400), (BoxRect{0, 106, 500, 293}));
    // A picture larger than the area is centred past its edges: 600 x 900 at 500 wide is 750 tall,
    // so its top is at (400 - 750) / 2 = -175.
    EXPECT_EQ(CustomPreviewPlacement(600, 900, 500, 400), (BoxRect{0, -175, 500, 575}));
    EXPECT_EQ(CustomPreviewPlacement(900, 600, 500, 400), (BoxRect{-50, 0, 550, 400}));
    EXPECT_EQ(CustomPreviewPlacement(300, 500, 500, 400), (BoxRect{130, 0, 370, 400}));
}

}  // namespace
