// The optical drives of the mount table, as the main window scans them.
#pragma once

#include "platform/drive_provider.h"

class MountTableDrives final : public DriveProvider {
public:
    std::vector<std::string> optical_mount_points() override;
    std::string mount_root_of(const std::string& path) override;
};
