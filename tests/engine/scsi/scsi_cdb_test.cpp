// CDB building, sense parsing and the SG_IO reply judgement.
#include <scsi/sg.h>

#include <gtest/gtest.h>

#include "engine/scsi/sg_io_transport.h"

namespace {

struct Read10Case {
    uint32_t lba;
    uint16_t blocks;
    uint8_t expected[10];
};

TEST(ScsiCdb, Read10CarriesBigEndianAddressAndLength)
{
    // Byte 0 is opcode 0x28. Bytes 2-5 hold the LBA big-endian, so 0x12345678 gives 12 34 56 78.
    // Bytes 7-8 hold the block count. Bytes 1, 6 and 9 stay zero.
    const Read10Case cases[] = {
        {0, 1, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {0x12345678, 0x0020, {0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0x00, 0x20, 0}},
        {0xFFFFFFFE, 0xABCD, {0x28, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0xAB, 0xCD, 0}},
    };
    for (const auto& c : cases) {
        uint8_t cdb[kScsiCdb10Length];
        // The 0xEE pre-fill makes any byte the builder fails to write show up as a mismatch.
        std::fill(cdb, cdb + kScsiCdb10Length, 0xEE);
        scsi_cdb_read10(cdb, c.lba, c.blocks);
        for (int i = 0; i < kScsiCdb10Length; ++i)
            EXPECT_EQ(cdb[i], c.expected[i]) << "lba " << c.lba << " byte " << i;
    }
}

TEST(ScsiCdb, ReadCapacityIsOpcodeAndZeros)
{
    uint8_t cdb[kScsiCdb10Length];
    std::fill(cdb, cdb + kScsiCdb10Length, 0xEE);
    scsi_cdb_read_capacity(cdb);
    // 0x25 is READ CAPACITY(10), and every other byte must be cleared.
    EXPECT_EQ(cdb[0], 0x25);
    for (int i = 1; i < kScsiCdb10Length; ++i)
        EXPECT_EQ(cdb[i], 0) << i;
}

struct SenseCase {
    std::vector<uint8_t> sense;
    uint8_t key;
};

TEST(ScsiSense, KeyFromFixedAndDescriptorFormats)
{
    // Fixed format (0x70/0x71, with the valid bit 0x80 masked off) keeps the key in the low nibble
    // of byte 2, so 0x23 gives 3. Descriptor format (0x72/0x73) keeps it in byte 1. Other response
    // codes, or data cut before the key byte, give 0.
    const SenseCase cases[] = {
        {{0x70, 0x00, 0x06, 0, 0, 0, 0, 0x0A}, 0x06},   // fixed, current
        {{0xF1, 0x00, 0x23, 0, 0, 0, 0, 0x0A}, 0x03},   // fixed, deferred, valid bit, flags above key
        {{0x72, 0x05, 0x24, 0x00}, 0x05},               // descriptor, current
        {{0x73, 0x06}, 0x06},                           // descriptor, deferred
        {{0x70, 0x00}, 0x00},                           // fixed but cut before the key
        {{0x7F, 0x00, 0x06}, 0x00},                     // vendor-specific: no key read
        {{}, 0x00},
    };
    // For the empty case, data() with size 0 must give key 0 without reading.
    for (const auto& c : cases)
        EXPECT_EQ(scsi_sense_key(c.sense.data(), c.sense.size()), c.key)
            << "first byte " << (c.sense.empty() ? -1 : c.sense[0]);
}

struct ReplyCase {
    uint8_t status;
    uint16_t host;
    uint16_t driver;
    uint32_t info;
    bool completed;
    uint8_t key;
};

TEST(SgIoReply, CompletedOnlyWhenEveryStatusIsClear)
{
    // Fixed-format sense with key 6, passed in every case. It is read only where the status is
    // CHECK CONDITION.
    const uint8_t sense[] = {0x70, 0, 0x06, 0, 0, 0, 0, 10};
    // A command counts as completed only when target, host and driver status are all zero. The
    // sense key is taken only under CHECK CONDITION, so RESERVATION CONFLICT keeps key 0.
    const ReplyCase cases[] = {
        {0, 0, 0, SG_INFO_OK, true, 0},
        {kScsiStatusCheckCondition, 0, 0, SG_INFO_CHECK, false, 0x06},
        {0, 0x03, 0, SG_INFO_CHECK, false, 0},   // DID_TIME_OUT from the adapter
        {0, 0, 0x06, SG_INFO_CHECK, false, 0},   // DRIVER_TIMEOUT
        {0x18, 0, 0, SG_INFO_CHECK, false, 0},   // RESERVATION CONFLICT: no sense read
    };
    for (const auto& c : cases) {
        SgIoReply reply;
        reply.status = c.status;
        reply.host_status = c.host;
        reply.driver_status = c.driver;
        reply.info = c.info;
        reply.sense = sense;
        reply.sense_length = sizeof sense;
        ScsiResult result = sg_io_result(reply);
        EXPECT_EQ(result.completed, c.completed) << int(c.status) << "/" << c.host << "/" << c.driver;
        // The target status is passed through unchanged, whatever the outcome.
        EXPECT_EQ(result.target_status, c.status);
        EXPECT_EQ(result.sense_key, c.key);
    }
}

TEST(SgIoTransport, DeviceThatIsNoScsiDeviceFailsCleanly)
{
    // A path that does not exist leaves the transport not ok. exec still returns an ordinary
    // result marked not completed.
    SgIoTransport missing("/nonexistent/sr9");
    EXPECT_FALSE(missing.ok());
    uint8_t cdb[kScsiCdb10Length];
    scsi_cdb_read_capacity(cdb);
    uint8_t answer[8];
    EXPECT_FALSE(missing.exec(cdb, kScsiCdb10Length, ScsiDirection::In, answer, 8, 1000).completed);
    // /dev/null opens but refuses SG_IO: the command is not completed.
    SgIoTransport null_device("/dev/null");
    // ok() reflects only that the open succeeded, not that the device speaks SG_IO.
    ASSERT_TRUE(null_device.ok());
    EXPECT_FALSE(null_device.exec(cdb, kScsiCdb10Length, ScsiDirection::In, answer, 8, 1000).completed);
}

}  // namespace
