// What a run misses where the damage table's one-range rows cannot say:
// runs of several ranges (one wholly in lost data, a damaged one before an
// intact one), a range past the title's end, cuts at a known picture (the
// truth is exact there, so the report is held to it within half a
// picture), a cut a few pictures before the navigation's end, a sector
// that cannot be read at all, and an intact title whose data ends well
// before its cells' time. The truth is the output: the pictures
// libavformat counts in the damaged copy's output against the intact
// title's, converted with the same ranges and options.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

// The sector a read must not get past: reads of this file (device and
// inode) that reach it fail with EIO, as a scratched disc's do.
struct UnreadableSector {
    std::atomic<dev_t> device{0};
    std::atomic<ino_t> inode{0};
    std::atomic<int64_t> sector{-1};
} g_unreadable;

using ReadFunction = ssize_t (*)(int, void*, size_t);

}  // namespace

// Stands between the whole test program and the system's read(2): the
// engine reads its files with it.
extern "C" ssize_t read(int descriptor, void* buffer, size_t size)
{
    static const ReadFunction real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const int64_t bad = g_unreadable.sector.load();
    if (bad >= 0) {
        struct stat file {};
        if (fstat(descriptor, &file) == 0 && file.st_dev == g_unreadable.device.load() &&
            file.st_ino == g_unreadable.inode.load()) {
            const off_t at = lseek(descriptor, 0, SEEK_CUR);
            if (at >= 0 && at < (bad + 1) * kSector && at + off_t(size) > bad * kSector) {
                // What lies before the bad sector is read; the read that
                // starts at it fails.
                if (at < bad * kSector)
                    return real_read(descriptor, buffer, size_t(bad * kSector - at));
                errno = EIO;
                return -1;
            }
        }
    }
    return real_read(descriptor, buffer, size);
}

