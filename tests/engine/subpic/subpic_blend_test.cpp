// Blending the overlay band into pictures: the values of the blend formula,
// the band's placement by the vertical shift and the edge rules, and no
// write outside the picture.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_internal.h"
#include "engine/subpic/subpic_state.h"
#include "tests/engine/subpic/spu_builder.h"
#include "tests/engine/subpic/subpic_test_support.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A picture plane with guard bytes on both sides.
struct GuardedPlane {
    GuardedPlane(size_t size, uint8_t seed) : bytes(size + 2 * kGuard, kGuardByte)
    {
        std::mt19937 random(seed);
        for (size_t i = 0; i < size; ++i)
            bytes[kGuard + i] = static_cast<uint8_t>(random());
    }
    uint8_t* data() { return bytes.data() + kGuard; }
    uint8_t& at(size_t i) { return bytes[kGuard + i]; }
    std::vector<uint8_t> bytes;
};

struct Picture {
    Picture(uint8_t seed)
        : y(kWidth * kHeight, seed), u(kWidth * kHeight / 4, seed + 1), v(kWidth * kHeight / 4, seed + 2)
    {
    }
    GuardedPlane y, u, v;
};

// Random overlay planes, about half the alpha values zero, the rest the
// contrast levels x 16 a unit can give; band as given.
void random_overlay(int first, int last, uint32_t seed)
{
    std::mt19937 random(seed);
    SubpicPlanes& p = g_subpic.planes;
    for (size_t i = 0; i < p.alpha.size(); ++i) {
        p.y[i] = static_cast<uint8_t>(random());
        p.cb[i] = static_cast<uint8_t>(random());
        p.cr[i] = static_cast<uint8_t>(random());
        p.alpha[i] = random() % 2 ? 0 : static_cast<uint8_t>(random() % 16 * 16);
    }
    g_subpic.unit.on_hand = true;
    g_subpic.unit.band_first = first;
    g_subpic.unit.band_last = last;
}

uint8_t blend_value(uint8_t alpha, uint8_t overlay, uint8_t picture)
{
    float f = static_cast<float>(alpha) / 255.0f;
    return static_cast<uint8_t>(static_cast<int>(f * overlay + (1.0f - f) * picture));
}

// The blend as stated: shift rules, then per band row i and column j; chroma
// at even i and even j from chroma row (first + s) / 2.
void expected_blend(Picture& picture, int shift)
{
    const SubpicPlanes& p = g_subpic.planes;
    const int first = g_subpic.unit.band_first;
    const int last = g_subpic.unit.band_last;
    if (last + shift >= kHeight - 10)
        shift = kHeight - last - 10;
    if (first + shift <= 10)
        shift = 10 - first;
    for (int i = 0; i <= last - first; ++i) {
        int target = first + shift + i;
        if (target >= kHeight)
            break;
        for (int j = 0; j < kWidth; ++j) {
            size_t source = static_cast<size_t>(first + i) * kWidth + j;
            uint8_t a = p.alpha[source];
            if (a != 0)
                picture.y.at(static_cast<size_t>(target) * kWidth + j) =
                    blend_value(a, p.y[source], picture.y.at(static_cast<size_t>(target) * kWidth + j));
            int chroma_row = (first + shift) / 2 + i / 2;
            if (i % 2 == 0 && j % 2 == 0 && a != 0 && chroma_row < kHeight / 2) {
                size_t c = static_cast<size_t>(chroma_row) * (kWidth / 2) + j / 2;
                picture.u.at(c) = blend_value(a, p.cb[source], picture.u.at(c));
                picture.v.at(c) = blend_value(a, p.cr[source], picture.v.at(c));
            }
        }
    }
}

struct BlendCase {
    const char* name;
    int first, last;   // overlay band rows
    int shift;         // vertical-shift option
    int placed_first;  // picture row the band's first row lands on
};

const BlendCase kBlendCases[] = {
    {"InPlace", 20, 27, 0, 20},
    {"ShiftedDown", 20, 27, 5, 25},
    {"ShiftedUpToAnOddRow", 20, 27, -7, 13},
    {"LastRowNearTheBottomMovesUpToHeightMinus10", 30, 43, 0, 25},
    {"LargeShiftStopsAtHeightMinus10", 12, 15, 100, 35},
    {"FirstRowNearTheTopMovesDownToRow10", 3, 8, 0, 10},
    {"LargeNegativeShiftStopsAtRow10", 30, 33, -100, 10},
    {"BandTallerThanTheSafeAreaStartsAtRow10AndIsCut", 0, 45, 0, 10},
    {"WholePictureBand", 0, 47, 3, 10},
};

