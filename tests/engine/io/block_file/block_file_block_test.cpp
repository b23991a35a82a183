// The 2048-byte block reader and its output sink.
#include "tests/engine/io/block_file/block_file_test_util.h"
#include "tests/support/fixtures.h"

namespace {

// Records what the block reader writes; refuses once `limit` packs are in.
class RecordingSink final : public FioOutputSink {
public:
    // Stores a copy of each pack and returns its full length. Once `limit` packs are stored it
    // returns 0, and the reader takes that as a refused write.
    int32_t write_output(const uint8_t* bytes, int32_t length) override
    {
        if (packs.size() >= limit)
            return 0;
        packs.emplace_back(bytes, bytes + length);
        return length;
    }
    // The tests expect this to match the number of accepted writes: 4 when four packs are written,
    // 1 when the second write is refused.
    void count_kept_sector() override { ++counted; }

    std::vector<std::vector<uint8_t>> packs;
    // Large enough that no ordinary test reaches it; only the refusal test lowers it.
    size_t limit = 1000000;
    int counted = 0;
};

class BlockReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string();
        vob = read_whole(path);
        // The sink is installed before any test opens a reader, and the previous one is saved so
        // TearDown can restore it and no test leaves its sink behind.
        previous = fio_set_output_sink(&sink);
    }
    void TearDown() override { fio_set_output_sink(previous); }

    // Copies pack `n` of the raw file, bytes n*2048 up to (n+1)*2048; pack(2), for example, is
    // bytes 4096..6143, so the VOB must hold at least n+1 whole packs.
    std::vector<uint8_t> pack(size_t n) const
    {
        return std::vector<uint8_t>(vob.begin() + long(n * 2048), vob.begin() + long((n + 1) * 2048));
    }

    std::string path;
    std::vector<uint8_t> vob;
    RecordingSink sink;
    FioOutputSink* previous = nullptr;
};

TEST_F(BlockReaderTest, OpensOnTheFirstPack)
{
    // A null name, an empty name and a missing file are each refused with nullptr.
    EXPECT_EQ(fio_block_open(nullptr), nullptr);
    EXPECT_EQ(fio_block_open(""), nullptr);
    EXPECT_EQ(fio_block_open((::testing::TempDir() + "none.vob").c_str()), nullptr);
    _FIO_BLOCK* reader = fio_block_open(path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->count, 0);
    // A fresh reader already holds pack 0. Its size and step are both 2048, no pack has been
    // passed yet, and a 4-byte read takes the pack's first bytes.
    EXPECT_EQ(reader->size, 2048u);
    EXPECT_EQ(reader->step, 2048u);
    EXPECT_EQ(reader->direct, 1);
    EXPECT_EQ(reader->status, kFioBlockReading);
    EXPECT_EQ(fio_block_read_be(4, reader), 0x000001BAu);
    fio_block_close(reader);
}

TEST_F(BlockReaderTest, KeptPacksReachTheSinkAndCountOneSectorEach)
{
    _FIO_BLOCK* reader = fio_block_open(path.c_str());
    ASSERT_NE(reader, nullptr);
    // Keep is set before fio_block_next, so the pack being left is the one written. At n=0 pack 0
    // is written, and then packs 2 and 3.
    const size_t kept[] = {0, 2, 3};
    for (size_t n = 0; n < 5; ++n) {
        if (std::find(std::begin(kept), std::end(kept), n) != std::end(kept))
            reader->keep = 1;
        // Set on every pack to show that fio_block_next clears it whether or not the pack is kept.
        reader->has_system_header = 1;
        EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
        EXPECT_EQ(reader->count, int32_t(n + 1));
        EXPECT_EQ(reader->has_system_header, 0);
        EXPECT_EQ(reader->keep, 0);
    }
    // The pack kept last is written when the reader closes.
    reader->keep = 1;
    // After the loop the reader stands on pack 5, so close writes it. The sink then holds packs 0,
    // 2, 3 and 5, each counted once.
    fio_block_close(reader);
    ASSERT_EQ(sink.packs.size(), 4u);
    EXPECT_EQ(sink.counted, 4);
    EXPECT_EQ(sink.packs[0], pack(0));
    EXPECT_EQ(sink.packs[1], pack(2));
    EXPECT_EQ(sink.packs[2], pack(3));
    EXPECT_EQ(sink.packs[3], pack(5));
}

TEST_F(BlockReaderTest, RefusedWriteSetsStatusTwo)
{
    // One pack is accepted: the first kept pack is written and the second is refused.
    sink.limit = 1;
    _FIO_BLOCK* reader = fio_block_open(path.c_str());
    ASSERT_NE(reader, nullptr);
    reader->keep = 1;
    EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
    reader->keep = 1;
    EXPECT_EQ(fio_block_next(reader), kFioBlockWriteFailed);
    // count stays at 1, so the reader does not move on past pack 1.
    EXPECT_EQ(reader->count, 1);   // a failed write stops the reader on its pack
    EXPECT_EQ(sink.counted, 1);
    fio_block_close(reader);
    // Without a sink a kept pack cannot be written either.
    fio_set_output_sink(nullptr);
    reader = fio_block_open(path.c_str());
    reader->keep = 1;
    EXPECT_EQ(fio_block_next(reader), kFioBlockWriteFailed);
    fio_block_close(reader);
}

