// The raw-disc road: a disc image registered as a drive, the UDF look-up and
// READ(10) must give the same bytes as the files on disk.
#include <sstream>

#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "engine/udf/udf.h"
#include "tests/engine/io/block_file/block_file_test_util.h"
#include "tests/support/fixtures.h"

namespace {

const char* kDiscFolder = "/lumadra-test-disc";

class RawRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        raw_disc_register_image(kDiscFolder, fixture_path("dvd1.iso").string());
        ASSERT_TRUE(aspi_load());
        g_use_aspi = 1;
    }
    void TearDown() override
    {
        g_use_aspi = 0;
        aspi_unload();
        udf_forget_mounts();
        raw_disc_clear_images();
    }
    static std::string on_disc(const char* inner) { return std::string(kDiscFolder) + inner; }
    static std::vector<uint8_t> on_disk(const char* name)
    {
        return read_whole(fixture_path(std::string("dvd1/VIDEO_TS/") + name).string());
    }
};

TEST_F(RawRoadTest, VobThroughTheDiscImageEqualsTheFile)
{
    _FIO_FILE* file = fio_open(on_disc("/video_ts/Vts_01_1.vob").c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->extent);
    EXPECT_EQ(file->fd, -1);
    // genisoimage placed the VOB at block 315 (isoinfo -l shows "[ 315 00]").
    EXPECT_EQ(file->extent->first_block, 315u);
    const auto expected = on_disk("VTS_01_1.VOB");
    EXPECT_EQ(file->file_size, int64_t(expected.size()));
    EXPECT_EQ(drain(file, 2048), expected);
    fio_close(file);
}

TEST_F(RawRoadTest, ListOfRawFilesAndPlainFiles)
{
    // The IFO from the disc, then the VOB from the file system.
    std::string plain = fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string();
    _FIO_FILE* file = fio_open(list_name({on_disc("/VIDEO_TS/VTS_01_0.IFO"), plain}).c_str());
    ASSERT_NE(file, nullptr);
    auto expected = on_disk("VTS_01_0.IFO");
    const auto vob = on_disk("VTS_01_1.VOB");
    expected.insert(expected.end(), vob.begin(), vob.end());
    EXPECT_EQ(drain(file, 2048), expected);
    fio_close(file);
}

TEST_F(RawRoadTest, RawReadsAreWholeBlocks)
{
    _FIO_FILE* file = fio_open(on_disc("/VIDEO_TS/VTS_01_0.IFO").c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->extent);
    const auto ifo = on_disk("VTS_01_0.IFO");   // 6 blocks
    std::vector<uint8_t> buffer(5 * 2048);
    EXPECT_EQ(fio_read(file, buffer.data(), 100), -2);            // below one block
    EXPECT_EQ(fio_read(file, buffer.data(), 2048 + 100), 2048);   // exactly what was read
    EXPECT_EQ(file->sector, 1);
    EXPECT_EQ(fio_read(file, buffer.data(), 5 * 2048), 5 * 2048);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()),
              std::vector<uint8_t>(ifo.begin() + 2048, ifo.end()));
    EXPECT_EQ(fio_read(file, buffer.data(), 2048), 0);            // past the last block
    // Seeks in whole blocks, from the start, the position and the end.
    EXPECT_EQ(fio_seek(file, 2 * 2048 + 5, 0), 2 * 2048);
    EXPECT_EQ(file->extent->current_block, file->extent->first_block + 2);
    EXPECT_EQ(fio_seek(file, 2048, 1), 3 * 2048);
    EXPECT_EQ(fio_seek(file, -2048, 2), 5 * 2048);
    EXPECT_EQ(fio_read(file, buffer.data(), 2048), 2048);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 2048),
              std::vector<uint8_t>(ifo.begin() + 5 * 2048, ifo.end()));
    EXPECT_EQ(fio_seek(file, -2048, 0), -1);
    EXPECT_EQ(fio_seek(file, 2048, 2), -1);
    fio_close(file);
}

TEST_F(RawRoadTest, UnreadableSectorIsAReadError)
{
    _FIO_BLOCK* reader = fio_block_open(on_disc("/VIDEO_TS/VTS_01_1.VOB").c_str());
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->file->extent);
    int32_t drive = reader->file->extent->drive;
    auto* image = dynamic_cast<ImageTransport*>(aspi_drive_transport(drive));
    ASSERT_NE(image, nullptr);
    image->failing_blocks = {315 + 20};
    int32_t status = kFioBlockReading;
    while (status == kFioBlockReading)
        status = fio_block_next(reader);
    EXPECT_EQ(status, kFioBlockReadError);
    EXPECT_EQ(reader->count, 16);   // the second 32 KB refill holds the bad block
    fio_block_close(reader);
}

TEST_F(RawRoadTest, PathsNotOnTheDiscUseTheFileSystem)
{
    std::string plain = fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string();
    _FIO_FILE* file = fio_open(plain.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->extent);
    EXPECT_GE(file->fd, 0);
    fio_close(file);
    // A name missing on the disc falls back to the file system, which does
    // not have it either.
    EXPECT_EQ(fio_open(on_disc("/VIDEO_TS/VTS_09_1.VOB").c_str()), nullptr);
}

}  // namespace
