// Hand-built units: assembly, control sequences, run-length codes.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"
#include "tests/engine/subpic/spu_builder.h"
#include "tests/engine/subpic/subpic_test_support.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Area (8,10)-(27,13): 20 pixels by 4 lines; value v shows palette entry v,
// every value fully visible.
SpuLayout box_layout(const NibbleWriter& top, const NibbleWriter& bottom)
{
    // Start delay is left at SpuLayout's default. The stop delay of 88 ticks is one second at the
    // 88-per-second scale the time cases use.
    SpuLayout layout;
    layout.top = top.bytes();
    layout.bottom = bottom.bytes();
    layout.commands = spu_join({spu_colour(0x3210), spu_contrast(0xFFFF), spu_area(8, 27, 10, 13)});
    layout.stop_delay = 88;
    return layout;
}

// A bottom field of two lines, each an end-of-line code filled with value 0.
NibbleWriter blank_field()
{
    NibbleWriter w;
    w.end_of_line(0);
    w.end_of_line(0);
    return w;
}

struct CodeCase {
    const char* name;
    std::vector<int> nibbles;   // top field from line 0
    const char* line0;          // picture row 10, columns 8..27
    const char* line2;          // picture row 12
};

const CodeCase kCodeCases[] = {
    CodeCase{"FourBitCode", {0x5}, "1...................", "...................."},
    CodeCase{"EightBitCode", {0x1, 0xB}, "333333..............", "...................."},
    CodeCase{"TwelveBitCode", {0x0, 0x4, 0x7}, "33333333333333333...", "...................."},
    CodeCase{"SixteenBitCodeLongerThanTheLine", {0x0, 0x1, 0x0, 0x2}, "22222222222222222222", "...................."},
    CodeCase{"EndOfLineFillsWithItsColour", {0x0, 0x0, 0x0, 0x3}, "33333333333333333333", "...................."},
    CodeCase{"EndOfLineAfterARun", {0x5, 0x0, 0x0, 0x0, 0x2, 0x0, 0x9}, "12222222222222222222", "11.................."},
    CodeCase{"RunEndingAtTheEdgeStartsTheNextLine", {0x0, 0x5, 0x2, 0x0, 0x5}, "22222222222222222222", "1..................."},
    CodeCase{"OverflowIsSkippedOnTheNextLine", {0x0, 0x6, 0x6, 0x0, 0x5}, "22222222222222222222", ".....1.............."},
    // A line's codes end on a byte boundary: the nibble after a line's
    // last code is padding.
    CodeCase{"LineEndSkipsThePadNibble", {0x5, 0x0, 0x0, 0x0, 0x1, 0xF, 0x5}, "11111111111111111111", "1..................."},
};

TEST(SubpicUnits, CodesDrawTheirRuns)
{
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.name);
        subpic_test_open(kWidth, kHeight);
        NibbleWriter top;
        for (int n : c.nibbles)
            top.nibble(n);
        // Pads the field to a whole byte.
        top.align();
        subpic_test_feed(spu_build(box_layout(top, blank_field())));
        ASSERT_TRUE(g_subpic.unit.on_hand);
        EXPECT_EQ(subpic_test_row(8, 10, 20), c.line0);
        EXPECT_EQ(subpic_test_row(8, 12, 20), c.line2);
        // Nothing left or right of the area.
        EXPECT_EQ(subpic_test_alpha(7, 10), 0);
        EXPECT_EQ(subpic_test_alpha(28, 10), 0);
    }
}

