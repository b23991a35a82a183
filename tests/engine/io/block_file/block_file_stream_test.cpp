// The block file layer's byte stream over files and lists of files.
#include <fcntl.h>
#include <unistd.h>

#include <numeric>

#include "engine/callouts.h"
#include "tests/engine/io/block_file/block_file_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_callouts.h"

namespace {

// The VOB fixture that the stream tests compare against.
std::string vob_path() { return fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string(); }

TEST(BlockFileStream, VobReadInRefillsGivesTheFilesBytes)
{
    const auto expected = read_whole(vob_path());
    ASSERT_GT(expected.size(), 100000u);
    // A piece of 5000 is no multiple of 2048, so pieces cross both sector and refill borders and
    // must still join into the file's exact bytes.
    for (int32_t piece : {2048, 32768, 5000}) {
        _FIO_FILE* file = fio_open(vob_path().c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->file_size, int64_t(expected.size()));
        EXPECT_EQ(drain(file, piece), expected) << "pieces of " << piece;
        fio_close(file);
    }
}

// Splits the VOB at `first_sectors` sectors into two files.
std::vector<std::string> split_vob(const std::vector<uint8_t>& vob, size_t first_sectors,
                                   const std::string& tag)
{
    // The cut in bytes. At 333 sectors it is 681984, and the second file holds everything after
    // it.
    const size_t cut = first_sectors * 2048;
    return {write_temp(tag + "-a.vob", vob.data(), cut),
            write_temp(tag + "-b.vob", vob.data() + cut, vob.size() - cut)};
}

TEST(BlockFileStream, SplitListReadsAsTheSingleFile)
{
    const auto vob = read_whole(vob_path());
    // 333 sectors is no multiple of 16 (a 32 KB refill): the first file ends
    // with a short refill that the second file's start follows directly.
    for (size_t first : {size_t(333), size_t(16), size_t(1)}) {
        // A split at 16 sectors ends the first file on a whole refill, and a split at 1 makes that
        // file shorter than one refill.
        auto parts = split_vob(vob, first, "split" + std::to_string(first));
        _FIO_FILE* file = fio_open(list_name(parts).c_str());
        ASSERT_NE(file, nullptr);
        // Both names of the list are counted.
        EXPECT_EQ(file->list_count, 2);
        std::vector<int32_t> counts;
        // The counts are collected so the loop below can check that no piece is cut short at the
        // boundary between the files.
        EXPECT_EQ(drain(file, 2048, &counts), vob) << "split at " << first;
        // Packs stay whole across the file boundary.
        for (int32_t count : counts)
            EXPECT_EQ(count, 2048);
        fio_close(file);
    }
}

TEST(BlockFileStream, SectorOfTheSecondFileFollowsTheFirst)
{
    const auto vob = read_whole(vob_path());
    auto parts = split_vob(vob, 333, "sector");
    _FIO_FILE* file = fio_open(list_name(parts).c_str());
    ASSERT_NE(file, nullptr);
    uint8_t* data = nullptr;
    int32_t count = 0;
    // Calls 0..333 make 334 pieces in all, so the data left in hand is stream sector 333.
    for (int i = 0; i <= 333; ++i)
        ASSERT_EQ(fio_get_data(&data, 2048, &count, file), 0);
    // Stream sector 333 is sector 0 of the second file.
    EXPECT_EQ(file->list_next, 2);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 2048),
              std::vector<uint8_t>(vob.begin() + 333 * 2048, vob.begin() + 334 * 2048));
    // The sector is 16, not 333+16, so it counts sectors within the file currently read: the
    // second file's first refill took 16 sectors of 2048 bytes.
    EXPECT_EQ(file->sector, 16);   // the second file's first refill read 32 KB
    fio_close(file);
}

