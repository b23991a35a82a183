// The path rules and command rules of the source list, without a window.
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/callout_host.h"
#include "convert/clip_list.h"
#include "convert/output_profiles.h"
#include "convert/source_record.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "ui/list_commands.h"
#include "ui/source_paths.h"

namespace fs = std::filesystem;

namespace {

TEST(SourcePaths, KindNameAndFolder)
{
    EXPECT_TRUE(IsIfoPath("/dvd/VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_TRUE(IsIfoPath("vts_01_0.ifo"));
    EXPECT_TRUE(IsIfoPath("a.b.Ifo"));
    EXPECT_FALSE(IsIfoPath("/dvd/VTS_01_1.VOB"));
    EXPECT_FALSE(IsIfoPath("/dvd.ifo/film"));
    EXPECT_FALSE(IsIfoPath("ifo"));
    EXPECT_EQ(FileNameOf("/dvd/VIDEO_TS/VTS_01_0.IFO"), "VTS_01_0.IFO");
    EXPECT_EQ(FileNameOf("C:\\DVD\\VTS_01_0.IFO"), "VTS_01_0.IFO");
    EXPECT_EQ(FileNameOf("D:VTS_01_0.IFO"), "VTS_01_0.IFO");
    EXPECT_EQ(FileNameOf("film.vob"), "film.vob");
    EXPECT_EQ(FolderOf("/dvd/film.vob"), "/dvd/");
    EXPECT_EQ(FolderOf("film.vob"), "");
}

struct OutputNameCase {
    const char* path;
    bool optical;
    const char* output_folder;
    const char* expected;
};

TEST(SourcePaths, DefaultOutputName)
{
    const OutputNameCase cases[] = {
        {"/tmp/dvd/VTS_01_0.IFO", false, "/videos", "/tmp/dvd/VTS_01_0.mpg"},
        {"/media/cdrom/VIDEO_TS/VTS_01_0.IFO", true, "/videos", "/videos/VTS_01_0.mpg"},
        {"/media/cdrom/VIDEO_TS/VTS_01_0.IFO", true, "/videos/", "/videos/VTS_01_0.mpg"},
        {"C:\\DVD\\VTS_01_0.IFO", false, "", "C:\\DVD\\VTS_01_0.mpg"},
        {"film", false, "/videos", "film.mpg"},
        {"/a.b/film.x.vob", false, "", "/a.b/film.x.mpg"},
    };
    for (const OutputNameCase& c : cases)
        EXPECT_EQ(MakeDefaultOutputName(c.path, ".mpg", c.optical, c.output_folder), c.expected) << c.path;
}

TEST(SourcePaths, DurationAndCaption)
{
    EXPECT_EQ(DurationText(3725.9), "01:02:05");
    EXPECT_EQ(DurationText(0), "N/A");
    EXPECT_EQ(DurationText(59.999), "00:00:59");
    EXPECT_EQ(DurationText(360000), "100:00:00");
    // One rule for a title's length everywhere (the list, the convert
    // window, the WARNING of an incomplete run): whole seconds, cut.
    EXPECT_EQ(DurationText(19.6), "00:00:19");
    const std::pair<double, int> lengths[] = {{19.6, 19}, {89.5, 89}, {0.4, 0}, {-3, 0}, {1e12, 2147483647}};
    for (const auto& [seconds, whole] : lengths)
        EXPECT_EQ(WholeSeconds(seconds), whole) << seconds;
    EXPECT_EQ(SourceCaption("/media/cdrom0/VIDEO_TS/VTS_01_0.IFO", "/media/cdrom0"), "VTS_01_0.IFO (/media/cdrom0)");
    EXPECT_EQ(SourceCaption("/home/me/film.vob", "/"), "film.vob");
    EXPECT_EQ(SourceCaption("/home/me/film.vob", ""), "film.vob");
}

class VobParts : public testing::Test {
protected:
    std::string at(const std::string& name) const { return (folder / name).string(); }
    const ScratchFolder scratch{"parts"};
    const fs::path& folder = scratch.path;
};

TEST_F(VobParts, FoundInAnyLetterCaseInOrderUntilOneIsMissing)
{
    touch(folder / "VTS_01_0.IFO");
    touch(folder / "VTS_01_1.VOB");
    touch(folder / "vts_01_2.vob");
    touch(folder / "VTS_01_4.VOB");  // part 3 is missing: 4 is not part of the set
    touch(folder / "VTS_02_1.VOB");
    EXPECT_EQ(FindVobParts(at("VTS_01_0.IFO"), false, 20),
              (std::vector<std::string>{at("VTS_01_1.VOB"), at("vts_01_2.vob")}));
    EXPECT_EQ(FindVobParts(at("vts_01_0.ifo"), false, 1), (std::vector<std::string>{at("VTS_01_1.VOB")}));
    touch(folder / "VTS_01_0.VOB");
    EXPECT_EQ(FindVobParts(at("VTS_01_0.IFO"), true, 20),
              (std::vector<std::string>{at("VTS_01_0.VOB"), at("VTS_01_1.VOB"), at("vts_01_2.vob")}));
    EXPECT_EQ(FindVobParts(at("VTS_03_0.IFO"), false, 20), std::vector<std::string>{});
}

TEST_F(VobParts, TitleSetFilesOfADiscFolderOrItsVideoFolder)
{
    fs::create_directories(folder / "video_ts");
    for (const char* name : {"VTS_02_0.IFO", "vts_01_0.ifo", "VIDEO_TS.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
        touch(folder / "video_ts" / name);
    fs::create_directories(folder / "video_ts" / "VTS_03_0.IFO");  // a folder is no title set
    const std::vector<std::string> expected = {(folder / "video_ts" / "vts_01_0.ifo").string(),
                                               (folder / "video_ts" / "VTS_02_0.IFO").string()};
    EXPECT_EQ(TitleSetFiles(folder.string()), expected);
    EXPECT_EQ(TitleSetFiles((folder / "video_ts").string()), expected);
    EXPECT_EQ(TitleSetFiles((folder / "none").string()), std::vector<std::string>{});
}

TEST(SourcePaths, UniqueOutputPath)
{
    const HangGuard guard;
    const ProtectedFiles none;
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {}, none), "/v/a.mp4");
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {"/v/a.mp4"}, none), "/v/a (2).mp4");
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {"/v/a.mp4", "/v/a (2).mp4"}, none), "/v/a (3).mp4");
    EXPECT_EQ(UniqueOutputPath("/v/x.vob", {}, ProtectedFilesOf({}, {"/v/x.vob"})), "/v/x (2).vob");
    EXPECT_EQ(UniqueOutputPath("/v.d/noext", {"/v.d/noext"}, none), "/v.d/noext (2)");
    // Names are compared as absolute names, not as spelled.
    EXPECT_EQ(UniqueOutputPath("/v/./a.mp4", {"/v/b/../a.mp4"}, none), "/v/./a (2).mp4");
    // With a PSP thumbnail, the thumbnail's name must be free as well.
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {"/v/a.thm"}, none, true), "/v/a (2).mp4");
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {"/v/a.thm", "/v/a (2).mp4"}, none, true), "/v/a (3).mp4");
    EXPECT_EQ(UniqueOutputPath("/v/a.mp4", {"/v/a.thm"}, none, false), "/v/a.mp4");
}

