// Mapping paths to optical drives through the mount table.
#include <gtest/gtest.h>

#include "engine/scsi/aspi.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "tests/support/fixtures.h"

namespace {

// A mount table in the kernel's mountinfo layout. It holds two optical drives on major 11, a USB
// stick mounted inside /media/cdrom, a tmpfs, and a malformed last line.
const char* kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 11:0 / /media/cdrom rw,relatime shared:20 - udf /dev/sr0 ro\n"
    "41 22 11:1 / /media/My\\040Disc ro - iso9660 /dev/sr1 ro\n"
    "42 40 8:17 / /media/cdrom/usb rw - vfat /dev/sdb1 rw\n"
    "43 22 0:45 / /tmp rw,nosuid - tmpfs tmpfs rw\n"
    "bad line\n";

TEST(RawDiscMapper, ParsesMountinfoWithEscapes)
{
    auto mounts = raw_disc_parse_mountinfo(kMountinfo);
    // Five well-formed lines are parsed, and the malformed last line is dropped without failing
    // the parse.
    ASSERT_EQ(mounts.size(), 5u);
    EXPECT_EQ(mounts[1].mount_point, "/media/cdrom");
    EXPECT_EQ(mounts[1].source, "/dev/sr0");
    EXPECT_EQ(mounts[1].major, 11u);
    // The octal escape \040 in the mount point is decoded to a space.
    EXPECT_EQ(mounts[2].mount_point, "/media/My Disc");
    EXPECT_EQ(mounts[2].minor, 1u);
    // The source is the field after the file system type, so a tmpfs gives no device path.
    EXPECT_EQ(mounts[4].source, "tmpfs");
}

// Device and inner path are compared only when `mapped` is true.
struct MapCase {
    const char* path;
    bool mapped;
    const char* device;
    const char* inner;
};

TEST(RawDiscMapper, LongestMountDecidesAndOnlyOpticalDrivesMap)
{
    auto mounts = raw_disc_parse_mountinfo(kMountinfo);
    // The longest mount point that contains the path decides. /media/cdrom/usb beats /media/cdrom,
    // and its source is not an optical drive, so that path does not map. A mount point itself maps
    // with an empty inner path.
    const MapCase cases[] = {
        {"/media/cdrom/VIDEO_TS/VTS_01_1.VOB", true, "/dev/sr0", "VIDEO_TS/VTS_01_1.VOB"},
        {"/media/My Disc/video_ts/vts_01_0.ifo", true, "/dev/sr1", "video_ts/vts_01_0.ifo"},
        {"/media/cdrom", true, "/dev/sr0", ""},
        {"/media/cdrom/usb/file.vob", false, "", ""},   // innermost mount is a USB stick
        {"/media/cdromx/file.vob", false, "", ""},      // a prefix of the name is no parent
        {"/tmp/file.vob", false, "", ""},
        {"/home/user/film.mpg", false, "", ""},
    };
    for (const auto& c : cases) {
        RawDiscLocation location;
        ASSERT_EQ(raw_disc_map(c.path, mounts, &location), c.mapped) << c.path;
        // An unmapped location's fields are not checked.
        if (!c.mapped)
            continue;
        EXPECT_EQ(location.device, c.device) << c.path;
        EXPECT_EQ(location.inner_path, c.inner) << c.path;
        // Drives found through the mount table are never flagged as images.
        EXPECT_FALSE(location.is_image);
    }
}

TEST(RawDiscMapper, RegisteredImageServesItsFolder)
{
    // A path matches only at a folder boundary, so /discs/fakeother does not fall under
    // /discs/fake/.
    raw_disc_register_image("/discs/fake/", "/images/a.iso");
    RawDiscLocation location;
    ASSERT_TRUE(raw_disc_map_path("/discs/fake/VIDEO_TS/x.vob", &location));
    EXPECT_TRUE(location.is_image);
    EXPECT_EQ(location.device, "/images/a.iso");
    EXPECT_EQ(location.inner_path, "VIDEO_TS/x.vob");
    EXPECT_FALSE(raw_disc_map_path("/discs/fakeother/x.vob", &location));
    // An empty image for the same folder, given without its trailing slash, ends the mapping.
    raw_disc_register_image("/discs/fake", "");
    EXPECT_FALSE(raw_disc_map_path("/discs/fake/VIDEO_TS/x.vob", &location));
}

TEST(RawDiscMapper, OrdinaryFilesAreNotDrives)
{
    // The live mount table of a build machine holds no optical drive under
    // the temporary folder: such paths fall back to the file system at once.
    RawDiscLocation location;
    EXPECT_FALSE(raw_disc_map_path(::testing::TempDir() + "film.mpg", &location));
    // The drive lookup fails until the layer is loaded (see the next test), so the load is
    // asserted first.
    ASSERT_TRUE(aspi_load());
    int32_t drive = 0;
    std::string inner;
    EXPECT_FALSE(aspi_find_drive((::testing::TempDir() + "film.mpg").c_str(), &drive, &inner));
    aspi_unload();
}

TEST(RawDiscMapper, SameImageGivesTheSameDriveHandle)
{
    // A one-byte file is written so the registered image path names a real file.
    std::string image = test_temp_path("mapper-image.bin");
    { FILE* f = std::fopen(image.c_str(), "wb"); std::fputs("x", f); std::fclose(f); }
    raw_disc_register_image("/discs/same", image);
    int32_t first = 0;
    int32_t second = 0;
    std::string inner;
    // Before aspi_load even a registered image gives no drive.
    EXPECT_FALSE(aspi_find_drive("/discs/same/a", &first, &inner));   // not loaded
    ASSERT_TRUE(aspi_load());
    ASSERT_TRUE(aspi_find_drive("/discs/same/a", &first, &inner));
    ASSERT_TRUE(aspi_find_drive("/discs/same/VIDEO_TS/b", &second, &inner));
    // Two paths under one registered folder give the same handle. `inner` holds the part after the
    // folder, from the last call.
    EXPECT_EQ(first, second);
    EXPECT_EQ(inner, "VIDEO_TS/b");
    aspi_unload();
    // Clears the registration so later tests do not see /discs/same.
    raw_disc_clear_images();
}

}  // namespace
