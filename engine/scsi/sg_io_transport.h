// SCSI commands through the Linux SCSI generic driver (SG_IO) on an optical
// device node such as /dev/sr0.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scsi/scsi_transport.h"

// The fields of an SG_IO reply the engine judges a command by.
struct SgIoReply {
    uint8_t status = 0;          // SCSI status byte
    uint16_t host_status = 0;    // adapter-level error
    uint16_t driver_status = 0;  // driver-level error (includes a timeout)
    uint32_t info = 0;           // SG_INFO_* flags
    const uint8_t* sense = nullptr;
    uint32_t sense_length = 0;   // sense bytes written
};
// Turns an SG_IO reply into the engine's result: completed only when status,
// host status and driver status are all 0 and no error flag is set.
ScsiResult sg_io_result(const SgIoReply& reply);

class SgIoTransport final : public ScsiTransport {
public:
    // Opens `device` read-only and non-blocking; ok() tells whether it opened.
    explicit SgIoTransport(const std::string& device);
    ~SgIoTransport() override;
    SgIoTransport(const SgIoTransport&) = delete;
    SgIoTransport& operator=(const SgIoTransport&) = delete;

    bool ok() const { return fd_ >= 0; }
    ScsiResult exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction,
                    uint8_t* buffer, uint32_t buffer_length,
                    uint32_t timeout_ms) override;

private:
    int fd_ = -1;
};
