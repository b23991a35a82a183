/*
 * Hands both of the drive provider's questions, unchanged, to the raw disc mapper's mount-table
 * functions.
 */
#include "ui/optical_drives.h"

#include "engine/scsi/raw_disc_mapper.h"

std::vector<std::string> MountTableDrives::optical_mount_points() { return raw_disc_optical_mount_points(); }

std::string MountTableDrives::mount_root_of(const std::string& path) { return raw_disc_mount_point_of(path); }
