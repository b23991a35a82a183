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
};

class LooseExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(LooseExtent, CellAndTime)
{
    const ExtentCase& c = GetParam();
    const LooseFileExtent got = loose_file_extent(c.file, c.has_next ? &c.next : nullptr);
    EXPECT_EQ(got.cell_sectors, c.cell_sectors);
    EXPECT_NEAR(got.seconds, c.seconds, 1e-9);
    EXPECT_NEAR(got.lost_tail_seconds, c.lost, 1e-9);
}

LooseFileFacts with(LooseFileFacts f, void (*change)(LooseFileFacts&))
{
    change(f);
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
};

INSTANTIATE_TEST_SUITE_P(Facts, LooseExtent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return param_name(info.param.name); });

}  // namespace
