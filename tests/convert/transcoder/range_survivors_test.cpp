// What a run of several ranges misses, held to the picture on titles made
// as DVDs are (two B-pictures between references): a damaged range before
// an intact one (the intact one lacks nothing, whatever the one before
// lost: the frame queue counts holes from each range's seek), a range
// shorter than one picture after a damaged one and in an intact title (it
// has no picture to lack), a range past a cut between intact ones (it
// lacks its whole length), clips to a VOBU's end whose VOB copy stops a
// few pictures before it, and clips of a title whose VOB is zeroed from a
// few pictures before its navigation's end. There the cells'
// sector-to-time map places the zeroed sectors past the clip's end (the
// title's busy seconds come first) and the zeros end the title without a
// read error, so only the navigation says that pictures are lost. The
// truth is the output: the pictures libavformat
// counts in the damaged copy's output against the intact title's,
// converted with the same ranges and options; the run's missing time is
// that many pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/clip_conversion.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSector = 2048;
constexpr double kNtscPicture = 1001.0 / 30000;

enum class Damage {
    None,
    Zeroed,           // the VOBUs starting in [from, to) seconds zeroed
    CutAtNavigation,  // the VOB cut at the navigation pack of the VOBU starting at `from` seconds
    CutBeforeVobuEnd, // the VOB cut where VOBU `vobu` has `pictures` pictures left to show
    ZeroedBeforeVobuEnd,  // the VOB zeroed from there to its end, as a rescue copy fills what it could not read
};

using Range = ClipSeconds;

struct Row {
    std::string name;
    std::string set;           // the fixture folder holding VIDEO_TS/
    std::vector<Range> ranges;
    Damage damage = Damage::None;
    double from = 0;
    double to = 0;
    int vobu = 0;
    int pictures = 0;
    int lacks = 0;             // the pictures the output lacks (the truth, checked too)
    bool alone = false;        // each range alone misses what it misses among the others
    double period = 0.04;      // the title's picture period
    bool loose = false;        // the VOB opened as a loose file, not through the IFO
};

using Outcome = ClipsOutcome;

fs::path vob_of(const fs::path& set) { return set / "VIDEO_TS/VTS_01_1.VOB"; }

Outcome convert(const fs::path& set, bool loose, const std::vector<Range>& ranges, const fs::path& output)
{
    Outcome outcome;
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    const bool open =
        loose ? source.open_file(vob_of(set).string()) : source.open_ifo((set / "VIDEO_TS/VTS_01_0.IFO").string(), 0);
    EXPECT_TRUE(open) << LastErrorText;
    if (!open)
        return outcome;
    return convert_clips(source, ranges, output.string());
}

// A VOBU: where its navigation pack lies, and when its first picture is
// shown, in seconds from the VOB's first picture.
struct Vobu {
    int64_t sector;
    double start;
};

// The VOB's VOBUs, found by their navigation packs (a pack header followed
// by the system header) and the I-picture after each, as libavformat
// reads it.
std::vector<Vobu> vobus_of(const fs::path& vob, const std::vector<ProbedVideoPacket>& packets, double first)
{
    std::vector<Vobu> vobus;
    std::ifstream in(vob, std::ios::binary);
    std::vector<char> bytes(kSector);
    for (int64_t sector = 0; in.read(bytes.data(), kSector); ++sector) {
        if (bytes[14] != 0 || bytes[15] != 0 || bytes[16] != 1 || uint8_t(bytes[17]) != 0xBB)
            continue;
        const auto key = std::find_if(packets.begin(), packets.end(), [sector](const ProbedVideoPacket& p) {
            return p.key && p.pos >= sector * kSector;
        });
        if (key != packets.end())
            vobus.push_back({sector, key->pts - first});
    }
    return vobus;
}

// The sector to cut the VOB at so that VOBU `index` has `left` of its
// pictures unshown: the start of the reference picture (decoded before
// the B-pictures shown ahead of it) after which the latest picture shown
// is the VOBU's `left + 1`-th from its end. -1 when there is none.
int64_t cut_before_vobu_end(const std::vector<ProbedVideoPacket>& packets, const std::vector<Vobu>& vobus,
                            double first, double period, size_t index, int left)
{
    if (index >= vobus.size())
        return -1;
    // The last VOBU ends with the VOB's last picture.
    double end = 0;
    for (const ProbedVideoPacket& packet : packets)
        end = std::max(end, packet.pts - first + period);
    if (index + 1 < vobus.size())
        end = vobus[index + 1].start;
    const double shown_last = end - (left + 1) * period;
    double latest = -1;
    for (const ProbedVideoPacket& packet : packets) {
        const bool reference = packet.key || packet.pts > packet.dts + 1e-6;
        if (reference && packet.pos >= vobus[index].sector * kSector && std::fabs(latest - shown_last) < period / 4)
            return packet.pos / kSector;
        if (packet.pts >= 0)
            latest = std::max(latest, packet.pts - first);
    }
    return -1;
}

