// One video moved between the computer and the player, with its ".thm"
// thumbnail, as plain functions: the window calls them per selected video
// and gathers the failures into one report.
#pragma once

#include <string>
#include <vector>

#include "platform/file_copier.h"

// Copies `source` to `target` and gives the target the source's thumbnail;
// when the source has none, a thumbnail the target had before is removed
// (it showed another video) and, with `make_thumbnail`, one is made from
// the copied video. Nothing more is done once the video's copy failed or
// was cancelled. Each failure adds a "name: reason" line to `failures`.
CopyStatus CopyVideoWithThumbnail(FileCopier& copier, const std::string& source, const std::string& target,
                                  bool make_thumbnail, const FileCopier::Progress& progress,
                                  std::vector<std::string>* failures);

// Deletes a video, even a read-only one, and then its thumbnail, so that a
// later video given the same name does not show it. Failures as above.
void DeleteVideoWithThumbnail(const std::string& video, std::vector<std::string>* failures);

// The box text of a failure list: the heading, then one line per failure;
// empty when nothing failed.
std::string FailureReport(const char* heading, const std::vector<std::string>& failures);