TEST(BlockFileStream, MissingNamesOfAListAreSkipped)
{
    const auto vob = read_whole(vob_path());
    auto parts = split_vob(vob, 100, "gap");
    // A missing name is skipped in the middle of a list and at either end, and the stream still
    // equals the whole VOB.
    const std::string missing = ::testing::TempDir() + "does-not-exist.vob";
    for (const auto& names : {std::vector<std::string>{parts[0], missing, parts[1]},
                              std::vector<std::string>{missing, parts[0], parts[1], missing}}) {
        _FIO_FILE* file = fio_open(list_name(names).c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(drain(file, 2048), vob);
        fio_close(file);
    }
}

TEST(BlockFileStream, ShortLastRefillThenEnd)
{
    // 32768+4096+100 = 36964 bytes. iota fills them 1, 2, …, 255, 0, 1 …, wrapping as uint8_t, so
    // no refill repeats the same bytes at the same place.
    std::vector<uint8_t> data(32768 + 4096 + 100);
    std::iota(data.begin(), data.end(), uint8_t(1));
    auto path = write_temp("short.bin", data.data(), data.size());
    _FIO_FILE* file = fio_open(path.c_str());
    ASSERT_NE(file, nullptr);
    // fio_next_buffer returns 0 while a refill brings data. The second refill is short:
    // 36964-32768 = 4196 bytes. After that it returns -1.
    EXPECT_EQ(fio_next_buffer(file), 0);
    EXPECT_EQ(file->buffer_len, 32768u);
    EXPECT_EQ(fio_next_buffer(file), 0);
    EXPECT_EQ(file->buffer_len, 4196u);
    EXPECT_EQ(fio_next_buffer(file), -1);
    fio_close(file);
}

TEST(BlockFileStream, OpenRefusals)
{
    // The callouts record every message box. A null name, a missing file and an empty list must
    // each be refused without one.
    ScriptedCallouts callouts;
    EXPECT_EQ(fio_open(nullptr), nullptr);
    EXPECT_EQ(fio_open((::testing::TempDir() + "missing.vob").c_str()), nullptr);
    // ":" followed by a single NUL is a list with no names, the same string list_name gives for an
    // empty vector.
    EXPECT_EQ(fio_open(std::string(":\0", 2).c_str()), nullptr);   // empty list
    EXPECT_TRUE(callouts.boxes.empty());
    // A name longer than the system takes is refused with "Can't read", not
    // cut to something that might name another file.
    std::string long_name = ::testing::TempDir() + std::string(5000, 'a');
    EXPECT_EQ(fio_open(long_name.c_str()), nullptr);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    // rfind at position 0 tests that the text starts with the "Can't read" message. The next check
    // shows that the text also carries the long name.
    EXPECT_EQ(callouts.boxes[0].text.rfind(GetEngineMessage(kMsgCannotRead), 0), 0u);
    EXPECT_NE(callouts.boxes[0].text.find(std::string(300, 'a')), std::string::npos);
}

TEST(BlockFileStream, LongNamesOfAnyLengthOpen)
{
    // A path of about 600 characters through nested folders: the name is
    // kept whole, never cut at 255.
    std::string dir = ::testing::TempDir();
    for (int i = 0; i < 5; ++i) {
        // Five levels of 110 letters plus a separator add 555 characters, each level using its own
        // letter from 'b' to 'f'.
        dir += std::string(110, char('b' + i)) + "/";
        ::mkdir(dir.c_str(), 0755);
    }
    const uint8_t bytes[] = {1, 2, 3};
    std::string path = dir + "f.vob";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), 3);
    ASSERT_GT(path.size(), 550u);
    _FIO_FILE* file = fio_open(path.c_str());
    ASSERT_NE(file, nullptr);
    // The stored name equals the full path, so it was kept whole.
    EXPECT_EQ(file->name, path);
    EXPECT_EQ(drain(file, 2048), std::vector<uint8_t>(bytes, bytes + 3));
    fio_close(file);
}

TEST(BlockFileStream, SeeksAndSizesBeyondFourGibibytes)
{
    // A sparse file of 5 GiB with marks at 2.5 GiB and 4.5 GiB.
    std::string path = test_temp_path("sparse-5g.bin");
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5 GiB. The marks 5 << 29 = 2.5 GiB and 9 << 29 = 4.5 GiB lie past 2^31 and 2^32,
    // so any 32-bit offset arithmetic would miss them.
    const int64_t size = int64_t(5) << 30;
    const int64_t marks[] = {(int64_t(5) << 29), (int64_t(9) << 29)};
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (int64_t mark : marks)
        ASSERT_EQ(::pwrite(fd, "MARK", 4, mark), 4);
    ::close(fd);
    _FIO_FILE* file = fio_open(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->file_size, size);
    for (int64_t mark : marks) {
        // A seek from the start (whence 0) on a plain file returns the exact offset. The sector is
        // mark/2048; for 2.5 GiB that is 2684354560/2048 = 1310720.
        EXPECT_EQ(fio_seek(file, mark, 0), mark);
        EXPECT_EQ(file->sector, int32_t(mark / 2048));
        char got[4] = {};
        EXPECT_EQ(fio_read(file, got, 4), 4);
        EXPECT_EQ(std::string(got, 4), "MARK");
    }
    // Whence 2 counts from the end.
    EXPECT_EQ(fio_seek(file, -4, 2), size - 4);
    fio_close(file);
    ::unlink(path.c_str());
}

TEST(BlockFileStream, SeekBackAfterTheEndReadsAgain)
{
    const auto vob = read_whole(vob_path());
    _FIO_FILE* file = fio_open(vob_path().c_str());
    ASSERT_NE(file, nullptr);
    // The file is read to its end first, so the seek must clear the end state. The refill then has
    // to give bytes from 20480 on.
    drain(file, 2048);
    ASSERT_EQ(fio_seek(file, 10 * 2048, 0), 10 * 2048);
    ASSERT_EQ(fio_next_buffer(file), 0);
    EXPECT_EQ(std::vector<uint8_t>(file->buffer, file->buffer + 2048),
              std::vector<uint8_t>(vob.begin() + 10 * 2048, vob.begin() + 11 * 2048));
    fio_close(file);
}

}  // namespace
