// A dump command whose outputs cannot all be put in place: the command
// fails (exit status 1) and says what each name holds -- a name whose new
// output its undo could not take off again holds that output, and an
// earlier file that could not be put back is said where it waits. The
// writer's renames are failed through its fault seam, in the tests' build
// of the tool (LUMADRA_DUMP_PLACE_FAULTS).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlierVideo = "an earlier video";
constexpr const char* kEarlierSound = "an earlier sound";

struct ToolRun {
    int status = -1;
    std::string errors;
};

// `demux` into V.m2v and P.s16 in `folder`, its renames failed as `faults`
// says (empty: none).
ToolRun demux(const fs::path& folder, const std::string& faults)
{
    const HangGuard guard(std::chrono::seconds(120));
    const std::string tool = dump_tool(2) + "-test-hooks";
    const std::string plan = faults.empty() ? std::string() : "LUMADRA_DUMP_PLACE_FAULTS=" + faults + " ";
    ToolRun run;
    // Built in steps: GCC 12 warns falsely on a literal plus a temporary.
    std::string command = "cd '";
    command.append(folder.string()).append("' && ").append(plan).append("timeout -k 5 90 '").append(tool);
    command.append("' demux --file in.mpg --video V.m2v --pcm P.s16 2>&1 >/dev/null");
    run.errors = run_command(command, &run.status);
    return run;
}

// Each name in `folder` with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = read_file(entry.path());
    return found;
}

// The one name in `folder` that starts with `prefix` and ends in six
// random letters; empty when there is not exactly one.
std::string private_name(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(name);
    }
    return found.size() == 1 ? found[0] : std::string();
}

struct UndoRow {
    const char* label;
    const char* faults;  // the renames failed, counted from 1
    // What the command says on stderr, with WHERE for the earlier video's
    // private name.
    const char* said;
    bool video_placed;  // V.m2v holds the new video
};

// The video is placed first (rename 1), the sound second (rename 2); the
// undo of the video's exchange is rename 3.
TEST(DumpPlaceFailure, SaysWhatEachNameHolds)
{
    const ScratchFolder reference("dump-place-reference");
    fs::copy_file(fixture_path("dvd1-a.mpg"), reference / "in.mpg");
    const ToolRun whole = demux(reference.path, "");
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const std::string new_video = read_file(reference / "V.m2v");
    ASSERT_FALSE(new_video.empty());
    const UndoRow rows[] = {
        {"the sound fails, the undo puts the video back", "2",
         "lumadra-dump demux: cannot put \"P.s16\" in place: Input/output error\n", false},
        {"the sound fails, and so does the video's undo", "2,3",
         "lumadra-dump demux: cannot put \"P.s16\" in place: Input/output error. \"V.m2v\" holds its new file. "
         "The earlier file \"V.m2v\" could not be put back and is now \"WHERE\".\n",
         true},
    };
    for (const UndoRow& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("dump-place-failure");
        fs::copy_file(reference / "in.mpg", scratch / "in.mpg");
        touch(scratch / "V.m2v", kEarlierVideo);
        touch(scratch / "P.s16", kEarlierSound);
        const ToolRun run = demux(scratch.path, row.faults);
        EXPECT_EQ(run.status, 1);
        std::map<std::string, std::string> expected{
            {"in.mpg", read_file(reference / "in.mpg")},
            {"P.s16", kEarlierSound},
            {"V.m2v", row.video_placed ? new_video : kEarlierVideo},
        };
        std::string said = row.said;
        if (row.video_placed) {
            const std::string where = private_name(scratch.path, ".V.m2v.part-");
            ASSERT_FALSE(where.empty());
            expected[where] = kEarlierVideo;
            said.replace(said.find("WHERE"), 5, where);
        }
        EXPECT_EQ(run.errors, said);
        EXPECT_EQ(contents(scratch.path), expected);
    }
}

}  // namespace
