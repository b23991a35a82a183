// A loose file's cell from what its scan found, over facts no fixture can
// carry cheaply: a VOB part of a disc's full part size, a lost part larger
// than a part file may be, a VOB carried on in the next file.
#include <cctype>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include "tests/support/param_names.h"

#include "engine/dvd_scan_extent.h"

namespace {

// A PAL VOB of 1000 sectors whose 200 pictures from 0.54 s were found, its
// data to its last sector, its navigation packs saying it goes on to
// `end_ms`.
LooseFileFacts vob(int64_t end_ms, int32_t packs = 5)
{
    LooseFileFacts f;
    f.rate = 25;
    f.frames = 200;
    f.clock_ms = 8000;
    f.first_picture_ms = 540;
    f.last_picture_ms = 8500;
    f.last_base_first_ms = 540;
    f.last_base_frames = 200;
    f.sectors = 1000;
    f.first_pack = 0;
    f.last_data = 999;
    f.first_vob = {1, 540, end_ms, 1};
    f.last_vob = {1, 540, end_ms, packs};
    return f;
}

struct ExtentCase {
    const char* name;
    LooseFileFacts file;
    bool has_next;
    LooseFileFacts next;
    int64_t cell_sectors;
    double seconds;
    double lost;
    int64_t head_sectors = 0;
    double head_seconds = 0;
};

class LooseExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(LooseExtent, CellAndTime)
{
    const ExtentCase& c = GetParam();
    const LooseFileExtent got = loose_file_extent(c.file, c.has_next ? &c.next : nullptr);
    EXPECT_EQ(got.cell_sectors, c.cell_sectors);
    EXPECT_NEAR(got.seconds, c.seconds, 1e-9);
    EXPECT_NEAR(got.lost_tail_seconds, c.lost, 1e-9);
    EXPECT_EQ(got.head_sectors, c.head_sectors);
    EXPECT_NEAR(got.head_seconds, c.head_seconds, 1e-9);
}

LooseFileFacts with(LooseFileFacts f, void (*change)(LooseFileFacts&))
{
    change(f);
    return f;
}

// The program stream of `vob` with its first 300 sectors lost: 100
// pictures found from 4.54 s, the first GOP header found there, its time
// code saying `code_ms`.
LooseFileFacts head_lost(int64_t code_ms)
{
    LooseFileFacts f = vob(-1, 0);
    f.first_vob = f.last_vob = {};
    f.frames = 100;
    f.clock_ms = 4000;
    f.first_picture_ms = f.last_base_first_ms = 4540;
    f.last_base_frames = 100;
    f.first_pack = 300;
    f.first_gop_code_ms = code_ms;
    f.first_gop_stamp_ms = 4540;
    return f;
}

const ExtentCase kCases[] = {
    {"whole", vob(8540), false, {}, 1000, 8, 0},
    // The VOB's end a picture and a half on: rounding, not a loss.
    {"within two pictures", vob(8600), false, {}, 1000, 8, 0},
    // Cut: 4 s lost at the 8 s per 1000 sectors found.
    {"cut", vob(12540), false, {}, 1500, 12, 4},
    {"cut, one navigation pack", vob(12540, 1), false, {}, 1000, 8, 0},
    // Zeros after the data: the lost pictures' sectors stay in the cell.
    {"zeroed tail", with(vob(12540), [](LooseFileFacts& f) { f.sectors = 1400; }), false, {}, 1400, 12, 4},
    {"zeroed stretch, last sector whole",
     with(vob(12540), [](LooseFileFacts& f) { f.gap_sectors_after_last_picture = 400; }), false, {}, 1000, 12, 4},
    // A full part of a title set whose next part was not given is whole.
    {"full part", with(vob(100540), [](LooseFileFacts& f) {
         f.sectors = kVobPartSectors - kVobPartSlackSectors;
         f.last_data = int32_t(f.sectors - 1);
     }),
     false, {}, kVobPartSectors - kVobPartSlackSectors, 8, 0},
    {"a sector short of a full part", with(vob(8540 + 92000), [](LooseFileFacts& f) {
         f.sectors = kVobPartSectors - kVobPartSlackSectors - 1;
         f.last_data = int32_t(f.sectors - 1);
     }),
     false, {}, kVobPartSectors, 100, 92},
    // No part file is longer than a part: the cell stops there.
    {"cut, lost more than a part holds", vob(8540 + 8000000), false, {}, kVobPartSectors, 8008, 8000},
    // The next file carries on the VOB: what lies between is lost, and
    // the cell keeps to its file.
    {"next part carries on", vob(20540), true, with(vob(20540), [](LooseFileFacts& f) { f.first_picture_ms = 8540; }),
     1000, 8, 0},
    {"next part carries on later", vob(20540), true,
     with(vob(20540), [](LooseFileFacts& f) { f.first_picture_ms = 10540; }), 1000, 10, 2},
    // Another VOB follows: the cut one's lost time counts, its cell keeps
    // to its file.
    {"cut before another file", vob(12540), true,
     with(vob(4000), [](LooseFileFacts& f) { f.first_vob.vob_id = f.last_vob.vob_id = 2; }), 1000, 12, 4},
    // No navigation pack: the data's end is the file's.
    {"program stream cut", with(vob(-1, 0), [](LooseFileFacts& f) { f.first_vob = f.last_vob = {}; }), false, {}, 1000,
     8, 0},
    // Ten zero sectors after a program stream's data: padding, but for
    // the sector after the last one with data (an MPEG-1 pack of 2324
    // bytes may spill into it).
    {"program stream padded", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.sectors = 1010;
     }),
     false, {}, 1001, 8, 0},
    // A program stream whose stretch after the last picture found was
    // lost but whose last sectors hold sound stamped 4 s on: the lost
    // time counts, its sectors stay in the cell.
    {"program stream, tail lost, sound at its end", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.gap_sectors_after_last_picture = 400;
         f.last_stamp_ms = 12540;
     }),
     false, {}, 1000, 12, 4},
    // Sound a picture past the last picture's end: rounding.
    {"program stream, tail lost, sound a picture on", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.gap_sectors_after_last_picture = 400;
         f.last_stamp_ms = 8580;
     }),
     false, {}, 1000, 8, 0},
    // Sound stamped past the pictures with no data lost: the file's own
    // end (sound multiplexed after the video).
    {"program stream whole, sound stamped later", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.last_stamp_ms = 12540;
     }),
     false, {}, 1000, 8, 0},
    // No sound past the lost stretch, only a closing padding pack whose
    // clock reference says 4 s on (the data it heads is due no later than
    // it is shown): the lost time counts as the sound's would. With no data
    // lost it is the file's own end; a picture on, rounding.
    {"program stream, tail lost, padding pack at its end", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.gap_sectors_after_last_picture = 400;
         f.last_clock_ms = 12540;
     }),
     false, {}, 1000, 12, 4},
    {"program stream, tail lost, sound and a later pack", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.gap_sectors_after_last_picture = 400;
         f.last_stamp_ms = 10540;
         f.last_clock_ms = 12540;
     }),
     false, {}, 1000, 12, 4},
    {"program stream, tail lost, padding pack a picture on", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.gap_sectors_after_last_picture = 400;
         f.last_clock_ms = 8580;
     }),
     false, {}, 1000, 8, 0},
    {"program stream whole, pack clock later", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.last_clock_ms = 12540;
     }),
     false, {}, 1000, 8, 0},
    // A lost head: the first GOP found says 4 s of pictures came before
    // it, and its stamp agrees that the first was stamped 0.54 s into the
    // clock. The lost sectors hold those 4 s.
    {"program stream, head lost", head_lost(4000), false, {}, 1000, 8, 0, 300, 4},
    // Six pictures of a GOP whose start was lost come before the first
    // found: they lie after the lost sectors.
    {"program stream, head lost inside a GOP", with(head_lost(4000), [](LooseFileFacts& f) {
         f.frames = 106;
         f.clock_ms = 4240;
         f.first_picture_ms = f.last_base_first_ms = 4300;
         f.last_base_frames = 106;
     }),
     false, {}, 1000, 8, 0, 300, 4},
    // Zeros before a file's first GOP: no pictures were lost there.
    {"program stream, zeros before its first GOP", with(vob(-1, 0), [](LooseFileFacts& f) {
         f.first_vob = f.last_vob = {};
         f.first_pack = 300;
         f.first_gop_code_ms = 0;
         f.first_gop_stamp_ms = 540;
     }),
     false, {}, 1000, 8, 0, 300, 0},
    // A time code of the day (10:00:04:00), or one a clock from a
    // broadcast does not agree with: the sectors' share (4 s found in 700
    // sectors, so 300 more hold 12/7 s).
    {"program stream, head lost, time code of the day", head_lost(36004000), false, {}, 1000, 4 + 12.0 / 7, 0},
    {"program stream, head lost, clock from elsewhere",
     with(head_lost(4000), [](LooseFileFacts& f) { f.first_gop_stamp_ms = 3604540; }), false, {}, 1000,
     4 + 12.0 / 7, 0},
    // Its first picture stamped half a picture before the clock's start:
    // rounding of the stamps, which still agree.
    {"program stream, head lost, clock from half a picture before",
     with(head_lost(4000), [](LooseFileFacts& f) { f.first_gop_stamp_ms = 3980; }), false, {}, 1000, 8, 0, 300, 4},
    {"program stream, head lost, clock from two pictures before",
     with(head_lost(4000), [](LooseFileFacts& f) { f.first_gop_stamp_ms = 3920; }), false, {}, 1000, 4 + 12.0 / 7,
     0},
    // A VOB whose sound runs on to the end its navigation packs say,
    // 0.6 s past its last picture: whole. Cut short, the sound stops with
    // the pictures, and what the navigation says more is lost.
    {"VOB, sound to its end", with(vob(9140), [](LooseFileFacts& f) { f.last_stamp_ms = 9108; }), false, {}, 1000, 8,
     0},
    // Its tail zeroed, its last sectors' sound stamped a little before
    // the end: the navigation's end holds.
    {"VOB, tail lost, sound near its end", with(vob(12540), [](LooseFileFacts& f) {
         f.last_stamp_ms = 12500;
         f.gap_sectors_after_last_picture = 400;
     }),
     false, {}, 1000, 12, 4},
    {"VOB cut, sound to the cut", with(vob(12540), [](LooseFileFacts& f) { f.last_stamp_ms = 8300; }), false, {},
     1500, 12, 4},
};