// The sources protect their files by identity and their DVD folders' new
// names: a hard link to a source's IFO and a title set's next part are
// never an output name.
TEST(SourcePaths, UniqueOutputPathKeepsToTheSourcesFiles)
{
    const HangGuard guard;
    const ScratchFolder scratch("unique-by-identity");
    fs::create_directories(scratch / "VIDEO_TS");
    touch(scratch / "VIDEO_TS" / "VTS_01_0.IFO");
    touch(scratch / "VIDEO_TS" / "VTS_01_1.VOB");
    fs::create_hard_link(scratch / "VIDEO_TS" / "VTS_01_0.IFO", scratch / "film.mpg");
    const ProtectedFiles protect = ProtectedFilesOf((scratch / "VIDEO_TS" / "VTS_01_0.IFO").string());
    EXPECT_EQ(UniqueOutputPath((scratch / "film.mpg").string(), {}, protect), (scratch / "film (2).mpg").string());
    EXPECT_EQ(UniqueOutputPath((scratch / "VIDEO_TS" / "VTS_01_2.VOB").string(), {}, protect),
              (scratch / "VIDEO_TS" / "VTS_01_2 (2).VOB").string());
    EXPECT_EQ(UniqueOutputPath((scratch / "VTS_01_2.VOB").string(), {}, protect), (scratch / "VTS_01_2.VOB").string());
}

