// INQUIRY: the command sent, the identity read back, and every failure
// judged through the SG_IO reply rules.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scsi/scsi_inquiry.h"
#include "engine/scsi/sg_io_transport.h"

namespace {

// Answers one command with a prepared SG_IO reply and data, recording what
// it was sent.
class ScriptedTransport final : public ScsiTransport {
public:
    // Records the last command, then builds its result through sg_io_result. Scripted replies are
    // thus judged by the same rules as a real SG_IO reply.
    ScsiResult exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction, uint8_t* buffer,
                    uint32_t buffer_length, uint32_t timeout_ms) override
    {
        sent.assign(cdb, cdb + cdb_length);
        sent_direction = direction;
        sent_length = buffer_length;
        sent_timeout = timeout_ms;
        // At most buffer_length bytes are copied, so a 36-byte answer fills only the start of a
        // 255-byte buffer.
        std::memcpy(buffer, answer.data(), std::min<size_t>(answer.size(), buffer_length));
        SgIoReply copy = reply;
        // The sense pointer is set from the member vector on each call, so it points into storage
        // the transport owns for the call's lifetime.
        copy.sense = sense.data();
        copy.sense_length = uint32_t(sense.size());
        return sg_io_result(copy);
    }

    // The status fields are set by each case. Its sense pointer and length are overwritten in
    // exec.
    SgIoReply reply;
    std::vector<uint8_t> sense;
    std::vector<uint8_t> answer;
    std::vector<uint8_t> sent;
    ScsiDirection sent_direction = ScsiDirection::None;
    uint32_t sent_length = 0;
    uint32_t sent_timeout = 0;
};

// Standard INQUIRY data of a direct-access removable device with the given
// vendor (8 bytes) and product (16 bytes).
std::vector<uint8_t> inquiry_data(const char vendor[9], const char product[17])
{
    // 36 bytes is the standard length: byte 4's additional length counts the bytes after it, so 5
    // + 31 = 36.
    std::vector<uint8_t> data(36, 0);
    data[0] = 0x00;
    data[1] = 0x80;  // removable medium
    data[4] = 31;    // additional length
    // Vendor fills bytes 8-15 and product 16-31. The literals' terminating NULs are not copied.
    std::memcpy(&data[8], vendor, 8);
    std::memcpy(&data[16], product, 16);
    return data;
}

TEST(ScsiInquiry, CdbAsksForTheStandardPageOf255Bytes)
{
    uint8_t cdb[kScsiCdb6Length];
    std::memset(cdb, 0xEE, sizeof cdb);
    // A 6-byte INQUIRY: opcode 0x12, EVPD and page cleared, allocation length 255 in byte 4.
    scsi_cdb_inquiry(cdb);
    EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + kScsiCdb6Length), (std::vector<uint8_t>{0x12, 0, 0, 0, 0xFF, 0}));
}

TEST(ScsiInquiry, ParseTakesBytes8To31AndRefusesShortData)
{
    const std::vector<uint8_t> data = inquiry_data("SONY    ", "PSP             ");
    ScsiIdentity identity;
    // 32 bytes is the least accepted, since the product ends at byte 31. 31 bytes or a null buffer
    // are refused.
    ASSERT_TRUE(scsi_parse_inquiry(data.data(), 32, &identity));
    EXPECT_EQ(identity.vendor, "SONY    ");
    EXPECT_EQ(identity.product, "PSP             ");
    // Prefilled so the test can show that a refused parse leaves the identity as it was.
    ScsiIdentity untouched{"v", "p"};
    EXPECT_FALSE(scsi_parse_inquiry(data.data(), 31, &untouched));
    EXPECT_FALSE(scsi_parse_inquiry(nullptr, 36, &untouched));
    EXPECT_EQ(untouched.vendor, "v");
    EXPECT_EQ(untouched.product, "p");
}

struct ReplyCase {
    const char* name;
    uint8_t status;
    uint16_t host_status;
    uint16_t driver_status;
    std::vector<uint8_t> sense;
    bool answers;
};

TEST(ScsiInquiry, OnlyAGoodReplyGivesAnIdentity)
{
    // Status 2 is CHECK CONDITION, with or without sense. Host status 0x01 and driver status 0x06
    // also fail. Only the all-clear reply yields an identity.
    const ReplyCase cases[] = {
        {"good", 0, 0, 0, {}, true},
        {"illegal request", 2, 0, 0, {0x70, 0, 0x05, 0, 0, 0, 0, 10}, false},
        {"not ready, descriptor sense", 2, 0, 0, {0x72, 0x02, 0x3A, 0}, false},
        {"check condition without sense", 2, 0, 0, {}, false},
        {"host error (no device)", 0, 0x01, 0, {}, false},
        {"driver time-out", 0, 0, 0x06, {}, false},
    };
    for (const ReplyCase& c : cases) {
        ScriptedTransport transport;
        transport.reply.status = c.status;
        transport.reply.host_status = c.host_status;
        transport.reply.driver_status = c.driver_status;
        transport.sense = c.sense;
        transport.answer = inquiry_data("Sony    ", "PSP Memory Stick");
        ScsiIdentity identity;
        EXPECT_EQ(scsi_inquire(transport, 5000, &identity), c.answers) << c.name;
        // The same command, direction, 255-byte length and caller's timeout are sent whatever the
        // reply turns out to be.
        EXPECT_EQ(transport.sent, (std::vector<uint8_t>{0x12, 0, 0, 0, 0xFF, 0})) << c.name;
        EXPECT_EQ(transport.sent_direction, ScsiDirection::In) << c.name;
        EXPECT_EQ(transport.sent_length, 255u) << c.name;
        EXPECT_EQ(transport.sent_timeout, 5000u) << c.name;
        // The identity is compared only on success, since its contents are not checked otherwise.
        if (c.answers) {
            EXPECT_EQ(identity.vendor, "Sony    ");
            EXPECT_EQ(identity.product, "PSP Memory Stick");
        }
    }
}

}  // namespace