namespace {

enum class Via { Ifo, Vob, Mpg };  // the title set, its VOB loose, the program stream it was made of

enum class Damage {
    None,
    CutAtNavigation,  // the VOB cut at the navigation pack before picture `picture` (whole VOBUs lost)
    UnreadableAtPicture,  // the sector where picture `picture` begins cannot be read
    UnreadableLast,   // the VOB's last sector cannot be read
    UnreadableAtLastRange,  // `picture` sectors after the one the last range's seek lands on cannot be read
};

using Range = ClipSeconds;

struct Row {
    std::string name;
    std::string set;          // the fixture folder holding VIDEO_TS/
    Via via;
    std::vector<Range> ranges;
    Damage damage = Damage::None;
    int picture = 0;          // where the damage lies: a picture of the intact VOB (sectors past the
                              // last range's first for UnreadableAtLastRange)
    int lacks = 0;            // the pictures the output lacks (the truth, checked too)
    bool alone = false;       // each range converted alone misses what it misses among the others
};

using Outcome = ClipsOutcome;

fs::path vob_of(const fs::path& set) { return set / "VIDEO_TS/VTS_01_1.VOB"; }

Outcome convert(const Row& row, const fs::path& set, const fs::path& output)
{
    Outcome outcome;
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    const bool open = row.via == Via::Ifo ? source.open_ifo((set / "VIDEO_TS/VTS_01_0.IFO").string(), 0)
                      : row.via == Via::Vob ? source.open_file(vob_of(set).string())
                                            : source.open_file((set / "title.mpg").string());
    EXPECT_TRUE(open) << LastErrorText;
    if (!open)
        return outcome;
    return convert_clips(source, row.ranges, output.string());
}

// The sector where the first picture from `index` on (in reading order,
// which is display order for titles of I- and P-pictures) that starts a
// packet of its own begins.
int64_t picture_sector(const fs::path& vob, int index)
{
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(vob.string());
    for (size_t i = size_t(std::max(index, 0)); i < packets.size(); ++i)
        if (packets[i].pos >= 0)
            return packets[i].pos / kSector;
    ADD_FAILURE() << "no packet starts from picture " << index << " on";
    return -1;
}

// The sector of the last navigation pack (a pack header followed by the
// system header) at or before `sector`; -1 when none.
int64_t navigation_pack_before(const fs::path& vob, int64_t sector)
{
    std::ifstream in(vob, std::ios::binary);
    char bytes[18];
    for (; sector >= 0; --sector) {
        if (in.seekg(sector * kSector) && in.read(bytes, sizeof bytes) && bytes[14] == 0 && bytes[15] == 0 &&
            bytes[16] == 1 && uint8_t(bytes[17]) == 0xBB)
            return sector;
        in.clear();
    }
    return -1;
}

// The sector the seek of the row's last range lands on.
int64_t last_range_sector(const Row& row, const fs::path& set)
{
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    EXPECT_TRUE(source.open_ifo((set / "VIDEO_TS/VTS_01_0.IFO").string(), 0)) << LastErrorText;
    const int64_t sector = source.clip(row.ranges.back().start, row.ranges.back().end).start_sector;
    source.close();
    return sector;
}

// A copy of the row's title set in `folder`, damaged as the row says.
fs::path damaged_copy(const Row& row, const fs::path& folder)
{
    const fs::path intact = fixture_dir() / row.set;
    fs::create_directories(folder);
    fs::copy(intact / "VIDEO_TS", folder / "VIDEO_TS");
    if (row.via == Via::Mpg)
        fs::copy_file(intact / "title.mpg", folder / "title.mpg");
    const fs::path vob = vob_of(folder);
    const int64_t sectors = int64_t(fs::file_size(vob)) / kSector;
    switch (row.damage) {
    case Damage::None: break;
    case Damage::CutAtNavigation: {
        const int64_t at = navigation_pack_before(vob, picture_sector(vob, row.picture));
        EXPECT_GT(at, 0);
        fs::resize_file(vob, uint64_t(std::max<int64_t>(at, 0) * kSector));
        break;
    }
    case Damage::UnreadableAtPicture:
    case Damage::UnreadableLast:
    case Damage::UnreadableAtLastRange: {
        struct stat file {};
        EXPECT_EQ(::stat(vob.c_str(), &file), 0);
        g_unreadable.device = file.st_dev;
        g_unreadable.inode = file.st_ino;
        g_unreadable.sector = row.damage == Damage::UnreadableLast        ? sectors - 1
                              : row.damage == Damage::UnreadableAtLastRange ? last_range_sector(row, folder) + row.picture
                                                                            : picture_sector(vob, row.picture);
        EXPECT_GE(g_unreadable.sector.load(), 0);
        break;
    }
    }
    return folder;
}

std::vector<Row> rows()
{
    const char* pal = "damaged-titles/pal/intact";   // 10 s, 250 pictures, a VOBU every 15
    const std::vector<Range> whole = {{0, -1}};
    return {
        // A sector that cannot be read at all costs a picture at least:
        // the read-error box has told the user something was lost.
        {"unreadable_last_sector_ifo", pal, Via::Ifo, whole, Damage::UnreadableLast, 0, 0},
        {"unreadable_last_sector_vob", pal, Via::Vob, whole, Damage::UnreadableLast, 0, 0},
        // An intact program stream whose sound runs 0.6 s past its last
        // picture: its clock's time is the sound's, its data holds all it
        // has.
        {"intact_sound_longer_mpg", "audio-longer", Via::Mpg, whole, Damage::None, 0, 0},
        // ... authored: its last VOBU's navigation says where its sound
        // ends, not its pictures.
        {"intact_sound_longer_ifo", "audio-longer", Via::Ifo, whole, Damage::None, 0, 0},
        {"intact_sound_longer_vob", "audio-longer", Via::Vob, whole, Damage::None, 0, 0},
        // An intact title whose cell says 3.4 s of its 3 s of pictures.
        {"intact_cells_longer_ifo", "long-cells", Via::Ifo, whole, Damage::None, 0, 0},
        // Two ranges, the second's first sector unreadable: it gets no
        // picture and lacks its whole 2 s.
        {"second_range_unreadable_from_its_start", pal, Via::Ifo, {{1, 3}, {6, 8}}, Damage::UnreadableAtLastRange, 0,
         50},
        // ... and 28 sectors after it: cut short after 3 pictures.
        {"second_range_cut_by_an_unreadable_sector", pal, Via::Ifo, {{1, 3}, {6, 8}}, Damage::UnreadableAtLastRange, 28,
         47},
        // Two ranges, the second wholly past a cut at 7.8 s (its data is
        // not there): 37 pictures, 1.5 s.
        {"second_range_past_a_cut", pal, Via::Ifo, {{1, 3}, {8, 9.5}}, Damage::CutAtNavigation, 195, 37},
        // A range cut short at 2 s by a sector that cannot be read, then an
        // intact one read after the title is opened again.
        {"unreadable_first_range_then_intact", pal, Via::Ifo, {{0, 4}, {6, 9}}, Damage::UnreadableAtPicture, 50, 50,
         true},
        // A range reaching 2 s past the end of a title cut at 7.8 s.
        {"range_past_the_end_of_a_cut_title", pal, Via::Ifo, {{0, 12}}, Damage::CutAtNavigation, 195, 55},
        // Cuts at a known picture: the last VOBU (its last 10 pictures)
        // lost, through the IFO and loose.
        {"last_vobu_cut_ifo", pal, Via::Ifo, whole, Damage::CutAtNavigation, 245, 10},
        {"last_vobu_cut_vob", pal, Via::Vob, whole, Damage::CutAtNavigation, 245, 10},
    };
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class MissingSurvivors : public testing::TestWithParam<Row> {};

TEST_P(MissingSurvivors, MissingIsWhatTheOutputLacks)
{
    const Row& row = GetParam();
    const ScratchFolder scratch("missing-survivors");
    Row intact_row = row;
    intact_row.damage = Damage::None;
    const Outcome intact = convert(intact_row, fixture_dir() / row.set, scratch / "intact.mpg");
    ASSERT_GT(intact.pictures, 0);
    const fs::path set = damaged_copy(row, scratch / "copy");
    const Outcome damaged = convert(row, set, scratch / "damaged.mpg");
    // Each range alone: a range's missing is its own, whatever the ranges
    // before it lost.
    double alone = 0;
    for (const Range& range : row.alone ? row.ranges : std::vector<Range>{}) {
        Row one = row;
        one.ranges = {range};
        const Outcome converted = convert(one, set, scratch / "alone.mpg");
        std::printf("  range %.1f-%.1f alone: %.3f s, end %d\n", range.start, range.end,
                    converted.result.missing_seconds, int(converted.result.end));
        alone += converted.result.missing_seconds;
    }
    g_unreadable.sector = -1;
    const int lacks = intact.pictures - damaged.pictures;
    const double reported = damaged.result.missing_seconds;
    std::printf("%s: intact %d, damaged %d, lacks %d (%.3f s); reported %.3f s (ranges alone %.3f s), end %d\n",
                row.name.c_str(), intact.pictures, damaged.pictures, lacks, lacks * intact.period, reported, alone,
                int(damaged.result.end));
    EXPECT_EQ(lacks, row.lacks);
    // What could not be read at all costs a picture at least.
    const bool unreadable = row.damage == Damage::UnreadableLast || row.damage == Damage::UnreadableAtPicture ||
                            row.damage == Damage::UnreadableAtLastRange;
    const int counted = unreadable ? std::max(lacks, 1) : lacks;
    // Half a picture: a range of a whole number of seconds may hold half
    // a picture more than its pictures.
    EXPECT_NEAR(reported, counted * intact.period, intact.period / 2 + 1e-9);
    if (row.alone) {
        EXPECT_NEAR(alone, reported, 1e-9);
    }
    EXPECT_EQ(damaged.result.end, counted > 0 ? ConversionEnd::Incomplete : ConversionEnd::Complete);
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingSurvivors, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
