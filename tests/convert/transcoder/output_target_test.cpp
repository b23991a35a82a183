// The verdicts on output names: free, taken (replaceable or not), one of
// the source's files, unusable -- alone and with the PSP thumbnail -- on
// files made here; and the files a source protects.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "convert/output_names.h"
#include "convert/output_target.h"
#include "tests/support/file_permissions.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

struct VerdictRow {
    std::string name;       // in the scratch folder
    bool thumbnail;         // judged with its PSP thumbnail
    OutputState state;
    bool replaceable;
    bool occupied;
    std::string reason;     // "%F" stands for the scratch folder
    std::vector<std::string> existing;
};

// A folder of everything a name can meet, beside a title set.
class OutputTarget : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "VIDEO_TS");
        for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            touch(folder / "VIDEO_TS" / name);
        for (const char* name : {"taken.mp4", "read-only.mp4", "pair.mp4", "pair.thm", "thumb-only.thm", "own.thm", "busy.mp4",
                                 "busy (2).mp4", "both.mp4", "both.thm", "both (2).thm", "ro-thumb.mp4",
                                 "ro-thumb.thm", "ro-video.mp4", "ro-video.thm"})
            touch(folder / name);
        touch(folder / long_name);
        touch(folder / read_only_long_name);
        touch(folder / shortened_name);
        for (const std::string& name : {std::string("read-only.mp4"), std::string("ro-thumb.thm"),
                                         std::string("ro-video.mp4"), read_only_long_name})
            fs::permissions(folder / name, fs::perms::owner_read | fs::perms::group_read);
        fs::create_directory(folder / "folder.mp4");
        ASSERT_EQ(::mkfifo((folder / "fifo.mp4").c_str(), 0600), 0);
        fs::create_symlink(folder / "taken.mp4", folder / "link.mp4");
        fs::create_symlink(folder / "nowhere", folder / "dangling.mp4");
        fs::create_symlink(folder / "VIDEO_TS" / "VTS_01_1.VOB", folder / "vob-link.thm");
        fs::create_symlink(folder / "taken.mp4", folder / "linked-thumb.thm");
        protect = ProtectedFilesOf((folder / "VIDEO_TS" / "VTS_01_0.IFO").string());
    }

    const ScratchFolder scratch{"verdicts"};
    const fs::path& folder = scratch.path;
    // Names of the longest length whose extension leaves no room for
    // " (2)": nothing fits beside them.
    const std::string long_name = std::string("w.").append(253, 'w');
    const std::string read_only_long_name = std::string("r.").append(253, 'r');
    // One of the longest length with a short extension: its stem gives way.
    const std::string shortened_name = std::string(251, 't') + ".mp4";
    ProtectedFiles protect;  // the title set's, once it is there
};