TEST(SubpicUnits, SixteenBitCodesDrawUpTo255Pixels)
{
    // 320 columns so that one line can hold 64 + 255 + 1 pixels across area 0 to 319.
    subpic_test_open(320, kHeight);
    NibbleWriter top;
    top.nibbles({0x0, 0x1, 0x0, 0x2});   // 64 pixels of value 2
    top.nibbles({0x0, 0x3, 0xF, 0xD});   // 255 pixels of value 1
    // After 64 + 255 = 319 pixels, the end-of-line fill covers the single remaining column with
    // value 3.
    top.end_of_line(3);
    top.end_of_line(0);
    SpuLayout layout = box_layout(top, blank_field());
    layout.commands = spu_join({spu_colour(0x3210), spu_contrast(0xFFFF), spu_area(0, 319, 10, 13)});
    subpic_test_feed(spu_build(layout));
    EXPECT_EQ(subpic_test_row(0, 10, 320), std::string(64, '2') + std::string(255, '1') + "3");
}

TEST(SubpicUnits, BothFieldsAreDecodedToTheEndOfTheirData)
{
    // The bottom field's two lines lie in the last 4 bytes before the control
    // data; both must be drawn.
    subpic_test_open(kWidth, kHeight);
    NibbleWriter top;
    top.end_of_line(1);
    top.end_of_line(1);
    NibbleWriter bottom;
    bottom.end_of_line(2);
    bottom.end_of_line(3);
    // Four bytes means the bottom field ends exactly where the control data begins, so its last
    // code is at the edge of the field.
    ASSERT_EQ(bottom.bytes().size(), 4u);
    subpic_test_feed(spu_build(box_layout(top, bottom)));
    EXPECT_EQ(subpic_test_row(8, 10, 20), std::string(20, '1'));
    EXPECT_EQ(subpic_test_row(8, 11, 20), std::string(20, '2'));
    EXPECT_EQ(subpic_test_row(8, 12, 20), std::string(20, '1'));
    EXPECT_EQ(subpic_test_row(8, 13, 20), std::string(20, '3'));
    EXPECT_EQ(subpic_test_row(8, 14, 20), std::string(20, '.'));
    // The band spans all four area rows, because every row received a visible value.
    EXPECT_EQ(g_subpic.unit.band_first, 10);
    EXPECT_EQ(g_subpic.unit.band_last, 13);
}

TEST(SubpicUnits, BandHoldsTheRowsThatReceivedVisiblePixels)
{
    // Only value 1 is visible (contrast word 0x00F0). Line 0: a run of
    // value 1 ending exactly at the right edge; line 2: value 0 only;
    // bottom field: line 1 value 0, line 3 one visible pixel.
    subpic_test_open(kWidth, kHeight);
    NibbleWriter top;
    top.run(20, 1);
    top.align();
    top.end_of_line(0);
    NibbleWriter bottom;
    bottom.end_of_line(0);
    bottom.run(1, 1);
    bottom.end_of_line(0);
    SpuLayout layout = box_layout(top, bottom);
    layout.commands = spu_join({spu_colour(0x3210), spu_contrast(0x00F0), spu_area(8, 27, 10, 13)});
    subpic_test_feed(spu_build(layout));
    EXPECT_EQ(g_subpic.unit.band_first, 10);
    EXPECT_EQ(g_subpic.unit.band_last, 13);
    // Only a row's own visible pixels count: without line 3's pixel the
    // band ends at row 10.
    NibbleWriter plain_bottom;
    plain_bottom.end_of_line(0);
    plain_bottom.end_of_line(0);
    layout.bottom = plain_bottom.bytes();
    // The same decoder state is reused; this second unit recomputes the band from its own pixels.
    subpic_test_feed(spu_build(layout));
    EXPECT_EQ(g_subpic.unit.band_first, 10);
    EXPECT_EQ(g_subpic.unit.band_last, 10);
}