// A copy of the row's title set in `folder`, damaged as the row says.
fs::path damaged_copy(const Row& row, const fs::path& folder)
{
    fs::create_directories(folder);
    fs::copy(fixture_dir() / row.set / "VIDEO_TS", folder / "VIDEO_TS");
    const fs::path vob = vob_of(folder);
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(vob.string());
    double first = 1e9;
    for (const ProbedVideoPacket& packet : packets)
        if (packet.pts >= 0)
            first = std::min(first, packet.pts);
    const std::vector<Vobu> vobus = vobus_of(vob, packets, first);
    const int64_t sectors = int64_t(fs::file_size(vob)) / kSector;
    // The first sector of the first VOBU starting at or after `seconds`.
    auto vobu_at = [&](double seconds) {
        for (const Vobu& vobu : vobus)
            if (vobu.start >= seconds - 1e-6)
                return vobu.sector;
        return sectors;
    };
    switch (row.damage) {
    case Damage::None: break;
    case Damage::Zeroed: {
        const int64_t from = vobu_at(row.from);
        const int64_t to = vobu_at(row.to);
        EXPECT_LT(from, to);
        std::fstream file(vob, std::ios::in | std::ios::out | std::ios::binary);
        const std::vector<char> zeros(size_t(std::max<int64_t>(to - from, 0) * kSector), 0);
        file.seekp(from * kSector);
        file.write(zeros.data(), std::streamsize(zeros.size()));
        break;
    }
    case Damage::CutAtNavigation:
    case Damage::CutBeforeVobuEnd:
    case Damage::ZeroedBeforeVobuEnd: {
        const int64_t at = row.damage == Damage::CutAtNavigation
                               ? vobu_at(row.from)
                               : cut_before_vobu_end(packets, vobus, first, row.period, size_t(row.vobu), row.pictures);
        EXPECT_GT(at, 0);
        EXPECT_LT(at, sectors);
        if (row.damage != Damage::ZeroedBeforeVobuEnd) {
            fs::resize_file(vob, uint64_t(std::clamp<int64_t>(at, 0, sectors) * kSector));
            break;
        }
        std::fstream file(vob, std::ios::in | std::ios::out | std::ios::binary);
        const std::vector<char> zeros(size_t(std::max<int64_t>(sectors - at, 0) * kSector), 0);
        file.seekp(std::max<int64_t>(at, 0) * kSector);
        file.write(zeros.data(), std::streamsize(zeros.size()));
        break;
    }
    }
    return folder;
}

