/*
 * Builds the six-byte INQUIRY command, sends it through a ScsiTransport and copies the vendor and
 * product fields out of the standard data it returns. scsi_inquire ties the steps together: it
 * fills the CDB, reads into a zeroed buffer, and parses only when the command completed with no
 * sense key.
 */
#include "engine/scsi/scsi_inquiry.h"

#include <cstring>

namespace {

// Standard INQUIRY data (SPC-3 6.4.2): vendor identification in bytes 8-15,
// product identification in bytes 16-31.
constexpr size_t kVendorOffset = 8;
constexpr size_t kVendorLength = 8;
constexpr size_t kProductOffset = 16;
constexpr size_t kProductLength = 16;

}  // namespace

void scsi_cdb_inquiry(uint8_t cdb[kScsiCdb6Length])
{
    std::memset(cdb, 0, kScsiCdb6Length);
    cdb[0] = 0x12;
    // 255 is the largest value the one-byte allocation length field of a six-byte CDB can hold.
    cdb[4] = uint8_t(kScsiInquiryLength);
}

bool scsi_parse_inquiry(const uint8_t* data, size_t length, ScsiIdentity* identity)
{
    // 16 + 16 = 32: the data must reach at least the end of byte 31.
    if (!data || length < kProductOffset + kProductLength)
        return false;
    // Fixed-length copies keep the space padding; bytes the device did not send stay zero from the
    // buffer's initialiser.
    identity->vendor.assign(reinterpret_cast<const char*>(data + kVendorOffset), kVendorLength);
    identity->product.assign(reinterpret_cast<const char*>(data + kProductOffset), kProductLength);
    return true;
}

bool scsi_inquire(ScsiTransport& transport, uint32_t timeout_ms, ScsiIdentity* identity)
{
    uint8_t cdb[kScsiCdb6Length];
    scsi_cdb_inquiry(cdb);
    // One spare byte: the device may fill at most the allocation length.
    uint8_t answer[kScsiInquiryLength + 1] = {};
    const ScsiResult result =
        transport.exec(cdb, kScsiCdb6Length, ScsiDirection::In, answer, kScsiInquiryLength, timeout_ms);
    if (!result.completed || result.sense_key != 0)
        return false;
    return scsi_parse_inquiry(answer, kScsiInquiryLength, identity);
}