TEST(SubpicBlend, GivesTheFormulaValuesAtTheShiftedRows)
{
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        subpic_test_open(kWidth, kHeight, 1, c.shift);
        random_overlay(c.first, c.last, 7u + c.first * 31u + c.shift);
        Picture actual(11), expected(11);
        expected_blend(expected, c.shift);
        subpic_blend(actual.y.data(), actual.u.data(), actual.v.data());
        EXPECT_EQ(actual.y.bytes, expected.y.bytes);
        EXPECT_EQ(actual.u.bytes, expected.u.bytes);
        EXPECT_EQ(actual.v.bytes, expected.v.bytes);

        // Where the band went: the first changed row, and nothing in the ten
        // rows at either edge while the band fits between them.
        Picture untouched(11);
        int changed_first = -1;
        for (int row = 0; row < kHeight && changed_first < 0; ++row)
            for (int x = 0; x < kWidth; ++x)
                if (actual.y.at(row * kWidth + x) != untouched.y.at(row * kWidth + x)) {
                    changed_first = row;
                    break;
                }
        EXPECT_EQ(changed_first, c.placed_first);
        if (c.last - c.first + 1 <= kHeight - 20) {
            for (int x = 0; x < kWidth; ++x) {
                for (int row = 0; row < 10; ++row)
                    ASSERT_EQ(actual.y.at(row * kWidth + x), untouched.y.at(row * kWidth + x)) << row;
                for (int row = kHeight - 9; row < kHeight; ++row)
                    ASSERT_EQ(actual.y.at(row * kWidth + x), untouched.y.at(row * kWidth + x)) << row;
            }
        }
    }
}

TEST(SubpicBlend, KeptBandBlendsAsTheUnitJustParsed)
{
    // The title decoder blends a kept copy of the band when it hands a
    // picture out; it must give the very bytes of the overlay planes' blend.
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        subpic_test_open(kWidth, kHeight, 1, c.shift);
        random_overlay(c.first, c.last, 3u + c.last * 17u + c.shift);
        subpic_keep_unit();
        Picture direct(21), kept(21), untouched(21);
        subpic_blend(direct.y.data(), direct.u.data(), direct.v.data());
        EXPECT_TRUE(subpic_blend_at(0.0, kWidth, kHeight, kept.y.data(), kept.u.data(), kept.v.data()));
        EXPECT_NE(kept.y.bytes, untouched.y.bytes);
        EXPECT_EQ(kept.y.bytes, direct.y.bytes);
        EXPECT_EQ(kept.u.bytes, direct.u.bytes);
        EXPECT_EQ(kept.v.bytes, direct.v.bytes);
    }
}

// A box of pixel value 1 in palette entry `entry` (contrast 15) over columns
// 8-27 and the four rows from y1, shown from `start_ticks` to `stop_ticks`
// (1/88 s, -1: no stop sequence) after a time base of 0. An area whose x2
// lies before x1 draws nothing.
std::vector<uint8_t> box_unit(int y1, int entry, int start_ticks, int stop_ticks, bool empty = false)
{
    NibbleWriter top, bottom;
    top.end_of_line(1);
    top.end_of_line(1);
    bottom.end_of_line(1);
    bottom.end_of_line(1);
    SpuLayout layout;
    layout.top = top.bytes();
    layout.bottom = bottom.bytes();
    layout.commands = spu_join({spu_colour(static_cast<uint16_t>(entry << 4)), spu_contrast(0x00F0),
                                empty ? spu_area(27, 8, y1, y1 + 3) : spu_area(8, 27, y1, y1 + 3)});
    layout.start_delay = start_ticks;
    layout.stop_delay = stop_ticks;
    return spu_build(layout);
}

struct BoxUnit {
    int y1;            // first row of the box; -1: an empty unit
    int start_ticks;
    int stop_ticks;
};

struct ShownCase {
    const char* name;
    std::vector<BoxUnit> units;   // parsed in this order before any picture is blended
    double seconds;               // the picture's time
    int shown_y1;                 // first row of the box blended (after the shift), -1: none
};