TEST_F(BlockReaderTest, BigEndianReadsContinueInTheNextPack)
{
    _FIO_BLOCK* reader = fio_block_open(path.c_str());
    ASSERT_NE(reader, nullptr);
    // Two bytes across the end: the first from pack 0, the second from pack 1.
    reader->pos = 2047;
    EXPECT_EQ(fio_block_read_be(2, reader), uint32_t(vob[2047]) << 8 | vob[2048]);
    EXPECT_EQ(reader->count, 1);
    EXPECT_EQ(reader->pos, 1u);
    // Four bytes ending exactly at the pack's last byte move on at once.
    reader->pos = 2044;
    EXPECT_EQ(fio_block_read_be(4, reader), uint32_t(vob[4092]) << 24 | uint32_t(vob[4093]) << 16 |
                                                uint32_t(vob[4094]) << 8 | vob[4095]);
    EXPECT_EQ(reader->count, 2);
    EXPECT_EQ(reader->pos, 0u);
    // Skips above four bytes go through as many packs as needed.
    reader->pos = 100;
    // Lengths above 4 skip without a value and return 0. From pos 100 in pack 2, skipping 4106
    // bytes reaches 100+4106 = 4206 = 2*2048+110, which is pos 110 of pack 4.
    EXPECT_EQ(fio_block_read_be(2 * 2048 + 10, reader), 0u);
    EXPECT_EQ(reader->count, 4);
    EXPECT_EQ(reader->pos, 110u);
    EXPECT_EQ(fio_block_read_be(1, reader), vob[4 * 2048 + 110]);
    fio_block_close(reader);
}

TEST_F(BlockReaderTest, PeeksAndPutsStayInsideThePack)
{
    _FIO_BLOCK* reader = fio_block_open(path.c_str());
    ASSERT_NE(reader, nullptr);
    // Offsets count from pos, and a byte is inside while pos+offset is in 0..2047. With pos 10,
    // -10 reaches 0 and -11 reaches -1, while 2037 reaches 2047 and 2038 reaches 2048. Outside
    // peeks give 0, and outside puts return false.
    reader->pos = 10;
    struct Case {
        int32_t offset;
        bool inside;
    } cases[] = {{-10, true}, {-11, false}, {0, true}, {2037, true}, {2038, false}, {-100000, false}};
    for (const auto& c : cases) {
        const uint8_t original = c.inside ? vob[size_t(10 + c.offset)] : 0;
        EXPECT_EQ(fio_block_peek_byte(c.offset, reader), original) << c.offset;
        // Each byte inside is flipped and then restored, so later cases and the fio_block_peek_be
        // checks see the file's own bytes.
        EXPECT_EQ(fio_block_put_byte(c.offset, uint8_t(original ^ 0xFF), reader), c.inside) << c.offset;
        if (c.inside) {
            EXPECT_EQ(fio_block_peek_byte(c.offset, reader), uint8_t(original ^ 0xFF));
            fio_block_put_byte(c.offset, original, reader);
        }
    }
    // Offset -10 from pos 10 is byte 0, so this must match the 4-byte read right after opening.
    EXPECT_EQ(fio_block_peek_be(-10, 4, reader), 0x000001BAu);
    EXPECT_EQ(fio_block_peek_be(2036, 2, reader), uint32_t(vob[2046]) << 8 | vob[2047]);
    EXPECT_EQ(fio_block_peek_be(2037, 2, reader), 0u);   // second byte outside
    // A length above 4 gives 0 even when every byte lies inside the pack.
    EXPECT_EQ(fio_block_peek_be(0, 5, reader), 0u);
    fio_block_close(reader);
}

TEST_F(BlockReaderTest, ShortLastPackEndsTheInput)
{
    // Three whole packs and 100 bytes.
    std::vector<uint8_t> data(vob.begin(), vob.begin() + 3 * 2048 + 100);
    // The reader opens on pack 0. Three nexts reach packs 1 and 2 and then the 100-byte tail,
    // whose size is 100. After that, End repeats.
    auto short_path = write_temp("short-packs.vob", data.data(), data.size());
    _FIO_BLOCK* reader = fio_block_open(short_path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
    EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
    EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
    EXPECT_EQ(reader->size, 100u);
    EXPECT_EQ(fio_block_next(reader), kFioBlockEnd);
    EXPECT_EQ(fio_block_next(reader), kFioBlockEnd);
    // Reads at the end give zeros and do not loop.
    EXPECT_EQ(fio_block_read_be(4000, reader), 0u);
    fio_block_close(reader);
    // An input of whole packs ends with status 1 after its last pack.
    auto whole_path = write_temp("whole-packs.vob", vob.data(), 2 * 2048);
    reader = fio_block_open(whole_path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(fio_block_next(reader), kFioBlockReading);
    EXPECT_EQ(fio_block_next(reader), kFioBlockEnd);
    fio_block_close(reader);
}

}  // namespace
