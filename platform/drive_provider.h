// The optical drives the program may scan for title sets: their mount
// points, in a fixed order. Tests list folders laid out like discs.
#pragma once

#include <string>
#include <vector>

class DriveProvider {
public:
    virtual ~DriveProvider() = default;
    virtual std::vector<std::string> optical_mount_points() = 0;
    // The mount point that holds `path` ("/" for the root file system).
    virtual std::string mount_root_of(const std::string& path) = 0;
};

// Fixed mount points, for tests.
class ListedDrives final : public DriveProvider {
public:
    explicit ListedDrives(std::vector<std::string> mounts) : mounts(std::move(mounts)) {}
    std::vector<std::string> optical_mount_points() override { return mounts; }
    // The listed mount that holds `path`, else "/".
    std::string mount_root_of(const std::string& path) override
    {
        for (const std::string& mount : mounts)
            if (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
                (path[mount.size()] == '/' || mount.back() == '/'))
                return mount;
        return "/";
    }
    std::vector<std::string> mounts;
};
