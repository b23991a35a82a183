/*
 * Resolves a mounted block device to its whole disk through sysfs, then reads that disk's
 * removable flag, vendor and model from attribute files. read_block_device_identity follows
 * /sys/class/block/NAME and steps up from a partition's folder. It clears vendor and model unless
 * both could be read. identify_volume builds the VolumeInfo from that result and calls `inquire`
 * on "/dev/" plus the disk name only for a removable disk whose identity sysfs lacks.
 */
#include "platform/block_device_identity.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A sysfs attribute's text without its final line feed; false when it
// cannot be read.
bool read_attribute(const fs::path& path, std::string* text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!text->empty() && text->back() == '\n')
        text->pop_back();
    return true;
}

}  // namespace

bool read_block_device_identity(const std::string& sysfs_root, const std::string& device,
                                BlockDeviceIdentity* identity)
{
    // Only the last path part counts: "/dev/sdb1" gives "sdb1", and a device ending in '/' gives
    // an empty name and so false.
    const std::string name = fs::path(device).filename().string();
    if (name.empty())
        return false;
    std::error_code error;
    // /sys/class/block/NAME links to the device's folder; a partition's
    // folder sits inside its disk's folder and holds a "partition" file.
    fs::path folder = fs::canonical(fs::path(sysfs_root) / "class" / "block" / name, error);
    if (error)
        return false;
    // An error from exists counts as no partition file, so the folder stays the device's own.
    if (fs::exists(folder / "partition", error))
        folder = folder.parent_path();
    *identity = {};
    identity->disk = folder.filename().string();
    std::string text;
    identity->removable = read_attribute(folder / "removable", &text) && text == "1";
    // Both files must read: a vendor read before a failed model read is cleared below.
    identity->has_identity = read_attribute(folder / "device" / "vendor", &identity->vendor) &&
                             read_attribute(folder / "device" / "model", &identity->model);
    if (!identity->has_identity) {
        identity->vendor.clear();
        identity->model.clear();
    }
    return true;
}

VolumeInfo identify_volume(const std::string& root, const std::string& device, const std::string& sysfs_root,
                           const InquireDisk& inquire)
{
    VolumeInfo volume;
    volume.root = root;
    // A root without a trailing '/' gets one, and an empty root becomes "/".
    if (volume.root.empty() || volume.root.back() != '/')
        volume.root += '/';
    BlockDeviceIdentity identity;
    // Without a sysfs entry only the root is filled; every other field keeps VolumeInfo's
    // defaults.
    if (!read_block_device_identity(sysfs_root, device, &identity))
        return volume;
    volume.removable = identity.removable;
    volume.vendor = identity.vendor;
    volume.model = identity.model;
    if (!identity.has_identity && identity.removable && inquire) {
        std::string vendor;
        std::string model;
        if (inquire("/dev/" + identity.disk, &vendor, &model)) {
            volume.vendor = vendor;
            volume.model = model;
        }
    }
    return volume;
}