// Rows 20, 30 and 40 keep the boxes apart and inside the rows 10..H-10.
const ShownCase kShownCases[] = {
    {"BeforeTheFirstStart", {{20, 88, 176}, {30, 176, 264}}, 0.99, -1},
    {"AtTheFirstStart", {{20, 88, 176}, {30, 176, 264}}, 1.0, 20},
    {"JustBeforeTheSecondStart", {{20, 88, 176}, {30, 176, 264}}, 1.99, 20},
    // The first unit's stop (2.0 + 0.3 s) reaches past the second start:
    // the second replaces it there.
    {"AtTheSecondStart", {{20, 88, 176}, {30, 176, 264}}, 2.0, 30},
    {"InsideBothIntervals", {{20, 88, 176}, {30, 176, 264}}, 2.3, 30},
    {"AtTheSecondStopWithItsExtraTime", {{20, 88, 176}, {30, 176, 264}}, 3.3, 30},
    {"AfterTheSecondStop", {{20, 88, 176}, {30, 176, 264}}, 3.31, -1},
    {"GapBetweenTwoUnits", {{20, 88, 132}, {30, 264, 300}}, 2.0, -1},
    // A unit that stops soon after its start still ends the one before.
    {"ReplacedPastTheNextUnitsOwnStop", {{20, 88, 264}, {30, 176, 150}}, 2.2, -1},
    {"NoStopSequenceShowsUntilReplaced", {{20, 88, -1}, {30, 880, -1}}, 9.9, 20},
    {"ReplacedByTheNextAtItsStart", {{20, 88, -1}, {30, 880, -1}}, 10.0, 30},
    {"AnEmptyUnitEndsTheDisplay", {{20, 88, -1}, {-1, 176, -1}}, 2.5, -1},
    {"BeforeTheEmptyUnitStarts", {{20, 88, -1}, {-1, 176, -1}}, 1.5, 20},
    {"OnlyTheLastEightUnitsAreKept",
     {{20, 88, 100}, {30, 176, 200}, {40, 264, 300}, {30, 352, 400}, {40, 440, 500},
      {30, 528, 600}, {40, 616, 700}, {30, 704, 800}, {40, 792, 900}},
     1.1, -1},
    {"TheEighthLastIsStillKept",
     {{20, 88, 100}, {30, 176, 200}, {40, 264, 300}, {30, 352, 400}, {40, 440, 500},
      {30, 528, 600}, {40, 616, 700}, {30, 704, 800}, {40, 792, 900}},
     2.1, 30},
};

TEST(SubpicBlendAt, ShowsTheLatestUnitBegunWhileItsIntervalHolds)
{
    for (const ShownCase& c : kShownCases) {
        SCOPED_TRACE(c.name);
        subpic_test_open(kWidth, kHeight);
        for (const BoxUnit& b : c.units)
            subpic_test_feed(box_unit(b.y1 < 0 ? 20 : b.y1, 5, b.start_ticks, b.stop_ticks, b.y1 < 0));
        std::vector<uint8_t> y(kWidth * kHeight, 128), u(kWidth * kHeight / 4, 100), v(kWidth * kHeight / 4, 150);
        const bool blended = subpic_blend_at(c.seconds, kWidth, kHeight, y.data(), u.data(), v.data());
        EXPECT_EQ(blended, c.shown_y1 >= 0);
        std::vector<int> rows;
        for (int row = 0; row < kHeight; ++row)
            if (y[static_cast<size_t>(row) * kWidth + 8] != 128)
                rows.push_back(row);
        const std::vector<int> want =
            c.shown_y1 < 0 ? std::vector<int>{}
                           : std::vector<int>{c.shown_y1, c.shown_y1 + 1, c.shown_y1 + 2, c.shown_y1 + 3};
        EXPECT_EQ(rows, want);
    }
}

