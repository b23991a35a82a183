// SCSI INQUIRY (SPC): who a device says it is. Used to tell a PSP handheld
// from other removable disks when the kernel does not offer the identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scsi/scsi_transport.h"

enum : int { kScsiCdb6Length = 6 };
// Standard INQUIRY data read: the whole standard page the allocation length
// of one byte allows.
enum : uint32_t { kScsiInquiryLength = 255 };

// INQUIRY: opcode 0x12, no EVPD, allocation length 255.
void scsi_cdb_inquiry(uint8_t cdb[kScsiCdb6Length]);

struct ScsiIdentity {
    std::string vendor;   // bytes 8-15, space-padded ASCII
    std::string product;  // bytes 16-31
};
// Reads vendor and product from standard INQUIRY data; false when `length`
// does not reach the end of the product field.
bool scsi_parse_inquiry(const uint8_t* data, size_t length, ScsiIdentity* identity);

// Sends INQUIRY and parses the answer; false when the command fails (any
// sense key, host or driver error, time-out) or the answer is too short.
bool scsi_inquire(ScsiTransport& transport, uint32_t timeout_ms, ScsiIdentity* identity);
