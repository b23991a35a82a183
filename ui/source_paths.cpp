/*
 * Path helpers for the source list: IFO detection, default output names, duration and mount
 * captions, VOB parts, and the title-set IFO files of a disc folder. Most delegate to helpers
 * whose names they pass through.
 */
#include "ui/source_paths.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>

#include "convert/clip_list.h"
#include "convert/source_protection.h"
#include "convert/vob_parts.h"

bool IsIfoPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // "VTS_01_0.IFO" matches; "a.ifo/b" does not, because the rest after the dot is "ifo/b".
    return dot != std::string::npos && strcasecmp(path.c_str() + dot + 1, "ifo") == 0;
}

std::string MakeDefaultOutputName(const std::string& path, const std::string& extension, bool on_optical_disc,
                                  const std::string& output_folder)
{
    std::string name = FileNameOf(path);
    // Only the last extension is replaced: "a.b.vob" gives "a.b.mpg"; a name without a dot just
    // gets `extension` appended.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    name += extension;
    return on_optical_disc ? JoinPath(output_folder, name) : FolderOf(path) + name;
}

std::string DurationText(double seconds)
{
    // Only exactly zero gives "N/A"; any fraction goes to WholeSeconds.
    if (seconds == 0)
        return "N/A";
    return FormatHms(WholeSeconds(seconds));
}

std::string SourceCaption(const std::string& path, const std::string& mount_root)
{
    return WithMountRoot(FileNameOf(path), mount_root);
}

std::string WithMountRoot(const std::string& name, const std::string& mount_root)
{
    // "/media/disc" gives "name (/media/disc)"; an empty root or "/" leaves the bare name.
    if (mount_root.empty() || mount_root == "/")
        return name;
    return name + " (" + mount_root + ")";
}

std::vector<std::string> FindVobParts(const std::string& ifo_path, bool from_zero, int limit)
{
    return CollectVobParts(ifo_path, from_zero, limit).names;
}

namespace {

// The IFO files of title sets directly in `folder`, in name order.
std::vector<std::string> title_sets_in(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code overload, an unreadable or missing folder yields no entries and an empty
    // result instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (DiscFileOf(name) == DiscFile::TitleSetInfo && entry.is_regular_file(error))
            found.push_back(entry.path().string());
    }
    // Case-insensitive, so "vts_02_0.ifo" sorts after "VTS_01_0.IFO".
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return found;
}

}  // namespace

std::vector<std::string> TitleSetFiles(const std::string& root)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        // The first directory named video_ts in any case is searched alone; if it holds no title
        // sets, `root` itself is not searched.
        if (strcasecmp(entry.path().filename().c_str(), "video_ts") == 0 && entry.is_directory(error))
            return title_sets_in(entry.path());
    }
    return title_sets_in(root);
}