TEST(SubpicUnits, OddAreaHeightStopsEachFieldAtTheAreaBottom)
{
    // Three lines: top field 0 and 2, bottom field 1. Extra lines coded in
    // each field must not be drawn below the area.
    subpic_test_open(kWidth, kHeight);
    NibbleWriter top;
    for (int i = 0; i < 4; ++i)
        top.end_of_line(1);
    NibbleWriter bottom;
    for (int i = 0; i < 4; ++i)
        bottom.end_of_line(2);
    SpuLayout layout = box_layout(top, bottom);
    // Area rows 10 to 12: the top field draws rows 10 and 12, the bottom field row 11. Each field
    // codes four lines.
    layout.commands = spu_join({spu_colour(0x3210), spu_contrast(0xFFFF), spu_area(8, 27, 10, 12)});
    subpic_test_feed(spu_build(layout));
    EXPECT_EQ(subpic_test_row(8, 10, 20), std::string(20, '1'));
    EXPECT_EQ(subpic_test_row(8, 11, 20), std::string(20, '2'));
    EXPECT_EQ(subpic_test_row(8, 12, 20), std::string(20, '1'));
    for (int row = 13; row < 20; ++row)
        EXPECT_EQ(subpic_test_row(8, row, 20), std::string(20, '.')) << "row " << row;
}

