// Disk identity from a sysfs tree laid out like the kernel's: partitions
// inside their disk's folder, class/block links to both.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/block_device_identity.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Builds the sysfs layout the reader walks: devices/PLACE holds removable and, when given,
// device/vendor and device/model; a partition is a subfolder of its disk holding a partition file;
// class/block/NAME links to each.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A PSP on USB: removable, mounted through its first partition.
        disk("usb1/1-1/host6/sdb", "1", "SONY    \n", "PSP             \n");
        partition("usb1/1-1/host6/sdb", "sdb1");
        // A fixed disk mounted whole.
        disk("ata1/host0/sdc", "0", "ATA     \n", "Samsung SSD 870 \n");
        // A removable disk whose identity the kernel does not publish.
        disk("mmc0/sdd", "1", nullptr, nullptr);
        partition("mmc0/sdd", "sdd2");
        // A fixed disk without identity.
        disk("virtio/vda", "0", nullptr, nullptr);
    }
    void write(const fs::path& path, const char* text)
    {
        fs::create_directories(path.parent_path());
        touch(path, text);
    }
    void disk(const std::string& place, const char* removable, const char* vendor, const char* model)
    {
        const fs::path folder = fs::path(root_) / "devices" / place;
        // Each file gets a trailing newline, as the kernel writes them; the cases expect vendor
        // and model without it but with their padding spaces.
        write(folder / "removable", (std::string(removable) + "\n").c_str());
        // With no vendor, neither identity file exists, which is how a disk without published
        // identity looks here.
        if (vendor) {
            write(folder / "device" / "vendor", vendor);
            write(folder / "device" / "model", model);
        }
        // The link is named after the last part of the place, so usb1/1-1/host6/sdb is linked as
        // sdb.
        link(place, folder.filename().string());
    }
    void partition(const std::string& disk_place, const std::string& name)
    {
        // The partition's folder sits inside its disk's, so sdb1 is reported with disk sdb.
        write(fs::path(root_) / "devices" / disk_place / name / "partition", "1\n");
        link(disk_place + "/" + name, name);
    }
    void link(const std::string& place, const std::string& name)
    {
        fs::create_directories(fs::path(root_) / "class" / "block");
        // The target is relative: from class/block, ../../devices/PLACE climbs back to the scratch
        // root, so the links resolve wherever root_ is.
        fs::create_symlink(fs::path("../../devices") / place, fs::path(root_) / "class" / "block" / name);
    }

    // Declared before root_, which is initialised from it; members are initialised in declaration
    // order.
    const ScratchFolder sysfs_{"sysfs"};
    const std::string root_ = sysfs_.string();
};

struct IdentityCase {
    const char* device;
    bool found;
    const char* disk;
    bool removable;
    bool has_identity;
    const char* vendor;
    const char* model;
};

TEST_F(FakeSysfs, IdentityOfTheDiskUnderEachDevice)
{
    // A partition and its whole disk report the same disk, while a node with no class/block link,
    // or an empty name, is not found.
    const IdentityCase cases[] = {
        {"/dev/sdb1", true, "sdb", true, true, "SONY    ", "PSP             "},
        {"/dev/sdb", true, "sdb", true, true, "SONY    ", "PSP             "},
        {"/dev/sdc", true, "sdc", false, true, "ATA     ", "Samsung SSD 870 "},
        {"/dev/sdd2", true, "sdd", true, false, "", ""},
        {"/dev/sdz1", false, "", false, false, "", ""},
        {"", false, "", false, false, "", ""},
    };
    for (const IdentityCase& c : cases) {
        BlockDeviceIdentity identity;
        ASSERT_EQ(read_block_device_identity(root_, c.device, &identity), c.found) << c.device;
        if (!c.found)
            continue;
        EXPECT_EQ(identity.disk, c.disk) << c.device;
        EXPECT_EQ(identity.removable, c.removable) << c.device;
        EXPECT_EQ(identity.has_identity, c.has_identity) << c.device;
        EXPECT_EQ(identity.vendor, c.vendor) << c.device;
        EXPECT_EQ(identity.model, c.model) << c.device;
    }
}

TEST_F(FakeSysfs, OnlyARemovableDiskWithoutIdentityIsAsked)
{
    std::vector<std::string> asked;
    // Answers only for /dev/sdd; every call is recorded to show which disks were asked.
    const InquireDisk inquire = [&](const std::string& node, std::string* vendor, std::string* model) {
        asked.push_back(node);
        if (node != "/dev/sdd")
            return false;
        *vendor = "Sony    ";
        *model = "PSP Memory Stick";
        return true;
    };
    struct VolumeCase {
        const char* root;
        const char* device;
        VolumeInfo expected;
    };
    // Roots gain a trailing slash if they lack one; the card takes its identity from the inquiry,
    // and the fixed vda and the unknown sdz1 get none.
    const VolumeCase cases[] = {
        {"/media/psp", "/dev/sdb1", {"/media/psp/", true, "SONY    ", "PSP             "}},
        {"/", "/dev/sdc", {"/", false, "ATA     ", "Samsung SSD 870 "}},
        {"/media/card/", "/dev/sdd2", {"/media/card/", true, "Sony    ", "PSP Memory Stick"}},
        {"/data", "/dev/vda", {"/data/", false, "", ""}},
        {"/mnt/gone", "/dev/sdz1", {"/mnt/gone/", false, "", ""}},
    };
    for (const VolumeCase& c : cases) {
        const VolumeInfo volume = identify_volume(c.root, c.device, root_, inquire);
        EXPECT_EQ(volume.root, c.expected.root) << c.device;
        EXPECT_EQ(volume.removable, c.expected.removable) << c.device;
        EXPECT_EQ(volume.vendor, c.expected.vendor) << c.device;
        EXPECT_EQ(volume.model, c.expected.model) << c.device;
    }
    // Only the removable disk without identity is asked, and by its disk node, not the partition
    // /dev/sdd2.
    EXPECT_EQ(asked, (std::vector<std::string>{"/dev/sdd"}));
}

TEST_F(FakeSysfs, ADiskThatDoesNotAnswerKeepsNoIdentity)
{
    int calls = 0;
    const VolumeInfo volume =
        identify_volume("/media/card", "/dev/sdd2", root_, [&](const std::string&, std::string* vendor, std::string*) {
            ++calls;
            *vendor = "partial";  // written before failing: must not be taken
            return false;
        });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(volume.removable);
    EXPECT_EQ(volume.vendor, "");
    EXPECT_EQ(volume.model, "");
    // With no inquiry given, the disk keeps no identity.
    const VolumeInfo unasked = identify_volume("/media/card", "/dev/sdd2", root_, {});
    EXPECT_EQ(unasked.vendor, "");
}

}  // namespace