TEST(ListCommands, OutputFolderToOpen)
{
    EXPECT_EQ(OutputFolderToOpen("/out/film.avi", "/cwd"), "/out");
    EXPECT_EQ(OutputFolderToOpen("/film.avi", "/cwd"), "/");
    EXPECT_EQ(OutputFolderToOpen("film.avi", "/cwd"), "/cwd");
    EXPECT_EQ(OutputFolderToOpen("C:\\film.avi", "/cwd"), "C:");
}

// A source's end as the convert window reports it.
ConversionResult ended_as(ConversionEnd end, std::vector<std::string> messages = {}, std::string kept = "")
{
    ConversionResult result;
    result.end = end;
    result.messages = std::move(messages);
    result.output_path = std::move(kept);
    return result;
}

TEST(ListCommands, BatchSummary)
{
    const auto report = [](std::vector<BatchEntry> entries) { return SummariseBatch(entries); };
    const BatchReport all_done = report({{"a.vob", ended_as(ConversionEnd::Complete, {}, "/o/a.mp4"), "/o/a.mp4"},
                                         {"b.vob", ended_as(ConversionEnd::Complete), {}}});
    EXPECT_EQ(all_done.text, "Converting Done!");
    EXPECT_EQ(all_done.caption, "Information");
    EXPECT_EQ(all_done.type, unsigned(MB_OK | MB_ICONINFORMATION));
    // Every source is named with its end, in the batch's order; a failure
    // with its last message, a partial output with where it went.
    // A complete output is named where it is not at the name its row had
    // when the batch began.
    const BatchReport mixed =
        report({{"a.vob", ended_as(ConversionEnd::Complete, {}, "/o/a.mp4"), "/o/a.mp4"},
                {"b.vob", ended_as(ConversionEnd::Complete, {}, "/o/b (3).mp4"), "/o/b (2).mp4"},
                {"VTS_01_0.IFO (/media/cdrom)",
                 ended_as(ConversionEnd::Failed, {"Ocurred error while reading DVD video", "output file not opened"}), {}},
                {"c.vob", ended_as(ConversionEnd::NotOpened, {"The source \"/m/c.vob\" could not be opened."}), {}},
                {"e.vob", ended_as(ConversionEnd::Incomplete, {"The output is incomplete"}, "/o/e (2).mp4"), {}},
                {"h.vob", ended_as(ConversionEnd::Incomplete), {}},
                {"f.vob", ended_as(ConversionEnd::Skipped), {}},
                {"d.vob", ended_as(ConversionEnd::Stopped, {}, "/o/d.mp4"), {}},
                {"g.vob", ended_as(ConversionEnd::NotRun), {}}});
    EXPECT_EQ(mixed.text,
              "Not every source was converted:\n"
              "a.vob: complete\n"
              "b.vob: complete (saved as \"/o/b (3).mp4\")\n"
              "VTS_01_0.IFO (/media/cdrom): failed (output file not opened)\n"
              "c.vob: could not be opened\n"
              "e.vob: incomplete (kept as \"/o/e (2).mp4\")\n"
              "h.vob: incomplete\n"
              "f.vob: skipped\n"
              "d.vob: stopped (kept as \"/o/d.mp4\")\n"
              "g.vob: not run");
    EXPECT_EQ(mixed.caption, "WARNING");
    EXPECT_EQ(mixed.type, unsigned(MB_OK | MB_ICONWARNING));
}