// Both words are read from value 3 in the top nibble down to value 0 in the bottom nibble. Alpha
// is the contrast times 16, so 15 gives 240 and 7 gives 112.
TEST(SubpicUnits, MapsPickPaletteEntriesAndContrastByPixelValue)
{
    // Colour word 0x9A5C: value 3 -> entry 9, 2 -> 10, 1 -> 5, 0 -> 12.
    // Contrast word 0x0F70: value 3 -> 0, 2 -> 15, 1 -> 7, 0 -> 0.
    subpic_test_open(kWidth, kHeight);
    NibbleWriter top;
    top.line({0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    top.end_of_line(0);
    SpuLayout layout = box_layout(top, blank_field());
    layout.commands = spu_join({spu_colour(0x9A5C), spu_contrast(0x0F70), spu_area(8, 27, 10, 13)});
    subpic_test_feed(spu_build(layout));
    uint8_t palette[16][3];
    subpic_test_palette(palette);
    // Indexed by pixel value 0 to 3. 0x9A5C gives value 0 entry 12, value 1 entry 5, value 2 entry
    // 10, value 3 entry 9.
    const int entry[4] = {12, 5, 10, 9};
    const int contrast[4] = {0, 7, 15, 0};
    const int values[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (int i = 0; i < 8; ++i) {
        size_t at = 10u * kWidth + 8 + i;
        int v = values[i];
        EXPECT_EQ(g_subpic.planes.alpha[at], contrast[v] * 16) << i;
        EXPECT_EQ(g_subpic.planes.y[at], palette[entry[v]][0]) << i;
        EXPECT_EQ(g_subpic.planes.cr[at], palette[entry[v]][1]) << i;
        EXPECT_EQ(g_subpic.planes.cb[at], palette[entry[v]][2]) << i;
    }
}

// 0x7300 maps values 0 and 1 to entry 0 and values 2 and 3 to entries 3 and 7. Without the colour
// flag, entry 0 gives Y 0 and every other entry Y 255, with chroma fixed at 128.
TEST(SubpicUnits, WithoutTheColourFlagEntryZeroIsBlackAndTheRestWhite)
{
    subpic_test_open(kWidth, kHeight, /*colour_flag=*/0);
    NibbleWriter top;
    top.line({0, 1, 2, 3}, true);
    top.end_of_line(0);
    SpuLayout layout = box_layout(top, blank_field());
    layout.commands = spu_join({spu_colour(0x7300), spu_contrast(0xFFFF), spu_area(8, 27, 10, 13)});
    subpic_test_feed(spu_build(layout));
    const uint8_t expected[4] = {0, 0, 255, 255};
    for (int v = 0; v < 4; ++v) {
        size_t at = 10u * kWidth + 8 + v;
        EXPECT_EQ(g_subpic.planes.y[at], expected[v]) << v;
        EXPECT_EQ(g_subpic.planes.cb[at], 128) << v;
        EXPECT_EQ(g_subpic.planes.cr[at], 128) << v;
    }
}

TEST(SubpicUnits, MissingCommandsLeaveAOnePixelAreaAtTheOriginWithZeroMaps)
{
    subpic_test_open(kWidth, kHeight);
    // Header, one run-length byte (code 0x5 twice), one sequence of just 0xFF.
    std::vector<uint8_t> unit = {0x00, 0x0A, 0x00, 0x05, 0x55, 0x00, 0x00, 0x00, 0x05, 0xFF};
    subpic_test_feed(unit);
    ASSERT_TRUE(g_subpic.unit.on_hand);
    EXPECT_EQ(g_subpic.unit.x1, 0);
    EXPECT_EQ(g_subpic.unit.y2, 0);
    uint8_t palette[16][3];
    subpic_test_palette(palette);
    EXPECT_EQ(subpic_test_alpha(0, 0), 0);                  // contrast map 0
    EXPECT_EQ(subpic_test_luma(0, 0), palette[0][0]);       // colour map 0
    // Index 1 is pixel (1,0), outside the one-pixel area, and its Y stays 0.
    EXPECT_EQ(g_subpic.planes.y[1], 0);                      // outside the area
    EXPECT_GT(g_subpic.unit.band_first, g_subpic.unit.band_last);
    // The self-linked first sequence gives no stop time.
    EXPECT_TRUE(std::isinf(g_subpic.unit.display_stop));
}

struct TimeCase {
    const char* name;
    int start_delay;
    int stop_delay;   // -1: the first sequence points to itself
    double time_base;
    double start;
    double stop;
};

// start is base + start_delay / 88 and stop is base + stop_delay / 88 + 0.3. In the first case
// that is 10 + 0.5 = 10.5 and 10 + 2 + 0.3 = 12.3.
const TimeCase kTimeCases[] = {
    {"StartAndStop", 44, 176, 10.0, 10.0 + 44 / 88.0, 10.0 + 176 / 88.0 + 0.3},
    {"ZeroDelays", 0, 0, 2.5, 2.5, 2.8},
    {"SelfPointingFirstSequenceShowsUntilTheNextUnit", 88, -1, 1.0, 2.0,
     std::numeric_limits<double>::infinity()},
};

TEST(SubpicUnits, DisplayTimesFollowTheDelays)
{
    for (const TimeCase& c : kTimeCases) {
        SCOPED_TRACE(c.name);
        subpic_test_open(kWidth, kHeight);
        NibbleWriter top;
        top.end_of_line(1);
        top.end_of_line(1);
        SpuLayout layout = box_layout(top, blank_field());
        layout.start_delay = c.start_delay;
        layout.stop_delay = c.stop_delay;
        subpic_test_feed(spu_build(layout), c.time_base);
        ASSERT_TRUE(g_subpic.unit.on_hand);
        EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, c.start);
        if (std::isinf(c.stop))
            EXPECT_TRUE(std::isinf(g_subpic.unit.display_stop));
        else
            EXPECT_DOUBLE_EQ(g_subpic.unit.display_stop, c.stop);
        // The overlay is shown from the start time inclusive up to and including the stop time; a
        // self-linked unit is checked far ahead.
        EXPECT_FALSE(subpic_is_shown_at(c.start - 0.001));
        EXPECT_TRUE(subpic_is_shown_at(c.start));
        EXPECT_TRUE(subpic_is_shown_at(std::isinf(c.stop) ? 1e9 : c.stop));
    }
}

TEST(SubpicUnits, ThreeSequencesTakeTheLastStop)
{
    subpic_test_open(kWidth, kHeight);
    NibbleWriter top;
    top.end_of_line(1);
    top.end_of_line(1);
    auto unit = spu_build(box_layout(top, blank_field()));
    // Append a third sequence (delay 264) and link the second to it.
    int second = unit[2] << 8 | unit[3];
    second += 4 + static_cast<int>(spu_join({spu_colour(0), spu_contrast(0), spu_area(0, 0, 0, 0),
                                             spu_offsets(0, 0)}).size()) + 1;
    int third = static_cast<int>(unit.size());
    // The second sequence must currently link to itself, so that it is the last one before it is
    // relinked.
    ASSERT_EQ(unit[second + 2] << 8 | unit[second + 3], second);
    unit[second + 2] = static_cast<uint8_t>(third >> 8);
    unit[second + 3] = static_cast<uint8_t>(third);
    // The third sequence: delay 0x0108 = 264, a link to itself, command 0x02, then 0xFF.
    unit.insert(unit.end(), {0x01, 0x08, static_cast<uint8_t>(third >> 8), static_cast<uint8_t>(third), 0x02, 0xFF});
    int size = static_cast<int>(unit.size());
    // The size word must match the grown unit, or the appended bytes would lie outside it.
    unit[0] = static_cast<uint8_t>(size >> 8);
    unit[1] = static_cast<uint8_t>(size);
    subpic_test_feed(unit, 1.0);
    // 1.0 + 264 / 88 + 0.3 = 4.3: the stop comes from the last sequence, not the second.
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_stop, 1.0 + 264 / 88.0 + 0.3);
}

// A 10 by 4 area starting at x1, shown for one second from `delay`.
std::vector<uint8_t> simple_unit(int x1, int delay = 0)
{
    NibbleWriter top;
    top.end_of_line(1);
    top.end_of_line(1);
    NibbleWriter bottom = blank_field();
    SpuLayout layout;
    layout.top = top.bytes();
    layout.bottom = bottom.bytes();
    layout.commands = spu_join({spu_colour(0x3210), spu_contrast(0xFFFF), spu_area(x1, x1 + 9, 10, 13)});
    layout.start_delay = delay;
    layout.stop_delay = delay + 88;
    return spu_build(layout);
}

TEST(SubpicAssembly, AUnitSplitOverThreePayloadsIsParsedWhenTheThirdArrives)
{
    subpic_test_open(kWidth, kHeight);
    auto unit = simple_unit(4);
    ASSERT_GT(unit.size(), 6u);
    subpic_begin_packet(1, 3.0);
    // One byte is not yet a whole size word, so nothing can be parsed.
    subpic_add_data(unit.data(), 1);   // not even the header
    EXPECT_EQ(g_subpic.counters.units_parsed, 0);
    // Packets without a time stamp continue the unit already being assembled.
    subpic_begin_packet(0, 0.0);
    subpic_add_data(unit.data() + 1, 4);
    EXPECT_EQ(g_subpic.counters.units_parsed, 0);
    EXPECT_FALSE(g_subpic.unit.on_hand);
    subpic_begin_packet(0, 0.0);
    subpic_add_data(unit.data() + 5, static_cast<int>(unit.size()) - 5);
    EXPECT_EQ(g_subpic.counters.units_parsed, 1);
    EXPECT_TRUE(g_subpic.unit.on_hand);
    // The time base is that of the packet that began the unit.
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 3.0);
    EXPECT_EQ(subpic_test_row(4, 10, 10), std::string(10, '1'));
}

