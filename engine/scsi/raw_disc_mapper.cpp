// Maps paths to optical drives through the mount table.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/scsi/raw_disc_mapper.h"

namespace {

// The SCSI CD-ROM driver's block major number (Linux devices.txt).
constexpr unsigned kOpticalMajor = 11;

// Paths below a registered folder map to that folder's disc image (tests).
std::map<std::string, std::string>& registered_images()
{
    // A function-local static: registrations last for the whole program until erased or cleared.
    static std::map<std::string, std::string> images;
    return images;
}

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. A backslash not followed by a valid
        // three-digit octal code is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* digits = field.c_str() + i + 1;
            // A first digit of 0 to 3 keeps the value within one byte (at most octal 377, which is
            // 255).
            if (digits[0] >= '0' && digits[0] <= '3' && digits[1] >= '0' && digits[1] <= '7' &&
                digits[2] >= '0' && digits[2] <= '7') {
                out.push_back(char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::string strip_trailing_slashes(std::string path)
{
    // The root "/" itself is kept, since the size must stay above one.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// `path` lies in or below `folder`: the inner part (no leading "/"), or
// false.
bool inside(const std::string& path, const std::string& folder, std::string* inner)
{
    std::string base = strip_trailing_slashes(folder);
    // The root folder holds every absolute path; the inner part is the path without its leading
    // slash.
    if (base == "/") {
        if (path.empty() || path[0] != '/')
            return false;
        *inner = path.substr(1);
        return true;
    }
    if (path.compare(0, base.size(), base) != 0)
        return false;
    if (path.size() == base.size()) {
        inner->clear();
        return true;
    }
    // The separator check stops "/mnt/cd" from holding "/mnt/cdrom".
    if (path[base.size()] != '/')
        return false;
    *inner = path.substr(base.size() + 1);
    return true;
}

}  // namespace

std::vector<MountEntry> raw_disc_parse_mountinfo(const std::string& text)
{
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part)
            parts.push_back(part);
        size_t dash = 0;
        // The "-" separator is looked for from field 6 on, after the six fixed fields.
        for (size_t i = 6; i < parts.size(); ++i) {
            if (parts[i] == "-") {
                dash = i;
                break;
            }
        }
        // Lines too short, or without a type and a source after the separator, are skipped
        // quietly.
        if (parts.size() < 7 || dash == 0 || dash + 2 >= parts.size())
            continue;
        MountEntry entry;
        unsigned major = 0;
        unsigned minor = 0;
        char colon = 0;
        std::istringstream numbers(parts[2]);
        // A device field that is not "major:minor" skips the line.
        if (!(numbers >> major >> colon >> minor) || colon != ':')
            continue;
        entry.major = major;
        entry.minor = minor;
        // The root field (3) is not kept; the source comes two fields after the separator, past
        // the file system type.
        entry.mount_point = unescape(parts[4]);
        entry.source = unescape(parts[dash + 2]);
        mounts.push_back(entry);
    }
    return mounts;
}

namespace {

// The longest mount point that holds `path`, or null.
const MountEntry* innermost_mount(const std::string& path, const std::vector<MountEntry>& mounts,
                                  std::string* best_inner)
{
    const MountEntry* best = nullptr;
    std::string inner;
    for (const auto& mount : mounts) {
        // Only a strictly longer mount point replaces the best one, so among equal lengths the
        // earliest entry wins.
        if (inside(path, mount.mount_point, &inner) &&
            (!best || strip_trailing_slashes(mount.mount_point).size() >
                          strip_trailing_slashes(best->mount_point).size())) {
            best = &mount;
            *best_inner = inner;
        }
    }
    return best;
}

}  // namespace

bool raw_disc_map(const std::string& path, const std::vector<MountEntry>& mounts,
                  RawDiscLocation* location)
{
    std::string inner;
    // Images take precedence over mounts. They are tried in the map's key order, and the first
    // folder holding the path wins, not the longest.
    for (const auto& [folder, image] : registered_images()) {
        if (inside(path, folder, &inner)) {
            location->device = image;
            location->is_image = true;
            location->inner_path = inner;
            return true;
        }
    }
    std::string best_inner;
    const MountEntry* best = innermost_mount(path, mounts, &best_inner);
    // Only the longest (innermost) mount holds the path; it must be an
    // optical drive, else the path is read through the file system.
    if (!best || best->major != kOpticalMajor)
        return false;
    // The device is the mount's source field, such as a node under /dev.
    location->device = best->source;
    location->is_image = false;
    location->inner_path = best_inner;
    return true;
}

namespace {

std::vector<MountEntry> live_mounts()
{
    // The file is read afresh on every call; if it cannot be read the text is empty and no mounts
    // are found.
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return raw_disc_parse_mountinfo(text.str());
}

}  // namespace

bool raw_disc_map_path(const std::string& path, RawDiscLocation* location)
{
    std::string resolved = path;
    // Symbolic links are resolved so that the path matches mount points; if that fails, the path
    // is used as given.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    RawDiscLocation image;
    // Registered images are checked on the path as given: their folders
    // need not exist.
    if (!registered_images().empty() && raw_disc_map(path, {}, &image)) {
        *location = image;
        return true;
    }
    return raw_disc_map(resolved, live_mounts(), location);
}

void raw_disc_register_image(const std::string& folder, const std::string& image_path)
{
    // Stored without trailing slashes; an empty image path removes the folder instead.
    std::string key = strip_trailing_slashes(folder);
    if (image_path.empty())
        registered_images().erase(key);
    else
        registered_images()[key] = image_path;
}

void raw_disc_clear_images() { registered_images().clear(); }

int raw_disc_count_optical()
{
    int count = 0;
    // Counts optical mount entries, so one drive mounted at two places counts twice.
    for (const auto& mount : live_mounts())
        if (mount.major == kOpticalMajor)
            ++count;
    return count;
}

std::vector<std::string> raw_disc_optical_mount_points()
{
    std::vector<std::string> points;
    for (const auto& mount : live_mounts())
        if (mount.major == kOpticalMajor)
            points.push_back(mount.mount_point);
    std::sort(points.begin(), points.end());
    return points;
}

std::string raw_disc_mount_point_of(const std::string& path)
{
    std::string resolved = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    std::string inner;
    const std::vector<MountEntry> mounts = live_mounts();
    const MountEntry* mount = innermost_mount(resolved, mounts, &inner);
    // "/" when no mount holds the path, such as a relative path that could not be resolved or an
    // empty mount table.
    return mount ? mount->mount_point : "/";
}
