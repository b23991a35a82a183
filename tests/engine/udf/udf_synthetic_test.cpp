// The UDF look-up on synthetic discs: descriptor kinds, names, faults.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "engine/udf/udf.h"
#include "tests/engine/udf/udf_image_builder.h"

namespace {

class SyntheticDiscTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(aspi_load()); }
    void TearDown() override
    {
        udf_forget_mounts();
        aspi_unload();
    }
    // Serves the disc as a drive.
    int32_t serve(const UdfImageBuilder& builder, const char* name = "synthetic.img")
    {
        auto image = std::make_unique<ImageTransport>(builder.write(name));
        transport = image.get();
        return aspi_open_drive(std::move(image), name);
    }
    bool logged_read_of(uint32_t block) const
    {
        return std::any_of(transport->log.begin(), transport->log.end(), [&](const auto& cdb) {
            return cdb.bytes[0] == 0x28 && scsi_be32(cdb.bytes.data() + 2) == block;
        });
    }

    StandardDisc disc;
    ImageTransport* transport = nullptr;
};

struct LookupCase {
    const char* path;
    size_t file;
};

TEST_F(SyntheticDiscTest, FindsFilesOfEveryDescriptorKindIgnoringCase)
{
    const int32_t drive = serve(disc.builder);
    const LookupCase cases[] = {
        {"video_ts/vts_01_1.vob", 0},
        {"\\VIDEO_TS\\long.vob", 1},
        {"//Video_Ts//Ext.VOB/", 2},
        {"VIDEO_TS/EMPTY.VOB", 3},
    };
    for (const auto& c : cases) {
        const auto& file = disc.files[c.file];
        _UDF_ENTRY* entry = udf_find_file(drive, 0, true, c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_STREQ(entry->name, file.name.c_str());
        EXPECT_FALSE(entry->is_dir);
        uint32_t first = 0;
        uint32_t last = 0;
        ASSERT_TRUE(udf_file_extent(drive, entry, &first, &last)) << c.path;
        EXPECT_EQ(first, 260 + file.first) << c.path;
        // An empty file has no block: last = first - 1.
        EXPECT_EQ(last, 260 + file.first + file.blocks - 1) << c.path;
        std::vector<uint8_t> data(size_t(file.blocks) * 2048);
        if (file.blocks) {
            ASSERT_EQ(aspi_read_sectors(drive, first, file.blocks, 2048, data.data(), false), 1);
        }
        for (uint32_t k = 0; k < file.blocks; ++k)
            EXPECT_EQ(data[size_t(k) * 2048 + 77], uint8_t(c.file * 16 + k + 1));
        udf_free(entry);
    }
}

TEST_F(SyntheticDiscTest, MountNamesTheVolumeAndTheRoot)
{
    const int32_t drive = serve(disc.builder);
    _UDF_ENTRY* root = udf_mount(drive, 0, true);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "SYNTHETIC");
    EXPECT_EQ(root->is_dir, 1);
    EXPECT_EQ(root->partition_start, 260u);
    EXPECT_EQ(root->length_mask, uint32_t(kUdfLengthMaskWide));
    // Walk: parent entry, then VIDEO_TS named in 16-bit characters.
    ASSERT_TRUE(udf_next_dir_entry(drive, root));
    EXPECT_TRUE(root->is_parent);
    ASSERT_TRUE(udf_next_dir_entry(drive, root));
    EXPECT_STREQ(root->name, "VIDEO_TS");
    EXPECT_TRUE(root->is_dir);
    EXPECT_FALSE(udf_next_dir_entry(drive, root));
    EXPECT_EQ(root->current, nullptr);
    udf_free(root);
    EXPECT_EQ(udf_mount(drive, 1, true), nullptr);   // no partition 1
}

TEST_F(SyntheticDiscTest, DeletedEntriesAreSkipped)
{
    const int32_t drive = serve(disc.builder);
    _UDF_ENTRY* entry = udf_find_file(drive, 0, true, "VIDEO_TS/VTS_01_1.VOB");
    ASSERT_NE(entry, nullptr);
    uint32_t first = 0;
    uint32_t last = 0;
    ASSERT_TRUE(udf_file_extent(drive, entry, &first, &last));
    EXPECT_EQ(first, 280u);   // not the deleted entry's block 290
    udf_free(entry);
}

TEST_F(SyntheticDiscTest, NamesThatAreNotThere)
{
    const int32_t drive = serve(disc.builder);
    for (const char* path : {"VIDEO_TS/NOPE.VOB", "VIDEO_TS/VTS_01_1.VOB/X", "", "///", "VIDEO",
                             "AUDIO_TS/VTS_01_1.VOB", "VIDEO_TS/VTS_01_1.VO"})
        EXPECT_EQ(udf_find_file(drive, 0, true, path), nullptr) << path;
    _UDF_ENTRY* folder = udf_find_file(drive, 0, true, "video_ts");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->is_dir);
    udf_free(folder);
}