TEST(SubpicAssembly, TwoUnitsInOnePayloadAreBothParsedAndTheSecondStays)
{
    subpic_test_open(kWidth, kHeight);
    auto both = simple_unit(4);
    auto second = simple_unit(30, 44);
    both.insert(both.end(), second.begin(), second.end());
    subpic_test_feed(both, 1.0);
    EXPECT_EQ(g_subpic.counters.units_parsed, 2);
    EXPECT_EQ(g_subpic.unit.x1, 30);
    // The second unit's delay of 44 ticks adds 0.5 to the 1.0 base.
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 1.5);
    // The first unit's pixels are gone: each unit clears the alpha plane.
    EXPECT_EQ(subpic_test_row(4, 10, 10), std::string(10, '.'));
    EXPECT_EQ(subpic_test_row(30, 10, 10), std::string(10, '1'));
}

TEST(SubpicAssembly, PayloadsBeforeTheFirstTimeStampAreIgnored)
{
    // After a seek the first packets are usually a unit's middle.
    subpic_test_open(kWidth, kHeight);
    auto unit = simple_unit(4);
    subpic_begin_packet(0, 0.0);
    // With no time-stamped packet yet, the bytes are discarded and the assembly buffer stays
    // empty.
    subpic_add_data(unit.data() + 6, static_cast<int>(unit.size()) - 6);
    EXPECT_EQ(g_subpic.assembly.fill, 0);
    subpic_test_feed(unit, 2.0);
    EXPECT_EQ(g_subpic.counters.units_parsed, 1);
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 2.0);
}

