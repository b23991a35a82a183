// Which paths can be read as raw sectors: a path on a mounted optical block
// device (found in the mount table), or below a folder that a test has
// registered for a disc image.
#pragma once

#include <string>
#include <vector>

struct MountEntry {
    std::string mount_point;  // unescaped
    std::string source;       // the mounted device, e.g. /dev/sr0
    unsigned major = 0;       // device numbers of the mounted file system
    unsigned minor = 0;
};

// Parses /proc/self/mountinfo text.
std::vector<MountEntry> raw_disc_parse_mountinfo(const std::string& text);

// The result of mapping a path.
struct RawDiscLocation {
    std::string device;      // device node, or the disc image file
    bool is_image = false;   // `device` is an image file
    std::string inner_path;  // path inside the disc, "/"-separated, no leading "/"
};

// The longest mount point holding `path` (both taken as they are: the caller
// resolves links); accepted only when its source is an optical block device
// (major 11, the SCSI CD-ROM driver). Registered images are tried first.
bool raw_disc_map(const std::string& path, const std::vector<MountEntry>& mounts,
                  RawDiscLocation* location);
// The same over the live mount table, with `path` resolved by realpath.
bool raw_disc_map_path(const std::string& path, RawDiscLocation* location);

// Registers a disc image as the drive of every path below `folder`;
// unregister with an empty image path.
void raw_disc_register_image(const std::string& folder, const std::string& image_path);
void raw_disc_clear_images();
// The optical mounts of the live mount table.
int raw_disc_count_optical();
// Their mount points, sorted.
std::vector<std::string> raw_disc_optical_mount_points();
// The mount point of the live mount table that holds `path` (resolved), or
// "/".
std::string raw_disc_mount_point_of(const std::string& path);