TEST_F(OutputTarget, VerdictsOnWhatIsAtTheName)
{
    const std::string too_long(256, 'x');

    const VerdictRow rows[] = {
        {"free.mp4", false, OutputState::Free, false, false, "", {}},
        {"taken.mp4", false, OutputState::Taken, true, true, "The file \"%F/taken.mp4\" already exists.",
         {"%F/taken.mp4"}},
        {"read-only.mp4", false, OutputState::Taken, false, true, "The file \"%F/read-only.mp4\" is read-only.",
         {"%F/read-only.mp4"}},
        {"folder.mp4", false, OutputState::Unusable, false, true, "\"%F/folder.mp4\" is a folder.",
         {"%F/folder.mp4"}},
        {"fifo.mp4", false, OutputState::Unusable, false, true, "\"%F/fifo.mp4\" is not a regular file.",
         {"%F/fifo.mp4"}},
        {"link.mp4", false, OutputState::Unusable, false, true, "\"%F/link.mp4\" is a symbolic link.",
         {"%F/link.mp4"}},
        {"dangling.mp4", false, OutputState::Unusable, false, true, "\"%F/dangling.mp4\" is a symbolic link.",
         {"%F/dangling.mp4"}},
        {too_long, false, OutputState::Unusable, false, false,
         "The name \"%F/" + too_long + "\" is too long for the file system.", {}},
        {"missing/out.mp4", false, OutputState::Unusable, false, false,
         "The folder of \"%F/missing/out.mp4\" does not exist.", {}},
        {"VIDEO_TS/VIDEO_TS.IFO", false, OutputState::Protected, false, false,
         "The output file \"%F/VIDEO_TS/VIDEO_TS.IFO\" is one of the source files.", {}},
        // Not there yet, but it would be taken for the title set's next part.
        {"VIDEO_TS/VTS_01_2.VOB", false, OutputState::Protected, false, false,
         "The output file \"%F/VIDEO_TS/VTS_01_2.VOB\" would become a file of the source's DVD.", {}},
        {"VIDEO_TS/VTS_01_2.mp4", false, OutputState::Free, false, false, "", {}},
        // With the thumbnail.
        {"free.mp4", true, OutputState::Free, false, false, "", {}},
        {"pair.mp4", true, OutputState::Taken, true, true,
         "The files \"%F/pair.mp4\" and \"%F/pair.thm\" already exist.", {"%F/pair.mp4", "%F/pair.thm"}},
        {"thumb-only.mp4", true, OutputState::Taken, true, true, "The file \"%F/thumb-only.thm\" already exists.",
         {"%F/thumb-only.thm"}},
        {"clip.thm", true, OutputState::Unusable, false, false,
         "The output file \"%F/clip.thm\" would be its own thumbnail.", {}},
        {"clip.THM", true, OutputState::Unusable, false, false,
         "The output file \"%F/clip.THM\" would be its own thumbnail.", {}},
        {"clip.thm", false, OutputState::Free, false, false, "", {}},
        // Beside it would be no better: refused even though a file is there.
        {"own.thm", true, OutputState::Unusable, false, false,
         "The output file \"%F/own.thm\" would be its own thumbnail.", {"%F/own.thm"}},
        {"vob-link.mp4", true, OutputState::Protected, false, false,
         "The output file \"%F/vob-link.thm\" is one of the source files.", {}},
        {"linked-thumb.mp4", true, OutputState::Unusable, false, true, "\"%F/linked-thumb.thm\" is a symbolic link.",
         {"%F/linked-thumb.thm"}},
        {"taken.mp4", true, OutputState::Taken, true, true, "The file \"%F/taken.mp4\" already exists.",
         {"%F/taken.mp4"}},
        // A pair may be replaced only when both files may.
        {"ro-thumb.mp4", true, OutputState::Taken, false, true, "The file \"%F/ro-thumb.thm\" is read-only.",
         {"%F/ro-thumb.mp4", "%F/ro-thumb.thm"}},
        {"ro-video.mp4", true, OutputState::Taken, false, true, "The file \"%F/ro-video.mp4\" is read-only.",
         {"%F/ro-video.mp4", "%F/ro-video.thm"}},
    };
    const PermissionsEnforced enforced;
    for (const VerdictRow& row : rows) {
        SCOPED_TRACE(row.name.substr(0, 40) + (row.thumbnail ? " with thumbnail" : ""));
        const OutputVerdict verdict = JudgeOutput((folder / row.name).string(), protect, row.thumbnail);
        EXPECT_EQ(verdict.state, row.state);
        EXPECT_EQ(verdict.replaceable, row.replaceable);
        EXPECT_EQ(verdict.occupied, row.occupied);
        EXPECT_EQ(verdict.reason, with_folder(row.reason, folder));
        std::vector<std::string> existing;
        for (const std::string& file : row.existing)
            existing.push_back(with_folder(file, folder));
        EXPECT_EQ(verdict.existing, existing);
    }
    EXPECT_EQ(JudgeOutput("", protect, true).reason, "No output file name.");
}

