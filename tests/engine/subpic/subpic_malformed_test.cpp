// Hand-built broken units: each is fed whole, byte by byte and in random
// pieces; none may read or write outside its buffers (the sanitizers watch),
// and a good unit after it is decoded again.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"
#include "tests/engine/subpic/spu_builder.h"
#include "tests/engine/subpic/subpic_test_support.h"

namespace {

// The picture every case is decoded into; some areas below are placed relative to it so that they
// cross its right and bottom edges.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits of value big-endian, so 0x1234 puts 0x12 at `at` and 0x34 at `at + 1`.
// Both positions must already exist in the vector.
void put_word(Bytes& bytes, size_t at, int value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

// Header, `rle`, then `control` (whose next-sequence offsets the caller
// wrote, knowing the control data starts at 4 + rle.size()).
Bytes unit_of(const Bytes& rle, const Bytes& control)
{
    // At its size, filled in place: GCC 12 warns falsely on an insert into
    // a vector made from a short list.
    Bytes unit(4 + rle.size() + control.size());
    // The inner copy places rle at offset 4 and returns the position just past it, where the outer
    // copy then places the control bytes.
    std::copy(control.begin(), control.end(), std::copy(rle.begin(), rle.end(), unit.begin() + 4));
    // Word 0 holds the whole unit's size and word 2 the control data's offset. With the 4-byte
    // two_lines() and a 9-byte control block these are 17 and 8.
    put_word(unit, 0, static_cast<int>(unit.size()));
    put_word(unit, 2, static_cast<int>(4 + rle.size()));
    return unit;
}

// Run-length data of two lines, each a single end-of-line code, filled with value 1 and value 2.
// That is four nibbles per line, so 4 bytes in all, and the control data after it starts at 8.
Bytes two_lines()
{
    NibbleWriter w;
    w.end_of_line(1);
    w.end_of_line(2);
    return w.bytes();
}

// One sequence at `at` pointing to itself, with `commands` and 0xFF.
Bytes sequence_at(int at, const Bytes& commands)
{
    // Layout: a delay word left at 0, the next-sequence word set to `at`, the commands, then the
    // 0xFF end marker. The size is 4 + commands + 1.
    Bytes s(4 + commands.size() + 1);
    put_word(s, 2, at);
    std::copy(commands.begin(), commands.end(), s.begin() + 4);
    s.back() = 0xFF;
    return s;
}

// control is where unit_of will place the sequence, so passing it to sequence_at makes the
// sequence link to itself. Field offsets 4 and 4 make both fields read the run-length data that
// starts right after the header.
Bytes with_area(int x1, int x2, int y1, int y2, const Bytes& rle)
{
    int control = 4 + static_cast<int>(rle.size());
    return unit_of(rle, sequence_at(control, spu_join({spu_colour(0x3210), spu_contrast(0xFFFF),
                                                       spu_area(x1, x2, y1, y2), spu_offsets(4, 4)})));
}

// The reference unit: area (8,10)-(27,13), 20 by 4 pixels, with a zero start delay. check_case
// expects picture row 10, columns 8 to 27, to show twenty pixels of value 1 after it.
Bytes good_unit()
{
    return with_area(8, 27, 10, 13, two_lines());
}

struct MalformedCase {
    const char* name;
    std::function<Bytes()> make;
    int parsed;     // units parsed
    int on_hand;    // 1 overlay on hand, 0 none, -1 either
};

// parsed is the expected units_parsed after the broken unit, and on_hand is the expected overlay
// state. -1 leaves on_hand unchecked for cases whose sequence is cut off.
const MalformedCase kCases[] = {
    {"ZeroSize", [] { return Bytes{0, 0, 0, 0, 0, 0, 0, 0}; }, 0, 0},
    {"SizeBelowTheHeader", [] { return Bytes{0, 3, 0, 2, 0xFF}; }, 0, 0},
    {"AllOnes", [] { return Bytes(64, 0xFF); }, 0, 0},
    {"ControlOffsetInsideTheHeader", [] { auto u = good_unit(); put_word(u, 2, 2); return u; }, 0, 0},
    {"ControlOffsetAtTheSize", [] { auto u = good_unit(); put_word(u, 2, static_cast<int>(u.size())); return u; }, 0, 0},
    {"ControlOffsetPastTheSize", [] { auto u = good_unit(); put_word(u, 2, 0x7FFF); return u; }, 0, 0},
    {"SizeLargerThanTheData", [] { auto u = good_unit(); put_word(u, 0, 0xFFFF); return u; }, 0, 0},
    {"NoWholeSequenceHeader", [] { return unit_of(two_lines(), Bytes{0, 0}); }, 1, 0},
    {"CommandCutByTheUnitEnd",
     [] { return unit_of(two_lines(), Bytes{0, 0, 0, 8, 0x05, 0x00, 0x80}); }, 1, -1},
    {"NoEndOfCommands",
     [] { return unit_of(two_lines(), spu_join({Bytes{0, 0, 0, 8}, spu_colour(0x3210), spu_contrast(0xFFFF)})); }, 1, -1},
    {"FieldOffsetsPastTheEnd",
     [] { return unit_of(two_lines(), sequence_at(8, spu_join({spu_contrast(0xFFFF), spu_area(0, 9, 0, 3), spu_offsets(0xFFFF, 0xFFF0)}))); }, 1, 1},
    {"FieldOffsetsInsideTheHeader",
     [] { return unit_of(two_lines(), sequence_at(8, spu_join({spu_contrast(0xFFFF), spu_area(0, 9, 0, 3), spu_offsets(0, 2)}))); }, 1, 1},
    {"FieldOffsetsInsideTheControlData",
     [] { return unit_of(two_lines(), sequence_at(8, spu_join({spu_contrast(0xFFFF), spu_area(0, 9, 0, 3), spu_offsets(9, 12)}))); }, 1, 1},
    {"BottomFieldBeforeTheTopField",
     [] { return unit_of(two_lines(), sequence_at(8, spu_join({spu_contrast(0xFFFF), spu_area(0, 9, 0, 3), spu_offsets(6, 4)}))); }, 1, 1},
    {"InvertedAreaWidth", [] { return with_area(27, 8, 10, 13, two_lines()); }, 1, 0},
    {"InvertedAreaHeight", [] { return with_area(8, 27, 13, 10, two_lines()); }, 1, 0},
    {"AreaFarOutsideThePicture", [] { return with_area(4000, 4095, 4000, 4095, two_lines()); }, 1, 1},
    {"AreaAcrossTheRightAndBottomEdges", [] { return with_area(kWidth - 5, kWidth + 50, kHeight - 1, kHeight + 10, two_lines()); }, 1, 1},
    {"WholeAreaOf4096Pixels",
     [] {
         // Forty 4096-pixel runs cycling through values 0 to 3, in a 4096 by 4096 area. Nearly all
         // of that area lies outside the 64x48 picture.
         NibbleWriter w;
         for (int i = 0; i < 40; ++i)
             w.long_run(4096, i & 3);
         return with_area(0, 4095, 0, 4095, w.bytes());
     }, 1, 1},
    {"RunsPastTheRightEdgeOnEveryLine",
     [] {
         // Two hundred 255-pixel runs in a 10-pixel-wide area, so every line overflows far past
         // the area's right edge.
         NibbleWriter w;
         for (int i = 0; i < 200; ++i)
             w.run(255, 1);
         return with_area(8, 17, 10, 30, w.bytes());
     }, 1, 1},
    {"MoreLinesThanTheArea",
     [] {
         // A hundred coded lines for an area of only six rows (40 to 45).
         NibbleWriter w;
         for (int i = 0; i < 100; ++i)
             w.end_of_line(3);
         return with_area(0, 9, 40, 45, w.bytes());
     }, 1, 1},
    {"CodeCutByTheFieldEnd", [] { return with_area(0, 9, 0, 3, Bytes{0x00, 0x10}); }, 1, 1},
    {"SelfPointingSequenceFollowedByJunk",
     [] {
         // The control data starts at 4 + 4 = 8 here, so this sequence links to itself.
         auto control = sequence_at(6 + 2, spu_join({spu_area(0, 9, 0, 3)}));
         // Bytes after the sequence's 0xFF end marker; no sequence link points at them.
         control.insert(control.end(), {0x12, 0x34, 0x00, 0x00, 0x99, 0xFF, 0x03});
         return unit_of(two_lines(), control);
     }, 1, 1},
    {"SequencesPointingBackwards",
     [] {
         // Three sequences each pointing to the first.
         Bytes control = {0x00, 0x00, 0x00, 0x06, 0x01, 0xFF,
                          0x00, 0x01, 0x00, 0x06, 0x01, 0xFF,
                          0x00, 0x02, 0x00, 0x06, 0x01, 0xFF};
         return unit_of(two_lines(), control);
     }, 1, 1},
    {"ThousandsOfEmptySequences",
     [] {
         Bytes control;
         int at = 6;
         for (int i = 0; i < 5000; ++i, at += 5)
             control.insert(control.end(), {0x00, 0x01, static_cast<uint8_t>((at + 5) >> 8), static_cast<uint8_t>(at + 5), 0xFF});
         return unit_of(two_lines(), control);
     }, 1, 1},
    {"UnknownCommands",
     [] { return unit_of(two_lines(), sequence_at(6, Bytes{0x07, 0x08, 0x80, 0xFE, 0x00, 0x01, 0x02})); }, 1, 1},
    {"LargestUnit",
     [] {
         // Each group of nibbles 0,0,0,1 is an end-of-line code of value 1. Groups are added until
         // the run-length data passes 65400 bytes.
         NibbleWriter w;
         while (w.bytes().size() < 65400)
             w.nibbles({0x0, 0x0, 0x0, 0x1});
         Bytes u = with_area(0, 63, 0, 47, w.bytes());
         // 65535 is the largest size the 16-bit size word can hold. The control offset that
         // with_area wrote is left unchanged, so the 0xFF padding follows the sequence inside the
         // unit.
         u.resize(65535, 0xFF);   // trailing bytes inside the unit
         put_word(u, 0, 65535);
         return u;
     }, 1, 1},
};

// The three ways the same bytes are handed over; check_case runs each of them in turn.
enum class Feed { Whole, ByteByByte, RandomPieces };

// All modes open a single packet with a time stamp at base 1.0, so every piece belongs to one unit
// start. In RandomPieces, piece lengths are 1 to 700 bytes drawn from an mt19937, so a given seed
// gives the same split every run.
void feed(const Bytes& bytes, Feed mode, uint32_t seed)
{
    subpic_begin_packet(1, 1.0);
    if (mode == Feed::Whole) {
        subpic_add_data(bytes.data(), static_cast<int>(bytes.size()));
        return;
    }
    std::mt19937 random(seed);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = mode == Feed::ByteByByte ? 1 : 1 + random() % 700;
        // Trims the last piece to the bytes that remain.
        n = std::min(n, bytes.size() - at);
        subpic_add_data(bytes.data() + at, static_cast<int>(n));
        at += n;
    }
}

// For each feed mode, resets the decoder with subpic_test_open and feeds the broken unit. It then
// checks the counters and bounds, blends into a flat picture, and finally requires the good unit
// to decode as if nothing had come before.
void check_case(const MalformedCase& c)
{
    const Bytes bytes = c.make();
    for (Feed mode : {Feed::Whole, Feed::ByteByByte, Feed::RandomPieces}) {
        // Failures are tagged with the mode number: 0 Whole, 1 ByteByByte, 2 RandomPieces.
        SCOPED_TRACE(static_cast<int>(mode));
        subpic_test_open(kWidth, kHeight);
        feed(bytes, mode, 99);
        EXPECT_EQ(g_subpic.counters.units_parsed, c.parsed);
        if (c.on_hand >= 0) {
            EXPECT_EQ(g_subpic.unit.on_hand, c.on_hand == 1);
        }
        // The assembly buffer's fill may never exceed its capacity, whatever size word the unit
        // claims.
        EXPECT_LE(g_subpic.assembly.fill, kSubpicUnitBufferSize);
        EXPECT_EQ(g_subpic.planes.alpha.size(), static_cast<size_t>(kWidth * kHeight));
        // Band rows stay inside the picture.
        if (g_subpic.unit.band_first <= g_subpic.unit.band_last) {
            EXPECT_GE(g_subpic.unit.band_first, 0);
            EXPECT_LT(g_subpic.unit.band_last, kHeight);
        }
        // A grey picture with quarter-size U and V planes, blended with whatever overlay state the
        // broken unit left.
        std::vector<uint8_t> y(kWidth * kHeight, 50), u(kWidth * kHeight / 4, 60), v(kWidth * kHeight / 4, 70);
        subpic_blend(y.data(), u.data(), v.data());

        // The next unit begins in a packet with a time stamp and decodes.
        const Bytes good = good_unit();
        // This packet carries a time stamp, so it starts a new unit whatever the broken one left
        // in assembly. The parsed count must rise by exactly one.
        subpic_test_feed(good, 5.0);
        EXPECT_EQ(g_subpic.counters.units_parsed, c.parsed + 1);
        EXPECT_TRUE(g_subpic.unit.on_hand);
        EXPECT_EQ(subpic_test_row(8, 10, 20), std::string(20, '1'));
        // 5.0 is the packet's time base plus the good unit's zero start delay.
        EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, 5.0);
    }
}

TEST(SubpicMalformed, EachIsSurvivedAndTheNextUnitDecodes)
{
    for (const MalformedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        check_case(c);
    }
}

// A 0x0 geometry leaves no planes. The unit is still counted as parsed, but no overlay is kept,
// nothing is shown, and blending into the small buffers must not draw.
TEST(SubpicMalformedGeometry, NoPlanesMeansNothingIsDrawn)
{
    subpic_free_planes();
    subpic_set_picture_geometry(0, 0, 1);
    subpic_init();
    const Bytes good = good_unit();
    subpic_test_feed(good, 0.0);
    EXPECT_EQ(g_subpic.counters.units_parsed, 1);
    EXPECT_FALSE(g_subpic.unit.on_hand);
    EXPECT_FALSE(subpic_is_shown_at(0.0));
    uint8_t y[16] = {}, u[4] = {}, v[4] = {};
    subpic_blend(y, u, v);
    // A width larger than any picture the code accepts also leaves the planes empty.
    subpic_set_picture_geometry(5000, 10, 1);   // beyond any picture: no planes
    EXPECT_TRUE(g_subpic.planes.alpha.empty());
}

}  // namespace
