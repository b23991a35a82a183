// Which file names are a DVD's, and so which names an output may not take
// in the source's DVD folder. DVD-Video names the video manager's files
// VIDEO_TS.IFO, .BUP and .VOB, and a title set's VTS_nn_0.IFO and
// VTS_nn_0.BUP (its information and their backup) and VTS_nn_m.VOB (m 0 its
// menu, 1 to 9 its title's parts), nn two digits; copies spell them in any
// letter case. No other name is a disc's: a VTS_nn_1.IFO is a user's file.
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/source_protection.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct NameRow {
    std::string name;
    DiscFile kind;
};

const char* kind_name(DiscFile kind)
{
    switch (kind) {
    case DiscFile::None: return "None";
    case DiscFile::MenuInfo: return "MenuInfo";
    case DiscFile::MenuBackup: return "MenuBackup";
    case DiscFile::MenuVob: return "MenuVob";
    case DiscFile::TitleSetInfo: return "TitleSetInfo";
    case DiscFile::TitleSetBackup: return "TitleSetBackup";
    case DiscFile::TitleSetVob: return "TitleSetVob";
    }
    return "?";
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every title set number at the ends of its range and between, every part
// 0-9, each extension, in capitals and in small letters.
std::vector<NameRow> every_part_of_every_extension()
{
    std::vector<NameRow> rows;
    for (const char* set : {"00", "01", "02", "09", "10", "42", "98", "99"}) {
        for (char part = '0'; part <= '9'; ++part) {
            const std::string stem = std::string("VTS_") + set + "_" + part + ".";
            const bool zero = part == '0';
            for (const NameRow& row : {NameRow{stem + "IFO", zero ? DiscFile::TitleSetInfo : DiscFile::None},
                                       NameRow{stem + "BUP", zero ? DiscFile::TitleSetBackup : DiscFile::None},
                                       NameRow{stem + "VOB", DiscFile::TitleSetVob}}) {
                rows.push_back(row);
                rows.push_back({lower(row.name), row.kind});
            }
        }
    }
    return rows;
}

const NameRow kNamedRows[] = {
    {"VIDEO_TS.IFO", DiscFile::MenuInfo},
    {"VIDEO_TS.BUP", DiscFile::MenuBackup},
    {"VIDEO_TS.VOB", DiscFile::MenuVob},
    {"video_ts.ifo", DiscFile::MenuInfo},
    {"Video_Ts.bUp", DiscFile::MenuBackup},
    {"video_TS.Vob", DiscFile::MenuVob},
    {"Vts_01_0.iFo", DiscFile::TitleSetInfo},
    {"vTS_07_0.Bup", DiscFile::TitleSetBackup},
    {"VtS_07_9.vOb", DiscFile::TitleSetVob},
    {"vts_07_1.Ifo", DiscFile::None},
    // Not the pattern: a part or a set number of the wrong length, a letter
    // or a character beside '0' and '9' in ASCII where a digit goes, another
    // separator, another or a longer extension, more around the name.
    {"VTS_100_0.IFO", DiscFile::None},
    {"VTS_100_1.VOB", DiscFile::None},
    {"VTS_1_0.IFO", DiscFile::None},
    {"VTS_1_1.VOB", DiscFile::None},
    {"VTS_01_10.VOB", DiscFile::None},
    {"VTS_01_.VOB", DiscFile::None},
    {"VTS_0A_0.IFO", DiscFile::None},
    {"VTS_/1_1.VOB", DiscFile::None},
    {"VTS_0:_1.VOB", DiscFile::None},
    {"VTS_01_/.VOB", DiscFile::None},
    {"VTS_01_:.VOB", DiscFile::None},
    {"VTS_01_O.IFO", DiscFile::None},
    {"VTS_01_ 1.VOB", DiscFile::None},
    {"VTS-01_0.IFO", DiscFile::None},
    {"VTS_01-0.IFO", DiscFile::None},
    {"VTS_01_0_IFO", DiscFile::None},
    {"VTS_01_0.IF", DiscFile::None},
    {"VTS_01_0.IFOO", DiscFile::None},
    {"VTS_01_0.VOB.part", DiscFile::None},
    {"VTS_01_0.MPG", DiscFile::None},
    {"VTS_01_0.", DiscFile::None},
    {"VTS_01_0", DiscFile::None},
    {"VTX_01_0.IFO", DiscFile::None},
    {"XVTS_01_0.IFO", DiscFile::None},
    {" VTS_01_0.IFO", DiscFile::None},
    {"VTS_01_0.IFO ", DiscFile::None},
    {"VIDEO_TS.MPG", DiscFile::None},
    {"VIDEO_TS1.IFO", DiscFile::None},
    {"VIDEO_TS.IFOO", DiscFile::None},
    {"VIDEO-TS.IFO", DiscFile::None},
    {"VIDEO_TS", DiscFile::None},
    {"film.vob", DiscFile::None},
    {"", DiscFile::None},
};

// Names drawn from a fixed seed: every character of a title set's name is
// either the right one (a letter in either case) or a near miss, and the
// kind follows from which characters were drawn right.
std::vector<NameRow> drawn_names()
{
    std::mt19937 random(0x5f0d15c);
    auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
    auto chance = [&](int in_ten) { return int(random() % 10) < in_ten; };
    auto any_case = [&](char c) { return chance(5) ? c : char(std::tolower(static_cast<unsigned char>(c))); };
    const std::string digits = "0123456789";
    const std::string not_digits = "/:Oo l";
    std::vector<NameRow> rows;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        bool pattern = true;
        for (char c : std::string("VTS")) {
            const bool right = chance(9);
            name += right ? any_case(c) : pick("UWXvt4");
            pattern = pattern && right;
        }
        const bool first_separator = chance(9);
        name += first_separator ? '_' : pick("-^` ");
        for (int digit = 0; digit < 2; ++digit) {
            const bool right = chance(9);
            name += right ? pick(digits) : pick(not_digits);
            pattern = pattern && right;
        }
        const bool second_separator = chance(9);
        name += second_separator ? '_' : pick("-^` ");
        const bool part_digit = chance(9);
        const char part = part_digit ? (chance(5) ? '0' : pick(digits)) : pick(not_digits);
        name += part;
        const bool dot = chance(9);
        name += dot ? '.' : pick(",_ ");
        const int extension = int(random() % 5);  // IFO, BUP, VOB, or a near miss
        const std::string extensions[] = {"IFO", "BUP", "VOB", "IFP", "VOC"};
        for (char c : extensions[extension])
            name += any_case(c);
        pattern = pattern && first_separator && second_separator && part_digit && dot;
        DiscFile kind = DiscFile::None;
        if (pattern && extension == 2)
            kind = DiscFile::TitleSetVob;
        else if (pattern && part == '0' && extension == 0)
            kind = DiscFile::TitleSetInfo;
        else if (pattern && part == '0' && extension == 1)
            kind = DiscFile::TitleSetBackup;
        // A character too many or too few spoils any name.
        if (chance(1)) {
            if (chance(5))
                name.insert(random() % (name.size() + 1), 1, pick(digits + "_."));
            else
                name.erase(random() % name.size(), 1);
            kind = DiscFile::None;
        }
        rows.push_back({name, kind});
    }
    return rows;
}

TEST(DiscFileNames, OnlyTheDvdsOwnNamesAreDiscFiles)
{
    std::vector<NameRow> rows = every_part_of_every_extension();
    rows.insert(rows.end(), std::begin(kNamedRows), std::end(kNamedRows));
    const std::vector<NameRow> drawn = drawn_names();
    rows.insert(rows.end(), drawn.begin(), drawn.end());
    // In a copy of a disc's folder, opened through its first title set, a
    // new file of a disc's name would join the disc; any other name is
    // free for an output.
    const ScratchFolder scratch("disc-file-names");
    const fs::path video_ts = scratch / "VIDEO_TS";
    fs::create_directories(video_ts);
    touch(video_ts / "VTS_01_0.IFO");
    const ProtectedFiles protect = ProtectedFilesOf((video_ts / "VTS_01_0.IFO").string());
    for (const NameRow& row : rows) {
        SCOPED_TRACE("\"" + row.name + "\"");
        EXPECT_STREQ(kind_name(DiscFileOf(row.name)), kind_name(row.kind));
        if (!row.name.empty()) {
            EXPECT_EQ(protect.would_join_disc((video_ts / row.name).string()), row.kind != DiscFile::None);
        }
    }
}

}  // namespace