TEST(ListCommands, BatchSourceNamesAreTheShortestTrailingPathsThatDiffer)
{
    const HangGuard guard;
    EXPECT_EQ(BatchSourceNames({}), std::vector<std::string>{});
    EXPECT_EQ(BatchSourceNames({"/d/VIDEO_TS/VTS_01_0.IFO"}), std::vector<std::string>{"VTS_01_0.IFO"});
    EXPECT_EQ(BatchSourceNames({"/a/VIDEO_TS/VTS_01_0.IFO", "/b/VIDEO_TS/VTS_01_0.IFO", "/c/VIDEO_TS/VTS_01_0.IFO",
                                "/c/VIDEO_TS/VTS_02_0.IFO"}),
              (std::vector<std::string>{"a/VIDEO_TS/VTS_01_0.IFO", "b/VIDEO_TS/VTS_01_0.IFO",
                                        "c/VIDEO_TS/VTS_01_0.IFO", "VTS_02_0.IFO"}));
    // A path that is the end of another is named whole; the same source
    // twice stays its whole path; "\" separates too.
    EXPECT_EQ(BatchSourceNames({"/x/y/f.vob", "/y/f.vob", "/m/f.vob", "/m/f.vob", "C:\\v\\f.vob", "g.vob"}),
              (std::vector<std::string>{"x/y/f.vob", "/y/f.vob", "/m/f.vob", "/m/f.vob", "v\\f.vob", "g.vob"}));
}

// A source of the batch is told apart from every row of the list, checked
// or not: "VTS_01_0.IFO: could not be opened" must not stand for any of
// three rows.
TEST(ListCommands, BatchSourceNamesAreToldApartFromEveryRowOfTheList)
{
    const HangGuard guard;
    struct Case {
        std::vector<std::string> batch;
        std::vector<std::string> others;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"/b/VIDEO_TS/VTS_01_0.IFO"},
         {"/a/VIDEO_TS/VTS_01_0.IFO", "/c/VIDEO_TS/VTS_01_0.IFO"},
         {"b/VIDEO_TS/VTS_01_0.IFO"}},
        {{"/b/VIDEO_TS/VTS_01_0.IFO", "/b/VIDEO_TS/VTS_02_0.IFO"},
         {"/a/VIDEO_TS/VTS_01_0.IFO"},
         {"b/VIDEO_TS/VTS_01_0.IFO", "VTS_02_0.IFO"}},
        // Rows of other names change nothing.
        {{"/b/VIDEO_TS/VTS_01_0.IFO"}, {"/b/VIDEO_TS/VTS_02_0.IFO", "/a/clip.mpg"}, {"VTS_01_0.IFO"}},
        // As much of the path as no row ends with.
        {{"/x/films/VIDEO_TS/VTS_01_0.IFO"}, {"/y/films/VIDEO_TS/VTS_01_0.IFO"}, {"x/films/VIDEO_TS/VTS_01_0.IFO"}},
        // A row of the same source outside the batch: the whole path.
        {{"/m/f.vob"}, {"/m/f.vob"}, {"/m/f.vob"}},
        {{"C:\\v\\f.vob"}, {"/w/f.vob"}, {"v\\f.vob"}},
        {{}, {"/a/VIDEO_TS/VTS_01_0.IFO"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchSourceNames(c.batch, c.others), c.names);
}

