// `lumadra-dump titles` on dvdauthor-made title sets against lsdvd (titles,
// cells, lengths, chapters, audio, subpictures, palette) and ffprobe (the
// stream ids really in the VOBs).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "engine/ifo/ifo.h"
#include "tests/fixtures_check/lsdvd_report.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"

namespace {

// Runs a shell command and returns everything it printed on stdout; when status is given, it
// receives pclose's result, or -1 if popen failed.
std::string run(const std::string& command, int* status = nullptr)
{
    // The pclose deleter closes the pipe on every way out; release before the explicit pclose
    // keeps it from being closed twice.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char chunk[4096];
    size_t got;
    // A null pipe skips the loop, giving empty output.
    while (pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        out.append(chunk, got);
    int result = pipe ? pclose(pipe.release()) : -1;
    if (status)
        *status = result;
    return out;
}

std::string dump_tool()
{
    // LUMADRA_TOOLS names the tools folder; without it, "tools" is taken relative to the working
    // directory.
    const char* tools = std::getenv("LUMADRA_TOOLS");
    return std::string(tools ? tools : "tools") + "/lumadra-dump";
}

// The dump's JSON read with the lsdvd report reader: the dump writes no
// quote characters inside its texts, so swapping the quote style suffices.
LsdvdValue dump_titles(const std::string& ifo)
{
    // The IFO path is put in single quotes, so a path containing a single quote would break the
    // command.
    std::string json = run(shell_quoted(dump_tool()) + " titles '" + ifo + "'");
    for (char& c : json)
        if (c == '"')
            c = '\'';
    // The prefix gives the text the shape of an lsdvd report, which is what parse_lsdvd_report
    // reads.
    return parse_lsdvd_report("lsdvd = " + json);
}

// Audio and subpicture stream ids in a VOB, as ffprobe reads its packets
// (MPEG audio 0x1C0 is reported as 0xC0, as the title texts name it).
std::set<int> probed_stream_ids(const std::string& vob)
{
    std::set<int> ids;
    // Each output line is split at its first comma, and what follows is read as a hexadecimal id.
    std::string out = run("ffprobe -v error -show_entries stream=id,codec_type -of csv=p=0 '" + vob + "'");
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        std::string line = out.substr(pos, end - pos);
        // A last line without a newline makes end npos: substr then takes the rest, and pos moves
        // to the end.
        pos = end == std::string::npos ? out.size() : end + 1;
        if (line.find("audio") == std::string::npos && line.find("subtitle") == std::string::npos)
            continue;
        const size_t comma = line.find(',');
        // strtol with base 16 accepts the leading 0x.
        int id = int(std::strtol(line.c_str() + comma + 1, nullptr, 16));
        // Only the low byte is kept: 0x1C0 becomes 0xC0, and 0x20 stays 0x20.
        ids.insert(id & 0xFF);
    }
    return ids;
}

int stream_id_of(const std::string& text)
{
    // The last "(0x" is used, and parsing starts at its 0: "English AC3 6ch (0x81)" gives 0x81,
    // with strtol stopping at the closing parenthesis. A text without one gives -1.
    size_t open = text.rfind("(0x");
    return open == std::string::npos ? -1 : int(std::strtol(text.c_str() + open + 1, nullptr, 16));
}

const char* format_name(int code)
{
    // lsdvd's format names for the parser's codes; any other code gives "?", which fails the
    // comparison.
    switch (code) {
    case 0: return "ac3";
    case 2: return "mpeg1";
    case 4: return "lpcm";
    case 6: return "dts";
    default: return "?";
    }
}

// A fixture folder, the title set's number in it, and the number of titles the dump must list for
// it.
struct TitleSet {
    const char* folder;
    int vts;
    int titles;
};

class LsdvdAgreement : public ::testing::TestWithParam<TitleSet> {};

TEST_P(LsdvdAgreement, DumpAgreesWithLsdvdAndFfprobe)
{
    const TitleSet set = GetParam();
    char name[32];
    std::snprintf(name, sizeof name, "VIDEO_TS/VTS_%02d_0.IFO", set.vts);
    const std::string folder = fixture_path(set.folder).string();
    const LsdvdValue ours = dump_titles(folder + "/" + name);
    // lsdvd reports the whole disc, so its tracks are filtered below by title set number.
    const LsdvdValue theirs = run_lsdvd(folder, "-x");
    ASSERT_EQ(ours.kind, LsdvdValue::Kind::Dict) << "lumadra-dump gave no title list";
    ASSERT_EQ(theirs.kind, LsdvdValue::Kind::Dict) << "lsdvd gave no report";
    ASSERT_EQ(ours["count"].as_int(), set.titles);

    std::set<int> our_ids;
    int compared = 0;
    for (const auto& track : theirs["track"].items) {
        if (track["vts"].as_int() != set.vts)
            continue;
        // dvdauthor numbers a title set's titles in PGC order.
        const int index = track["ttn"].as_int() - 1;
        // ttn is 1-based, and the dump's titles are 0-based.
        const LsdvdValue& title = ours["titles"][size_t(index)];
        SCOPED_TRACE(std::string(set.folder) + " title " + std::to_string(index));
        ++compared;

        // Length: the description's hh:mm:ss is the PGC time without frames.
        const int whole = int(track["length"].number + 1e-6);
        char length[64];
        // For example, 3723 s gives "[00] Length:01:02:03".
        std::snprintf(length, sizeof length, "[%02d] Length:%02d:%02d:%02d", index, whole / 3600,
                      whole / 60 % 60, whole % 60);
        EXPECT_EQ(title["description"].text, length);

        const auto& cells = track["cell"];
        ASSERT_EQ(title["cells"].size(), cells.size());
        for (size_t c = 0; c < cells.size(); ++c) {
            EXPECT_EQ(title["cells"][c]["first_sector"].as_int(), cells[c]["first_sector"].as_int());
            EXPECT_EQ(title["cells"][c]["last_sector"].as_int(), cells[c]["last_sector"].as_int());
            EXPECT_NEAR(title["cells"][c]["seconds"].number, cells[c]["length"].number, 0.0015);
            // Every dvdauthor cell is expected outside angle blocks, which the parser reports as
            // 0x11.
            EXPECT_EQ(title["cells"][c]["angle"].as_int(), 0x11);
        }
        // Chapters: chapter k starts at the first cell of program k - 1.
        for (const auto& chapter : track["chapter"].items) {
            // startcell and ix are 1-based, while cell indices and program numbers are 0-based.
            const size_t start = size_t(chapter["startcell"].as_int() - 1);
            const int program = chapter["ix"].as_int() - 1;
            EXPECT_EQ(title["cells"][start]["program"].as_int(), program);
            // The cell before the chapter's start must belong to the previous program, so the
            // chapter begins exactly at start, not just somewhere inside the program.
            if (start > 0) {
                EXPECT_EQ(title["cells"][start - 1]["program"].as_int(), program - 1);
            }
        }

        const auto& audio = track["audio"];
        ASSERT_EQ(title["audio"].size(), audio.size());
        for (size_t a = 0; a < audio.size(); ++a) {
            const std::string& text = title["audio"][a]["text"].text;
            char expected[128];
            // lsdvd says "xx"/"Unknown" where the attribute has no language
            // code; the title text says "???".
            const bool no_language = audio[a]["langcode"].text == "xx";
            std::snprintf(expected, sizeof expected, "%s ",
                          no_language ? "???" : audio[a]["language"].text.c_str());
            // rfind at position 0 is a starts-with test on the language name and the following
            // space.
            EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
            std::string format = audio[a]["format"].text;
            // Trailing spaces in lsdvd's format text are trimmed before the compare.
            while (!format.empty() && format.back() == ' ')
                format.pop_back();
            EXPECT_EQ(format_name(title["audio"][a]["format"].as_int()), format);
            // The spaces on both sides keep " 2ch " from matching inside " 12ch ".
            std::string channels = " ";
            channels += std::to_string(audio[a]["channels"].as_int());
            channels += "ch ";
            EXPECT_NE(text.find(channels), std::string::npos) << text;
            // Every stream named by any title is gathered here for the VOB check at the end.
            our_ids.insert(stream_id_of(text));
        }

        const auto& subpictures = track["subp"];
        ASSERT_EQ(title["subpictures"].size(), subpictures.size());
        for (size_t s = 0; s < subpictures.size(); ++s) {
            const std::string& text = title["subpictures"][s]["text"].text;
            EXPECT_NE(text.find(subpictures[s]["language"].text), std::string::npos) << text;
            // lsdvd gives the stream id as hex text, such as "0x20".
            EXPECT_EQ(stream_id_of(text), int(std::strtol(subpictures[s]["streamid"].text.c_str(), nullptr, 16)));
            our_ids.insert(stream_id_of(text));
        }
        // The palette is taken with the subpicture streams.
        if (subpictures.size() > 0) {
            for (size_t k = 0; k < 16; ++k) {
                char yuv[8];
                // Each component is printed as two lowercase hex digits, so 0xEB, 0x80, 0x80 gives
                // "eb8080"; 6 digits plus the terminator fit the 8 bytes.
                std::snprintf(yuv, sizeof yuv, "%02x%02x%02x", title["palette"][k][0].as_int(),
                              title["palette"][k][1].as_int(), title["palette"][k][2].as_int());
                EXPECT_EQ(yuv, track["palette"][k].text) << k;
            }
        }
    }
    // Each of the dump's titles must have been matched by exactly one lsdvd track.
    EXPECT_EQ(compared, set.titles);

    // Every stream the titles name is in the title set's VOB, and no other.
    char vob[32];
    // Only the set's first VOB is probed; the streams the titles name must equal the streams found
    // there.
    std::snprintf(vob, sizeof vob, "/VIDEO_TS/VTS_%02d_1.VOB", set.vts);
    EXPECT_EQ(our_ids, probed_stream_ids(folder + vob));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LsdvdAgreement,
                         ::testing::Values(TitleSet{"dvd1", 1, 2}, TitleSet{"subs", 1, 1},
                                           TitleSet{"mixed", 1, 1}, TitleSet{"long", 1, 10},
                                           TitleSet{"lpcm", 1, 1}, TitleSet{"lpcm", 2, 1}),
                         [](const auto& info) {
                             // Test names such as "lpcm_vts2" keep the two lpcm title sets apart.
                             return std::string(info.param.folder) + "_vts" + std::to_string(info.param.vts);
                         });

// Every title of a title set shows its pictures at the aspect of the set's
// video attributes, as lsdvd reads them.
TEST(TitleAspect, AgreesWithLsdvd)
{
    struct Row {
        const char* folder;
        double aspect;
    };
    const Row rows[] = {{"aspect/wide", 16.0 / 9.0}, {"aspect/narrow", 4.0 / 3.0}, {"dvd1", 4.0 / 3.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const LsdvdValue dvd = run_lsdvd(fixture_path(row.folder), "-x");
        ASSERT_GT(dvd["track"].size(), 0u);
        // lsdvd's aspect text for the row: above 1.5 means 16/9.
        const std::string expected = row.aspect > 1.5 ? "16/9" : "4/3";
        const std::string ifo = (fixture_path(row.folder) / "VIDEO_TS" / "VTS_01_0.IFO").string();
        // On success the parse fills the global g_title_list, which the loop below reads.
        ASSERT_NE(ifo_parse_titles(ifo.c_str()), nullptr);
        ASSERT_EQ(g_title_list.count, int(dvd["track"].size()));
        for (int t = 0; t < g_title_list.count; ++t) {
            EXPECT_EQ(dvd["track"][size_t(t)]["aspect"].text, expected);
            EXPECT_EQ(g_title_list.titles[t].display_aspect, row.aspect) << t;
        }
        // The list is freed before the next row parses into the same global.
        dvd_free_titles();
    }
}

TEST(DumpTitles, FailureShowsTheEngineMessage)
{
    int status = 0;
    // A path under TempDir that does not exist; 2>&1 brings the error message into out.
    std::string out = run(shell_quoted(dump_tool()) + " titles '" + ::testing::TempDir() + "none.ifo' 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("Failed to open IFO"), std::string::npos) << out;
    // Without an IFO path, the tool must still exit with a non-zero status.
    run(shell_quoted(dump_tool()) + " titles 2>/dev/null", &status);
    EXPECT_NE(status, 0);
}

}  // namespace