TEST(SubpicBlendAt, OtherSizesAndAReopenBlendNothing)
{
    subpic_test_open(kWidth, kHeight);
    subpic_test_feed(box_unit(20, 5, 0, 88));
    Picture picture(6), untouched(6);
    // A picture of another size than the bands were drawn for.
    EXPECT_FALSE(subpic_blend_at(0.5, kWidth, kHeight - 16, picture.y.data(), picture.u.data(), picture.v.data()));
    EXPECT_FALSE(subpic_blend_at(0.5, kWidth - 16, kHeight, picture.y.data(), picture.u.data(), picture.v.data()));
    EXPECT_EQ(picture.y.bytes, untouched.y.bytes);
    // A seek starts the decoder afresh; a change of size drops the units too.
    subpic_init();
    EXPECT_FALSE(subpic_blend_at(0.5, kWidth, kHeight, picture.y.data(), picture.u.data(), picture.v.data()));
    subpic_test_feed(box_unit(20, 5, 0, 88));
    subpic_set_picture_geometry(kWidth, kHeight + 16, 1);
    subpic_set_picture_geometry(kWidth, kHeight, 1);
    EXPECT_FALSE(subpic_blend_at(0.5, kWidth, kHeight, picture.y.data(), picture.u.data(), picture.v.data()));
    subpic_test_feed(box_unit(20, 5, 0, 88));
    subpic_free_planes();
    EXPECT_FALSE(subpic_blend_at(0.5, kWidth, kHeight, picture.y.data(), picture.u.data(), picture.v.data()));
    EXPECT_EQ(picture.y.bytes, untouched.y.bytes);
    EXPECT_EQ(picture.u.bytes, untouched.u.bytes);
}

TEST(SubpicBlendUnit, AnOpaqueBoxOverAGreyPicture)
{
    // A box of value 1 (entry 5, contrast 15 -> alpha 240) over rows 20-23;
    // the picture is flat, so every blended pixel has one known value.
    subpic_test_open(kWidth, kHeight, 1, 2);
    subpic_test_feed(box_unit(20, 5, 0, 88));
    ASSERT_EQ(g_subpic.unit.band_first, 20);
    ASSERT_EQ(g_subpic.unit.band_last, 23);

    std::vector<uint8_t> y(kWidth * kHeight, 128), u(kWidth * kHeight / 4, 100), v(kWidth * kHeight / 4, 150);
    subpic_blend(y.data(), u.data(), v.data());
    uint8_t palette[16][3];
    subpic_test_palette(palette);
    const float f = 240.0f / 255.0f;
    const uint8_t box_y = static_cast<uint8_t>(static_cast<int>(f * palette[5][0] + (1.0f - f) * 128));
    const uint8_t box_u = static_cast<uint8_t>(static_cast<int>(f * palette[5][2] + (1.0f - f) * 100));
    const uint8_t box_v = static_cast<uint8_t>(static_cast<int>(f * palette[5][1] + (1.0f - f) * 150));
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            bool in_box = row >= 22 && row <= 25 && x >= 8 && x <= 27;
            ASSERT_EQ(y[row * kWidth + x], in_box ? box_y : 128) << x << "," << row;
        }
    }
    // Chroma rows 11 and 12 ((20 + 2) / 2 onward), columns 4..13.
    for (int row = 0; row < kHeight / 2; ++row) {
        for (int x = 0; x < kWidth / 2; ++x) {
            bool in_box = (row == 11 || row == 12) && x >= 4 && x <= 13;
            ASSERT_EQ(u[row * kWidth / 2 + x], in_box ? box_u : 100) << x << "," << row;
            ASSERT_EQ(v[row * kWidth / 2 + x], in_box ? box_v : 150) << x << "," << row;
        }
    }
}

TEST(SubpicBlendUnit, NoOverlayOrNoPlanesBlendsNothing)
{
    subpic_test_open(kWidth, kHeight);
    Picture picture(3), untouched(3);
    subpic_blend(picture.y.data(), picture.u.data(), picture.v.data());   // nothing parsed yet
    EXPECT_EQ(picture.y.bytes, untouched.y.bytes);
    random_overlay(10, 20, 5);
    subpic_free_planes();
    subpic_blend(picture.y.data(), picture.u.data(), picture.v.data());
    EXPECT_EQ(picture.y.bytes, untouched.y.bytes);
    EXPECT_FALSE(subpic_is_shown_at(0.0));
}

TEST(SubpicBlendUnit, OtherChromaFormatsLeaveChromaAlone)
{
    subpic_test_open(kWidth, kHeight);
    subpic_set_picture_geometry(kWidth, kHeight, 2);
    random_overlay(20, 27, 9);
    Picture picture(4), untouched(4);
    subpic_blend(picture.y.data(), picture.u.data(), picture.v.data());
    EXPECT_NE(picture.y.bytes, untouched.y.bytes);
    EXPECT_EQ(picture.u.bytes, untouched.u.bytes);
    EXPECT_EQ(picture.v.bytes, untouched.v.bytes);
}

}  // namespace