// Over lists of any shape (a fixed seed): each source's name is a trailing
// part of its path that no other row of the list ends with, and one name
// shorter would be shared; the whole path only when every shorter part is
// shared.
TEST(ListCommands, BatchSourceNamesHoldOverRandomLists)
{
    const HangGuard guard;
    const char* const folders[] = {"a", "b", "VIDEO_TS", "films"};
    const char* const files[] = {"VTS_01_0.IFO", "VTS_02_0.IFO", "f.vob"};
    std::mt19937 draw(60);
    // The path's last `count` names, or nothing when it has fewer.
    const auto last_names = [](const std::string& path, size_t count) -> std::optional<std::string> {
        size_t at = path.size();
        for (size_t taken = 0; taken < count; ++taken) {
            if (at == 0)
                return std::nullopt;
            at = path.find_last_of('/', at - 1);
            if (at == std::string::npos)
                return std::nullopt;
        }
        return path.substr(at + 1);
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> batch, others;
        const size_t rows = 1 + draw() % 6;
        for (size_t row = 0; row < rows; ++row) {
            std::string path;
            for (size_t depth = 1 + draw() % 3; depth > 0; --depth)
                path += std::string("/") + folders[draw() % std::size(folders)];
            path += std::string("/") + files[draw() % std::size(files)];
            (draw() % 2 ? batch : others).push_back(path);
        }
        SCOPED_TRACE(testing::PrintToString(batch) + " beside " + testing::PrintToString(others));
        std::vector<std::string> listed = batch;
        listed.insert(listed.end(), others.begin(), others.end());
        const std::vector<std::string> names = BatchSourceNames(batch, others);
        ASSERT_EQ(names.size(), batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
            // The count of names the shortest unshared trailing part has.
            std::optional<size_t> unshared;
            for (size_t count = 1; last_names(batch[i], count) && !unshared; ++count) {
                bool shared = false;
                for (size_t j = 0; j < listed.size(); ++j)
                    shared = shared || (j != i && last_names(listed[j], count) == last_names(batch[i], count));
                if (!shared)
                    unshared = count;
            }
            EXPECT_EQ(names[i], unshared ? *last_names(batch[i], *unshared) : batch[i]) << batch[i];
        }
    }
}

TEST(ListCommands, SetOutputCopiesOnlyItsValue)
{
    struct Case {
        SetOutputValue value;
        const char* combo;
        int width, height, rate, base, sample_rate;
    };
    const Case cases[] = {
        {SetOutputValue::FrameSize, "FrameSizeComboBox", 320, 240, 25, 1, 44100},
        {SetOutputValue::FrameRate, "FrameRateComboBox", 720, 480, 30000, 1001, 44100},
        {SetOutputValue::SampleRate, "SampleRateComboBox", 720, 480, 25, 1, 22050},
    };
    for (const Case& c : cases) {
        _VOB_INFO first, other;
        first.job.frame_width = 320;
        first.job.frame_height = 240;
        first.job.frame_rate = 30000;
        first.job.frame_rate_base = 1001;
        first.job.audio_sample_rate = 22050;
        first.job.video_bit_rate = 1;
        other.job.frame_width = 720;
        other.job.frame_height = 480;
        other.job.frame_rate = 25;
        other.job.frame_rate_base = 1;
        other.job.audio_sample_rate = 44100;
        other.job.video_bit_rate = 2;
        CopySetOutputValue(c.value, first, other);
        EXPECT_STREQ(FocusComboOf(c.value), c.combo);
        EXPECT_EQ(other.job.frame_width, c.width) << c.combo;
        EXPECT_EQ(other.job.frame_height, c.height) << c.combo;
        EXPECT_EQ(other.job.frame_rate, c.rate) << c.combo;
        EXPECT_EQ(other.job.frame_rate_base, c.base) << c.combo;
        EXPECT_EQ(other.job.audio_sample_rate, c.sample_rate) << c.combo;
        EXPECT_EQ(other.job.video_bit_rate, 2) << c.combo;
    }
}

TEST(ListCommands, CopiedJobKeepsItsOwnFilesAndRenamesForItsProfile)
{
    _VOB_INFO first, other;
    first.job.source_path = "/dvd/a.vob";
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &first.job);
    first.job.video_bit_rate = 777000;
    other.job.source_path = "/dvd/b.vob";
    other.job.output_path = "/out/b.mp4";
    CopyJobToRecord(first, other);
    EXPECT_EQ(other.job.video_bit_rate, 777000);
    EXPECT_EQ(other.job.profile_name, "DivX Movie");
    EXPECT_EQ(other.job.source_path, "/dvd/b.vob");
    EXPECT_EQ(other.job.output_path, "/out/b.avi");
}

}  // namespace
