// What the kernel knows about the disk under a mounted block device, read
// from sysfs: no privilege and no I/O to the device.
#pragma once

#include <functional>
#include <string>

#include "platform/volume_provider.h"

struct BlockDeviceIdentity {
    std::string disk;        // the whole disk's name, e.g. "sdb" for /dev/sdb1
    bool removable = false;  // the disk's "removable" flag is 1
    bool has_identity = false;  // vendor and model files were readable
    std::string vendor;      // the cached INQUIRY vendor (bytes 8-15)
    std::string model;       // the cached INQUIRY product (bytes 16-31)
};

// `device` is a device node such as "/dev/sdb1"; `sysfs_root` is "/sys" on
// a live system. A partition's disk is the folder holding the partition's
// sysfs folder. False when the device has no sysfs block entry.
bool read_block_device_identity(const std::string& sysfs_root, const std::string& device,
                                BlockDeviceIdentity* identity);

// Asks the disk at `disk_node` (e.g. "/dev/sdb") for its vendor and model;
// false when it does not answer. Must give up within seconds.
using InquireDisk = std::function<bool(const std::string& disk_node, std::string* vendor, std::string* model)>;

// The volume mounted at `root` from `device`: removable flag and identity
// from sysfs; a removable disk whose identity sysfs does not hold is asked
// through `inquire` (may be empty). Only a removable disk can be the
// player, so no other disk is ever sent a command.
VolumeInfo identify_volume(const std::string& root, const std::string& device, const std::string& sysfs_root,
                           const InquireDisk& inquire);
