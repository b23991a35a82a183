// Asking a disk who it is with an INQUIRY through the SCSI generic driver,
// for disks whose identity the kernel does not publish.
#pragma once

#include <string>

// The vendor and product a disk such as "/dev/sdb" answers with; false
// when it cannot be opened, the command fails or it takes longer than
// kPspInquiryTimeoutMs.
bool InquireScsiDevice(const std::string& disk_node, std::string* vendor, std::string* model);

// A device that does not answer within this time is not the player; the
// window waits no longer.
inline constexpr unsigned kPspInquiryTimeoutMs = 5000;
