// One video moved between the computer and the player, with its ".thm"
// thumbnail, as plain functions: the window calls them per selected video
// and gathers the failures into one report.
#pragma once

#include <string>
#include <vector>

#include "platform/file_copier.h"

// How a copy may treat its target.
struct VideoCopyRules {
    // A thumbnail is made from the copied video when the source has none.
    bool make_thumbnail = false;
    // The user agreed to replace what is at the target's video and
    // thumbnail names (DecideVideoCopy asked). Without it, anything at
    // either name fails the copy and stays as it was.
    bool replace = false;
};

// Copies `source`, and its thumbnail when it has one, beside `target`,
// then puts them at the target's video and thumbnail names as one step
// (PlaceFiles): the target then holds the source's video with the source's
// thumbnail, or with one made from it (`make_thumbnail`), or with none --
// an earlier thumbnail there showed the video it replaced, so it goes with
// that video, and only when `replace` allows. Nothing at the target changes
// when a copy fails or is cancelled; a thumbnail that could not be made is
// reported and the video goes alone. Each failure adds a
// "source: target: reason" line to `failures`: the name of the source's
// file (video or thumbnail) and of the target's file it was going to.
CopyStatus CopyVideoWithThumbnail(FileCopier& copier, const std::string& source, const std::string& target,
                                  const VideoCopyRules& rules, const FileCopier::Progress& progress,
                                  std::vector<std::string>* failures);

// What the window does before copying `source` to `target`.
struct VideoCopyDecision {
    enum class Action {
        Copy,    // the names are free
        Ask,     // `text` asks whether the files there may be replaced
        Refuse,  // `text` is the failure line: what is there, or why not
    };
    Action action = Action::Copy;
    std::string text;
};

// The one rule from a verdict to an action (DecideOutput,
// convert/output_target.h) on the target's video and thumbnail as one
// pair, the source's video and thumbnail protected. `can_ask`: the user is
// asked before writable files there are replaced (a copy to the name the
// video has); without it (a copy to a number found free) anything there
// refuses the copy. A folder, link, fifo or device at either name, a
// read-only file there or the source itself refuses the copy before any
// question, its line naming that file.
VideoCopyDecision DecideVideoCopy(const std::string& source, const std::string& target, bool can_ask);

// The question before replacing the one or two files `paths` gives (a
// video and its thumbnail, in one folder), naming the folder.
std::string ReplaceQuestion(const std::vector<std::string>& paths);

// Deletes a video, even a read-only one, and then its thumbnail, so that a
// later video given the same name does not show it. A link at either name
// is removed itself, and what it leads to is never changed. Failures as
// above.
void DeleteVideoWithThumbnail(const std::string& video, std::vector<std::string>* failures);

// The box text of a failure list: the heading, then one line per failure;
// empty when nothing failed.
std::string FailureReport(const char* heading, const std::vector<std::string>& failures);
