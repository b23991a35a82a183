// READ CAPACITY and READ(10) with retries, checked on the CDBs a disc image
// receives.
#include <fstream>

#include <gtest/gtest.h>

#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "tests/support/fixtures.h"

namespace {

// A disc image of `blocks` blocks whose block b holds b's low byte.
std::string make_image(uint32_t blocks)
{
    // Always the same temp name, so each call replaces the previous image.
    std::string path = test_temp_path("aspi_image.bin");
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(2048);
    for (uint32_t b = 0; b < blocks; ++b) {
        // Block b is filled with b & 0xFF, so block 290 holds 290 & 0xFF = 34; the uint8_t(290 +
        // b) checks wrap the same way.
        std::fill(block.begin(), block.end(), char(b & 0xFF));
        out.write(block.data(), std::streamsize(block.size()));
    }
    return path;
}

// Each test loads ASPI and opens a 300-block image as a drive. transport keeps a raw pointer to
// the image the drive now owns, used to script failures and read the CDB log.
class AspiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(aspi_load());
        auto image = std::make_unique<ImageTransport>(make_image(300));
        ASSERT_TRUE(image->ok());
        transport = image.get();
        drive = aspi_open_drive(std::move(image), "test-image");
    }
    // Unloading closes the drives, as the AspiLoad test shows, so transport is not used after
    // this.
    void TearDown() override { aspi_unload(); }

    ImageTransport* transport = nullptr;
    int32_t drive = 0;
};

TEST_F(AspiTest, HundredBlocksGoAsThreeFullCommandsAndARest)
{
    std::vector<uint8_t> buffer(100 * 2048);
    // 100 blocks from LBA 7 go as READ(10) commands of at most 32 blocks: LBAs 7, 39 and 71 with
    // 32 blocks each, then 103 with the remaining 4.
    ASSERT_EQ(aspi_read_sectors(drive, 7, 100, 2048, buffer.data(), false), kAspiCompleted);
    ASSERT_EQ(transport->log.size(), 4u);
    const uint32_t lbas[] = {7, 39, 71, 103};
    const uint16_t counts[] = {32, 32, 32, 4};
    for (size_t i = 0; i < 4; ++i) {
        const auto& cdb = transport->log[i];
        EXPECT_EQ(cdb.length, 10);
        EXPECT_EQ(cdb.bytes[0], 0x28);
        // The LBA is big-endian in CDB bytes 2 to 5, and the block count in bytes 7 and 8.
        EXPECT_EQ(scsi_be32(cdb.bytes.data() + 2), lbas[i]);
        EXPECT_EQ(cdb.bytes[7] << 8 | cdb.bytes[8], counts[i]);
    }
    // Byte 5 of block 7+b must equal (7+b) & 0xFF, which proves the blocks landed in order.
    for (uint32_t b = 0; b < 100; ++b)
        ASSERT_EQ(buffer[size_t(b) * 2048 + 5], uint8_t(7 + b)) << b;
}

TEST_F(AspiTest, FailedCommandIsTriedTwiceAndEndsTheRead)
{
    // Block 40 lies in the second 32-block command, which covers blocks 32 to 63.
    transport->failing_blocks = {40};
    std::vector<uint8_t> buffer(64 * 2048);
    EXPECT_NE(aspi_read_sectors(drive, 0, 64, 2048, buffer.data(), false), kAspiCompleted);
    // 0-31 read; 32-63 fails twice; nothing after it.
    ASSERT_EQ(transport->log.size(), 3u);
    EXPECT_EQ(scsi_be32(transport->log[1].bytes.data() + 2), 32u);
    // The retry resends the identical CDB bytes.
    EXPECT_EQ(transport->log[1].bytes, transport->log[2].bytes);
}

TEST_F(AspiTest, UnitAttentionIsNotRetried)
{
    // The image reports a unit attention once; the read fails without a second try, so the log
    // holds a single command.
    transport->unit_attention_once = true;
    uint8_t buffer[2048];
    EXPECT_NE(aspi_read_sectors(drive, 3, 1, 2048, buffer, false), kAspiCompleted);
    EXPECT_EQ(transport->log.size(), 1u);
    // The notice is one-shot: the next read goes through.
    EXPECT_EQ(aspi_read_sectors(drive, 3, 1, 2048, buffer, false), kAspiCompleted);
    EXPECT_EQ(buffer[0], 3);
}