TEST(SubpicAssembly, ATimeStampInsideAUnitDropsTheUnfinishedUnit)
{
    subpic_test_open(kWidth, kHeight);
    auto first = simple_unit(4);
    auto second = simple_unit(30);
    subpic_begin_packet(1, 1.0);
    // Only 8 bytes of the first unit arrive before a new time stamp; that unit is counted as
    // dropped.
    subpic_add_data(first.data(), 8);
    subpic_test_feed(second, 2.0);
    EXPECT_EQ(g_subpic.counters.units_parsed, 1);
    EXPECT_EQ(g_subpic.counters.units_dropped, 1);
    EXPECT_EQ(g_subpic.unit.x1, 30);
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 2.0);
}

TEST(SubpicAssembly, WithoutPacketHandOverEveryPayloadIsTaken)
{
    subpic_test_open(kWidth, kHeight);
    auto unit = simple_unit(4);
    // Without subpic_begin_packet after open, data is taken as it comes. This size-0 header is
    // dropped, and the unit that follows is parsed with time base 0.
    std::vector<uint8_t> junk = {0x00, 0x00, 0x00, 0x00};   // size 0: dropped
    subpic_add_data(junk.data(), 4);
    subpic_add_data(unit.data(), static_cast<int>(unit.size()));
    EXPECT_EQ(g_subpic.counters.units_dropped, 1);
    EXPECT_EQ(g_subpic.counters.units_parsed, 1);
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 0.0);
}

TEST(SubpicAssembly, AGeometryChangeMakesThePlanesAgain)
{
    subpic_test_open(kWidth, kHeight);
    subpic_test_feed(simple_unit(4));
    ASSERT_TRUE(g_subpic.unit.on_hand);
    // The same geometry keeps the overlay on hand.
    subpic_set_picture_geometry(kWidth, kHeight, 1);   // unchanged: kept
    EXPECT_TRUE(g_subpic.unit.on_hand);
    subpic_set_picture_geometry(32, 16, 1);
    // The alpha and chroma planes are made at the full picture size, 512 entries here.
    EXPECT_EQ(g_subpic.planes.alpha.size(), 32u * 16u);
    EXPECT_EQ(g_subpic.planes.cb.size(), 32u * 16u);
    EXPECT_FALSE(g_subpic.unit.on_hand);
    EXPECT_FALSE(subpic_is_shown_at(0.5));
    // A unit reaching past the new size is clipped to it.
    subpic_test_feed(simple_unit(25));
    EXPECT_TRUE(g_subpic.unit.on_hand);
    EXPECT_EQ(g_subpic.unit.band_last, 13);
}

TEST(SubpicOptions, StreamChoicesOutside0To31MeanNone)
{
    const struct { int32_t stream; int32_t selected; } cases[] = {
        {0, 0}, {31, 31}, {-1, -1}, {32, -1}, {255, -1}, {-2147483647, -1}};
    // Only streams 0 to 31 are chosen; every other value reads back as -1 and matches no stream.
    for (const auto& c : cases) {
        subpic_set_options(c.stream, 1, 0);
        EXPECT_EQ(subpic_selected_stream(), c.selected) << c.stream;
        EXPECT_EQ(subpic_stream_is_chosen(c.stream), c.selected >= 0) << c.stream;
    }
}

}  // namespace
