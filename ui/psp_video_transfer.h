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
    // thumbnail names (TakenTargetNames). Without it, anything at either
    // name fails the copy and stays as it was.
    bool replace = false;
};

// Copies `source`, and its thumbnail when it has one, beside `target`,
// then puts them at the target's video and thumbnail names as one step
// (PlaceFiles): the target then holds the source's video with the source's
// thumbnail, or with one made from it (`make_thumbnail`), or with none --
// an earlier thumbnail there showed the video it replaced, so it goes with
// that video, and only when `replace` allows. Nothing at the target changes
// when a copy fails or is cancelled; a thumbnail that could not be made is
// reported and the video goes alone. Each failure adds a "name: reason"
// line to `failures`.
CopyStatus CopyVideoWithThumbnail(FileCopier& copier, const std::string& source, const std::string& target,
                                  const VideoCopyRules& rules, const FileCopier::Progress& progress,
                                  std::vector<std::string>* failures);

// The names of what is at `target`'s video and thumbnail names (a file, a
// folder or a link), in that order: what a copy there would replace or
// remove, and so what the question before it names.
std::vector<std::string> TakenTargetNames(const std::string& target);

// The question before replacing the one or two files `names` gives.
std::string ReplaceQuestion(const std::vector<std::string>& names);

// Deletes a video, even a read-only one, and then its thumbnail, so that a
// later video given the same name does not show it. Failures as above.
void DeleteVideoWithThumbnail(const std::string& video, std::vector<std::string>* failures);

// The box text of a failure list: the heading, then one line per failure;
// empty when nothing failed.
std::string FailureReport(const char* heading, const std::vector<std::string>& failures);