std::vector<Row> rows()
{
    const char* pal = "dvd-b-pictures/pal/dvd";          // 12 s, 300 pictures, a VOBU every 0.4 s
    const char* busy_pal = "b-busy-first/pal";           // 4 s, 100 pictures, a VOBU every 0.4 s
    const char* busy_ntsc = "b-busy-first/ntsc";         // 4 s, 120 pictures, a VOBU every 15
    return {
        // A damaged range, then an intact one: the VOBUs from 3.2 to 4.8 s
        // zeroed cut the first short at 3.2 s (20 pictures); the second
        // lacks nothing.
        {"damaged_range_then_intact", pal, {{2, 4}, {8, 10}}, Damage::Zeroed, 3.2, 4.8, 0, 0, 20, true},
        // ... then one shorter than a picture, which has none to lack.
        {"damaged_range_then_one_shorter_than_a_picture", pal, {{2, 4}, {6, 6.03}}, Damage::Zeroed, 3.2, 4.8, 0, 0,
         20, true},
        // A stretch lost inside a range (the VOBUs from 3.2 to 4 s): the
        // range ends at its own end, without the pictures past it that
        // would make up the count, and lacks the 20 pictures lost.
        {"damage_inside_a_range", pal, {{2, 6}}, Damage::Zeroed, 3.2, 4.0, 0, 0, 20},
        {"damage_inside_the_first_of_two_ranges", pal, {{2, 6}, {8, 10}}, Damage::Zeroed, 3.2, 4.0, 0, 0, 20, true},
        // An intact title: a range shorter than a picture is no loss.
        {"intact_with_a_range_shorter_than_a_picture", pal, {{1, 3}, {5, 5.03}}, Damage::None, 0, 0, 0, 0, 0, true},
        // The VOB cut at 7.2 s: the middle range lies wholly past it and
        // lacks its whole 2 s; the title is opened again for the last.
        {"range_past_a_cut_between_intact_ones", pal, {{1, 3}, {9, 11}, {4, 6}}, Damage::CutAtNavigation, 7.2, 0, 0,
         0, 50},
        // Clips to a VOBU's end, the VOB cut at a reference picture a few
        // pictures before it: the output lacks 4 to 7 pictures (the cut's
        // read error ends the title).
        {"clip_to_a_vobu_end_cut_4_pictures_before_it_pal", busy_pal, {{0, 0.8}}, Damage::CutBeforeVobuEnd, 0, 0, 1, 3,
         4},
        {"clip_to_a_vobu_end_cut_7_pictures_before_it_pal", busy_pal, {{0, 0.8}}, Damage::CutBeforeVobuEnd, 0, 0, 1, 6,
         7},
        {"clip_to_the_second_vobu_end_cut_7_pictures_before_it_pal", busy_pal, {{0, 1.2}}, Damage::CutBeforeVobuEnd, 0, 0,
         2, 6, 7},
        {"clip_to_a_vobu_end_cut_4_pictures_before_it_ntsc", busy_ntsc, {{0, 0.5005}}, Damage::CutBeforeVobuEnd, 0, 0, 0,
         5, 4, false, kNtscPicture},
        {"clip_to_a_vobu_end_cut_7_pictures_before_it_ntsc", busy_ntsc, {{0, 0.5005}}, Damage::CutBeforeVobuEnd, 0, 0, 0,
         8, 7, false, kNtscPicture},
        // The VOB zeroed from 7 pictures before its navigation's end (its
        // last VOBU partly there), and clips ending 2 and 3 pictures past
        // the last picture left: the cells' map places the zeroed sectors
        // past the clips' ends and nothing ends the title by an error, so
        // only the navigation says that the pictures are lost.
        {"tail_zeroed_7_pictures_before_the_navigation_end_clip_lacks_2", busy_pal, {{0, 3.84}},
         Damage::ZeroedBeforeVobuEnd, 0, 0, 9, 6, 2},
        {"tail_zeroed_7_pictures_before_the_navigation_end_clip_lacks_3", busy_pal, {{0, 3.88}},
         Damage::ZeroedBeforeVobuEnd, 0, 0, 9, 6, 3},
    };
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class RangeSurvivors : public testing::TestWithParam<Row> {};

TEST_P(RangeSurvivors, MissingIsWhatTheOutputLacks)
{
    const Row& row = GetParam();
    const ScratchFolder scratch("range-survivors");
    const fs::path intact_set = fixture_dir() / row.set;
    const Outcome intact = convert(intact_set, row.loose, row.ranges, scratch / "intact.mpg");
    ASSERT_GT(intact.pictures, 0);
    const fs::path set = damaged_copy(row, scratch / "copy");
    const Outcome damaged = convert(set, row.loose, row.ranges, scratch / "damaged.mpg");
    const int lacks = intact.pictures - damaged.pictures;
    const double reported = damaged.result.missing_seconds;
    std::printf("%s: intact %d, damaged %d, lacks %d (%.3f s); reported %.4f s, end %d\n", row.name.c_str(),
                intact.pictures, damaged.pictures, lacks, lacks * intact.period, reported, int(damaged.result.end));
    EXPECT_EQ(lacks, row.lacks);
    EXPECT_NEAR(reported, lacks * intact.period, 1e-6);
    EXPECT_EQ(damaged.result.end, lacks > 0 ? ConversionEnd::Incomplete : ConversionEnd::Complete);
    if (!row.alone)
        return;
    // Each range alone misses what it misses among the others: a range's
    // missing is its own, whatever the range before it lost.
    double alone = 0;
    for (const Range& range : row.ranges) {
        const Outcome one = convert(set, row.loose, {range}, scratch / "alone.mpg");
        std::printf("  range %.2f-%.2f alone: %.4f s, end %d\n", range.start, range.end, one.result.missing_seconds,
                    int(one.result.end));
        alone += one.result.missing_seconds;
    }
    EXPECT_NEAR(alone, reported, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rows, RangeSurvivors, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
