// The verdicts on output names: free, taken (replaceable or not), one of
// the source's files, unusable -- alone and with the PSP thumbnail -- on
// files made here; and the files a source protects.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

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

std::string expand(std::string text, const fs::path& folder)
{
    for (size_t at; (at = text.find("%F")) != std::string::npos;)
        text.replace(at, 2, folder.string());
    return text;
}

TEST(OutputTarget, VerdictsOnWhatIsAtTheName)
{
    const ScratchFolder scratch("verdicts");
    const fs::path& folder = scratch.path;
    fs::create_directories(folder / "VIDEO_TS");
    for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
        touch(folder / "VIDEO_TS" / name);
    touch(folder / "taken.mp4");
    touch(folder / "pair.mp4");
    touch(folder / "pair.thm");
    touch(folder / "thumb-only.thm");
    touch(folder / "own.thm");
    touch(folder / "read-only.mp4");
    fs::permissions(folder / "read-only.mp4", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(folder / "folder.mp4");
    ASSERT_EQ(::mkfifo((folder / "fifo.mp4").c_str(), 0600), 0);
    fs::create_symlink(folder / "taken.mp4", folder / "link.mp4");
    fs::create_symlink(folder / "nowhere", folder / "dangling.mp4");
    fs::create_symlink(folder / "VIDEO_TS" / "VTS_01_1.VOB", folder / "vob-link.thm");
    fs::create_symlink(folder / "taken.mp4", folder / "linked-thumb.thm");
    const ProtectedFiles protect = ProtectedFilesOf((folder / "VIDEO_TS" / "VTS_01_0.IFO").string());
    const std::string long_name(256, 'x');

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
        {long_name, false, OutputState::Unusable, false, false,
         "The name \"%F/" + long_name + "\" is too long for the file system.", {}},
        {"missing/out.mp4", false, OutputState::Unusable, false, false,
         "The folder of \"%F/missing/out.mp4\" does not exist.", {}},
        {"VIDEO_TS/VIDEO_TS.IFO", false, OutputState::Protected, false, false,
         "The output file \"%F/VIDEO_TS/VIDEO_TS.IFO\" is one of the source files.", {}},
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
    };
    PermissionsEnforced enforced;
    for (const VerdictRow& row : rows) {
        SCOPED_TRACE(row.name.substr(0, 40) + (row.thumbnail ? " with thumbnail" : ""));
        const OutputVerdict verdict = JudgeOutput((folder / row.name).string(), protect, row.thumbnail);
        EXPECT_EQ(verdict.state, row.state);
        EXPECT_EQ(verdict.replaceable, row.replaceable);
        EXPECT_EQ(verdict.occupied, row.occupied);
        EXPECT_EQ(verdict.reason, expand(row.reason, folder));
        std::vector<std::string> existing;
        for (const std::string& file : row.existing)
            existing.push_back(expand(file, folder));
        EXPECT_EQ(verdict.existing, existing);
    }
    EXPECT_EQ(JudgeOutput("", protect, true).reason, "No output file name.");
}

}  // namespace