INSTANTIATE_TEST_SUITE_P(Facts, LooseExtent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return param_name(info.param.name); });

// A GOP header's time code from the encode's first picture, at the
// sequence's rate: 25 bits of drop-frame flag, hours, minutes, marker,
// seconds and pictures.
struct TimeCodeCase {
    const char* name;
    bool drop;
    uint32_t hours, minutes, seconds, pictures;
    bool marker;
    double rate;
    int64_t ms;
};

class TimeCode : public ::testing::TestWithParam<TimeCodeCase> {};

TEST_P(TimeCode, PlacesTheGopsFirstPicture)
{
    const TimeCodeCase& c = GetParam();
    const uint32_t code = uint32_t(c.drop) << 24 | c.hours << 19 | c.minutes << 13 | uint32_t(c.marker) << 12 |
                          c.seconds << 6 | c.pictures;
    EXPECT_EQ(mpeg_time_code_ms(code, c.rate), c.ms);
}

const TimeCodeCase kTimeCodes[] = {
    {"start", false, 0, 0, 0, 0, true, 25, 0},
    {"pal 3 s 15", false, 0, 0, 3, 15, true, 25, 3600},
    // 30 picture numbers a second at 30000/1001: 30 pictures of 1001/30 ms.
    {"ntsc 1 s", false, 0, 0, 1, 0, true, 30000.0 / 1001, 1001},
    {"ntsc 3 s 18", false, 0, 0, 3, 18, true, 30000.0 / 1001, 3604},
    // Drop frame: 00:01:00;02 is the 1800th picture (0 and 1 skipped)...
    {"drop frame, first minute", true, 0, 1, 0, 2, true, 30000.0 / 1001, 60060},
    // ... but not at the tenth minute: 17982 pictures.
    {"drop frame, tenth minute", true, 0, 10, 0, 0, true, 30000.0 / 1001, 599999},
    {"one hour", false, 1, 0, 0, 0, true, 25, 3600000},
    {"film", false, 0, 0, 2, 12, true, 24000.0 / 1001, 2503},
    // What no encoder writes.
    {"no marker", false, 0, 0, 1, 0, false, 25, -1},
    {"picture past the second", false, 0, 0, 1, 25, true, 25, -1},
    {"minute 60", false, 0, 60, 0, 0, true, 25, -1},
    {"hour 24", false, 24, 0, 0, 0, true, 25, -1},
    {"no rate", false, 0, 0, 1, 0, true, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Codes, TimeCode, ::testing::ValuesIn(kTimeCodes),
                         [](const auto& info) { return param_name(info.param.name); });

}  // namespace