TEST_F(SyntheticDiscTest, AnchorAtTheLastBlockWhenBlock256IsUnreadable)
{
    const int32_t drive = serve(disc.builder);
    transport->failing_blocks = {256};
    _UDF_ENTRY* root = udf_mount(drive, 0, true);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logged_read_of(399));
    udf_free(root);
}

TEST_F(SyntheticDiscTest, NoAnchorNoMount)
{
    std::fill_n(disc.builder.block(256), 2048, 0);
    std::fill_n(disc.builder.block(399), 2048, 0);
    EXPECT_EQ(udf_mount(serve(disc.builder), 0, true), nullptr);
}

TEST_F(SyntheticDiscTest, ReserveSequenceCompletesTheMount)
{
    disc.builder.tag(32, 7);   // the main sequence's partition descriptor is lost
    const int32_t drive = serve(disc.builder);
    _UDF_ENTRY* root = udf_mount(drive, 0, true);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logged_read_of(48));
    udf_free(root);
}

TEST_F(SyntheticDiscTest, BadSequenceLengthsEndTheScanQuickly)
{
    struct Case {
        uint32_t main_location, main_length, reserve_location, reserve_length;
    } cases[] = {
        {32, 0, 48, 0},                      // zero lengths: nothing to scan
        {100, 0xFFFFF800u, 120, 0xFFFFF800}, // huge lengths over empty blocks
        {390, 0xFFFFF800u, 48, 0},           // runs off the disc: stops at the first unreadable block
    };
    for (const auto& c : cases) {
        disc.builder.anchor(256, c.main_location, c.main_length, c.reserve_location, c.reserve_length);
        disc.builder.anchor(399, c.main_location, c.main_length, c.reserve_location, c.reserve_length);
        const int32_t drive = serve(disc.builder);
        EXPECT_EQ(udf_mount(drive, 0, true), nullptr);
        EXPECT_LT(transport->log.size(), 2u * 2 * 256 + 10);
    }
}

TEST_F(SyntheticDiscTest, LogicalBlocksOtherThan2048AreRefused)
{
    disc.builder.logical_volume(33, 4096, 0, 0, "BIG");
    disc.builder.logical_volume(49, 4096, 0, 0, "BIG");
    EXPECT_EQ(udf_mount(serve(disc.builder), 0, true), nullptr);
}

struct IdentifierEdgeCase {
    const char* what;
    uint8_t characteristics;
    int32_t overshoot;   // bytes the identifier reaches past the directory's one block
    bool found;
};

// VIDEO_TS made one block long: the parent entry, then EDGE.VOB (file entry
// 5) whose implementation-use length puts the end of its identifier at the
// end of the block, or `overshoot` bytes past it. The walk reads exactly
// that block, so an identifier reaching past it must end the walk before
// its name is decoded (ASan reports the over-read otherwise).
TEST_F(SyntheticDiscTest, IdentifierEndingAtOrPastTheDirectoryEnd)
{
    const IdentifierEdgeCase cases[] = {
        {"one byte short of the end", 0x00, -1, true},
        {"ends exactly at the end", 0x00, 0, true},
        {"one byte past the end", 0x00, 1, false},
        {"implementation length 65535", 0x00, 0xFFFF - 1961, false},
        // A deleted entry's name is never decoded, but stepping past it
        // must not leave the block either.
        {"deleted, implementation length 65535", 0x04, 0xFFFF - 1961, false},
    };
    const std::vector<uint8_t> name = UdfImageBuilder::name8("EDGE.VOB");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandardDisc edge;
        std::vector<uint8_t> dir;
        UdfImageBuilder::identifier(dir, 0x0A, 1, {});
        ASSERT_EQ(dir.size(), 40u);
        // 40 + 38 + 1961 + 9 bytes end exactly at 2048.
        const auto implementation_length = uint16_t(2048 - 40 - 38 - int32_t(name.size()) + c.overshoot);
        UdfImageBuilder::identifier(dir, c.characteristics, 5, name, implementation_length);
        dir.resize(2048);
        std::fill_n(edge.builder.block(260 + 4), 2048, 0);
        edge.builder.put(4, dir);
        edge.builder.file_entry(3, 4, 0, 2048, 2048, 4);
        ASSERT_EQ(edge.builder.block(264)[40 + 36], uint8_t(implementation_length));
        ASSERT_EQ(edge.builder.block(264)[40 + 37], uint8_t(implementation_length >> 8));
        const int32_t drive = serve(edge.builder, "edge.img");

        _UDF_ENTRY* entry = udf_find_file(drive, 0, true, "VIDEO_TS/EDGE.VOB");
        if (!c.found) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->name, "EDGE.VOB");
            EXPECT_EQ(entry->current, entry->buffer.data() + 40);
            EXPECT_EQ(entry->bytes_left, 0);
            uint32_t first = 0;
            uint32_t last = 0;
            ASSERT_TRUE(udf_file_extent(drive, entry, &first, &last));
            EXPECT_EQ(first, 280u);
            EXPECT_EQ(last, 282u);
            // Nothing follows it in the block.
            EXPECT_FALSE(udf_next_dir_entry(drive, entry));
            EXPECT_EQ(entry->current, nullptr);
            udf_free(entry);
        }
        udf_forget_mounts();
    }
}