TEST_F(AspiTest, ReadCapacityGivesLastBlockAndBlockLength)
{
    uint32_t length = 0;
    uint32_t last = 0;
    // READ CAPACITY (opcode 0x25) reports the last block, 299 for a 300-block image, not the block
    // count.
    ASSERT_TRUE(aspi_read_capacity(drive, &length, &last));
    EXPECT_EQ(length, 2048u);
    EXPECT_EQ(last, 299u);
    ASSERT_EQ(transport->log.size(), 1u);
    EXPECT_EQ(transport->log[0].bytes[0], 0x25);
    EXPECT_EQ(transport->log[0].length, 10);
}

TEST_F(AspiTest, ReadPastTheDiscFailsAndUnknownDriveFails)
{
    uint8_t buffer[2 * 2048];
    // The first call runs past block 299 (299 + 2), and the second names a drive that was never
    // opened.
    EXPECT_NE(aspi_read_sectors(drive, 299, 2, 2048, buffer, false), kAspiCompleted);
    EXPECT_NE(aspi_read_sectors(drive + 1000, 0, 1, 2048, buffer, false), kAspiCompleted);
    EXPECT_NE(aspi_read_sectors(drive, 0, 1, 2048, buffer, true), kAspiCompleted);
}

TEST_F(AspiTest, ReadCrossingTheImageEndGivesTheBlocksBeforeIt)
{
    // Blocks 290-299 exist; 300-305 lie past the end of the image.
    std::vector<uint8_t> buffer(16 * 2048, 0xEE);
    // Preset to 99 so the checks show that each call writes it.
    uint32_t blocks_read = 99;
    EXPECT_NE(aspi_read_sectors(drive, 290, 16, 2048, buffer.data(), false, &blocks_read),
              kAspiCompleted);
    // Blocks 290 to 299 arrive (10 blocks), and the 0xEE fill after them stays untouched.
    EXPECT_EQ(blocks_read, 10u);
    for (uint32_t b = 0; b < 16; ++b)
        ASSERT_EQ(buffer[size_t(b) * 2048 + 7], b < 10 ? uint8_t(290 + b) : 0xEE) << b;
    // A read that starts past the end transfers nothing; one within the
    // image is whole.
    EXPECT_NE(aspi_read_sectors(drive, 300, 1, 2048, buffer.data(), false, &blocks_read),
              kAspiCompleted);
    EXPECT_EQ(blocks_read, 0u);
    // 284 + 16 = 300 ends exactly at the end of the image, so the read completes.
    EXPECT_EQ(aspi_read_sectors(drive, 284, 16, 2048, buffer.data(), false, &blocks_read),
              kAspiCompleted);
    EXPECT_EQ(blocks_read, 16u);
    // A failing block before the end still fails the whole command.
    transport->failing_blocks = {295};
    EXPECT_NE(aspi_read_sectors(drive, 290, 16, 2048, buffer.data(), false, &blocks_read),
              kAspiCompleted);
    // A failing block reports 0 blocks read, even though blocks 290 to 294 come before it.
    EXPECT_EQ(blocks_read, 0u);
}

// Loads are counted: two loads need two unloads before the drives close and aspi_loaded turns
// false.
TEST(AspiLoad, LoadTwiceUnloadOnceStaysLoaded)
{
    ASSERT_FALSE(aspi_loaded());
    ASSERT_TRUE(aspi_load());
    ASSERT_TRUE(aspi_load());
    int32_t drive = aspi_open_drive(std::make_unique<ImageTransport>(make_image(4)), "x");
    aspi_unload();
    EXPECT_TRUE(aspi_loaded());
    EXPECT_NE(aspi_drive_transport(drive), nullptr);
    aspi_unload();
    EXPECT_FALSE(aspi_loaded());
    // The last unload closes the drives; a further unload does nothing.
    EXPECT_EQ(aspi_drive_transport(drive), nullptr);
    aspi_unload();
    EXPECT_FALSE(aspi_loaded());
    // With nothing loaded, aspi_support_info returns 0.
    EXPECT_EQ(aspi_support_info(), 0);
}

}  // namespace
