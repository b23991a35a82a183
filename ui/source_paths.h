// Path rules of the source list: what kind a chosen file is, its captions,
// its default output name and its VOB parts. Both "/" and "\" separate
// folders, so paths typed or stored on other systems work too.
#pragma once

#include <string>
#include <vector>

#include "base/path_names.h"  // FileNameOf, FolderOf
#include "convert/output_names.h"  // UniqueOutputPath

// True when the text after the last "." is "ifo" in any letter case.
bool IsIfoPath(const std::string& path);

// The source's name with `extension` (".mpg") in place of its own, in the
// source's folder; a source on an optical disc gets `output_folder` instead
// (the disc cannot be written).
std::string MakeDefaultOutputName(const std::string& path, const std::string& extension, bool on_optical_disc,
                                  const std::string& output_folder);

// Whole seconds as "hh:mm:ss", or "N/A" for 0.
std::string DurationText(double seconds);

// The list caption of a source: its file name, and " (<mount root>)" when
// it lies on a mount other than "/".
std::string SourceCaption(const std::string& path, const std::string& mount_root);
// `name` with " (<mount root>)" when the source lies on a mount other than
// "/", as its list caption says it.
std::string WithMountRoot(const std::string& name, const std::string& mount_root);

// The VOB parts of the title set whose IFO file is `ifo_path`
// (".../VTS_01_0.IFO" gives ".../VTS_01_1.VOB", "_2.VOB" ... in order, found
// in any letter case), numbered from 0 when `from_zero`. Stops at the first
// missing part and after `limit` parts.
std::vector<std::string> FindVobParts(const std::string& ifo_path, bool from_zero, int limit);

// The title-set IFO files (VTS_*.IFO in any letter case, in name order) of
// the video folder of `root`: its VIDEO_TS folder, or `root` itself when it
// holds them.
std::vector<std::string> TitleSetFiles(const std::string& root);