TEST_F(SyntheticDiscTest, DirectoryLengthBeyondItsExtentIsClamped)
{
    // The root's file entry claims 10 MB of directory in a one-block extent.
    disc.builder.file_entry(1, 4, 0, 10u << 20, 2048, 2);
    const int32_t drive = serve(disc.builder);
    _UDF_ENTRY* entry = udf_find_file(drive, 0, true, "VIDEO_TS/LONG.VOB");
    ASSERT_NE(entry, nullptr);
    udf_free(entry);
    EXPECT_EQ(udf_find_file(drive, 0, true, "NOTHING"), nullptr);
}

TEST_F(SyntheticDiscTest, MountIsCachedPerDrive)
{
    const int32_t drive = serve(disc.builder);
    udf_free(udf_find_file(drive, 0, true, "VIDEO_TS/EXT.VOB"));
    const size_t after_first = transport->log.size();
    udf_free(udf_find_file(drive, 0, true, "VIDEO_TS/LONG.VOB"));
    // The second look-up reads only directories: no READ CAPACITY, anchor or
    // descriptor sequence again.
    EXPECT_EQ(std::count_if(transport->log.begin() + long(after_first), transport->log.end(),
                            [](const auto& cdb) { return cdb.bytes[0] == 0x25; }),
              0);
    EXPECT_LE(transport->log.size() - after_first, 4u);
}

struct ExtentCase {
    int ad_type;
    uint32_t length;
    uint32_t block;
    uint32_t ea_length;
    uint32_t mask;
    bool ok;
    uint32_t last;
};

TEST(UdfFileEntryExtent, DescriptorKindsLengthsAndLimits)
{
    const ExtentCase cases[] = {
        {0, 1073709056u, 1000, 0, kUdfLengthMaskWide, true, 1000 + 524271},
        {1, 4096, 7, 0, kUdfLengthMaskWide, true, 8},
        {2, 2049, 7, 0, kUdfLengthMaskWide, true, 8},
        {0, 2048, 7, 1864, kUdfLengthMaskWide, true, 7},    // 176 + 1864 + 8 = 2048: fits
        {0, 2048, 7, 1865, kUdfLengthMaskWide, false, 0},   // one byte past the block
        {2, 2048, 7, 1853, kUdfLengthMaskWide, false, 0},
        {0, 0x40000800u, 7, 0, kUdfLengthMaskNarrow, true, 7},   // type bit 30 masked off
        {0, 0x40000800u, 7, 0, kUdfLengthMaskWide, true, 7 + 0x80000},
        {3, 2048, 7, 0, kUdfLengthMaskWide, false, 0},   // data inside the entry
    };
    for (const auto& c : cases) {
        UdfImageBuilder builder(1);
        builder.file_entry(0, 5, c.ad_type, c.length, c.length, c.block, c.ea_length);
        if (c.ad_type == 3)
            builder.block(0)[34] = 3;
        uint32_t first = 0;
        uint32_t last = 0;
        bool empty = true;
        ASSERT_EQ(udf_file_entry_extent(builder.block(0), 2048, c.mask, &first, &last, &empty), c.ok)
            << c.ad_type << "/" << c.ea_length;
        if (!c.ok)
            continue;
        EXPECT_EQ(first, c.block);
        EXPECT_EQ(last, c.last) << c.ad_type << "/" << c.length;
        EXPECT_FALSE(empty);
    }
    // Without any allocation descriptor there is no extent.
    UdfImageBuilder builder(1);
    builder.file_entry(0, 5, 0, 2048, 2048, 7);
    builder.block(0)[172] = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    bool empty = false;
    EXPECT_FALSE(udf_file_entry_extent(builder.block(0), 2048, kUdfLengthMaskWide, &first, &last, &empty));
}

TEST(UdfDstring, CompressionIdsAndCounts)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* name;
    } cases[] = {
        {UdfImageBuilder::name8("VTS_01_1.VOB"), "VTS_01_1.VOB"},
        {UdfImageBuilder::name16("VIDEO_TS"), "VIDEO_TS"},
        {{16, 0, 'A', 0, 'B', 0}, "AB"},   // odd byte after the last character ignored
        {{8}, ""},
        {{}, ""},
        {{16, 0x01, 'A'}, "A"},            // high byte dropped
    };
    for (const auto& c : cases) {
        char out[256];
        std::fill_n(out, 256, 'x');
        udf_dstring(c.bytes.data(), uint32_t(c.bytes.size()), out);
        EXPECT_STREQ(out, c.name);
    }
    // A 255-byte identifier of 8-bit characters fills the name exactly.
    std::vector<uint8_t> longest = UdfImageBuilder::name8(std::string(254, 'N'));
    char out[256];
    udf_dstring(longest.data(), uint32_t(longest.size()), out);
    EXPECT_EQ(std::string(out), std::string(254, 'N'));
}

}  // namespace