// Where an output would be kept beside what is there: the first " (2)"
// name free for the output and its thumbnail alike; none where no name of
// that length fits.
TEST_F(OutputTarget, TheNameBesideIsFreeForThePair)
{
    const struct {
        std::string name;
        bool thumbnail;
        std::string beside;  // in the folder; "" none
    } rows[] = {
        {"taken.mp4", false, "taken (2).mp4"},
        {"busy.mp4", false, "busy (3).mp4"},
        {"both.mp4", false, "both (2).mp4"},
        {"both.mp4", true, "both (3).mp4"},   // "both (2).thm" is taken
        {"folder.mp4", true, "folder (2).mp4"},
        {"free.mp4", false, ""},              // nothing there: no need of one
        {long_name, false, ""},
        {shortened_name, true, std::string(247, 't') + " (2).mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.substr(0, 40) + (row.thumbnail ? " with thumbnail" : ""));
        EXPECT_EQ(JudgeOutput((folder / row.name).string(), protect, row.thumbnail).beside,
                  row.beside.empty() ? std::string() : (folder / row.beside).string());
    }
}

struct DecisionRow {
    std::string name;
    bool thumbnail;
    OutputSituation::Question question;
    bool replace_allowed;
    OutputAction action;
    std::string reason;  // "%F" the folder
};

// One rule from a verdict to what the window, the tool and the run do.
TEST_F(OutputTarget, OneRuleFromVerdictToAction)
{
    using Q = OutputSituation::Question;
    using A = OutputAction;
    const std::string taken = "The file \"%F/taken.mp4\" already exists.";
    const std::string read_only = "The file \"%F/read-only.mp4\" is read-only.";
    const std::string no_beside = " No name beside it fits the file system to keep the output under.";
    const DecisionRow rows[] = {
        {"free.mp4", false, Q::CanAsk, false, A::Go, ""},
        {"free.mp4", false, Q::Answered, false, A::Go, ""},
        // The window asks, the tool's answer decides, the run keeps beside.
        {"taken.mp4", false, Q::CanAsk, false, A::Ask, taken},
        {"taken.mp4", false, Q::Answered, false, A::Refuse, taken},
        {"taken.mp4", false, Q::Answered, true, A::Replace, ""},
        {"taken.mp4", false, Q::NobodyToAsk, false, A::KeepBeside, taken},
        {"taken.mp4", false, Q::NobodyToAsk, true, A::Replace, ""},
        // What may not be replaced is never asked about, nor replaced.
        {"read-only.mp4", false, Q::CanAsk, false, A::KeepBeside, read_only},
        {"read-only.mp4", false, Q::Answered, true, A::KeepBeside, read_only},
        {"read-only.mp4", false, Q::Answered, false, A::Refuse, read_only},
        {"ro-thumb.mp4", true, Q::CanAsk, false, A::KeepBeside, "The file \"%F/ro-thumb.thm\" is read-only."},
        {"ro-thumb.mp4", true, Q::NobodyToAsk, true, A::KeepBeside, "The file \"%F/ro-thumb.thm\" is read-only."},
        {"folder.mp4", false, Q::CanAsk, false, A::KeepBeside, "\"%F/folder.mp4\" is a folder."},
        {"VIDEO_TS/VTS_01_0.IFO", false, Q::Answered, true, A::Refuse,
         "The output file \"%F/VIDEO_TS/VTS_01_0.IFO\" is one of the source files."},
        {"missing/out.mp4", false, Q::CanAsk, false, A::Refuse, "The folder of \"%F/missing/out.mp4\" does not exist."},
        // Kept beside where nothing fits beside it: refused before the run.
        {read_only_long_name, false, Q::Answered, true, A::Refuse,
         "The file \"%F/" + read_only_long_name + "\" is read-only." + no_beside},
        {long_name, false, Q::NobodyToAsk, false, A::Refuse,
         "The file \"%F/" + long_name + "\" already exists." + no_beside},
        // Asked all the same: a Yes replaces it.
        {long_name, false, Q::CanAsk, false, A::Ask, "The file \"%F/" + long_name + "\" already exists."},
    };
    const PermissionsEnforced enforced;
    for (const DecisionRow& row : rows) {
        SCOPED_TRACE(row.name.substr(0, 40) + " question " + std::to_string(int(row.question)) +
                     (row.replace_allowed ? " replace" : ""));
        const OutputDecision decision = DecideOutput(JudgeOutput((folder / row.name).string(), protect, row.thumbnail),
                                                     {row.question, row.replace_allowed});
        EXPECT_EQ(decision.action, row.action);
        EXPECT_EQ(decision.reason, with_folder(row.reason, folder));
    }
}

}  // namespace

// Whether `text` is whole UTF-8 characters (no character cut).
bool whole_utf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

// The name beside a name of any length up to 255 bytes, of characters of
// one to four bytes, in a folder: at most 255 bytes, whole characters, the
// folder and the extension kept, the stem a prefix of the name's, cut
// only as far as " (2)" needs. Named rows and rows drawn from a fixed seed.
TEST(OutputNames, TheNameBesideFitsInTheLongestName)
{
    const std::string folder = "/some/f\xC3\xB6lder.d/";
    std::vector<std::string> stems{std::string(251, 'a'), std::string(247, 'a'), std::string(248, 'a'), "a"};
    std::mt19937 random(59);
    const std::string characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAC"};
    for (int row = 0; row < 200; ++row) {
        std::string stem;
        const size_t length = 1 + random() % 251;
        while (stem.size() + 4 <= length)
            stem += characters[random() % 4];
        stems.push_back(stem);
    }
    for (const std::string& stem : stems) {
        SCOPED_TRACE(stem);
        const std::string wanted = folder + stem + ".mp4";
        const std::string beside =
            UniqueName(wanted, [&](const std::string& name) { return name == wanted ? NameUse::Used : NameUse::Free; });
        ASSERT_EQ(beside.compare(0, folder.size(), folder), 0);
        const std::string name = beside.substr(folder.size());
        ASSERT_GE(name.size(), 8u);
        EXPECT_EQ(name.substr(name.size() - 8), " (2).mp4");
        const std::string kept = name.substr(0, name.size() - 8);
        EXPECT_EQ(stem.compare(0, kept.size(), kept), 0);
        EXPECT_TRUE(whole_utf8(kept));
        EXPECT_LE(name.size(), kLongestFileName);
        // Cut only as far as needed: the next character would not fit.
        if (kept.size() < stem.size()) {
            size_t next = kept.size() + 1;
            while (next < stem.size() && (static_cast<unsigned char>(stem[next]) & 0xC0) == 0x80)
                ++next;
            EXPECT_GT(next + 8, kLongestFileName);
        }
    }
}
