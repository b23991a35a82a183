// A way to send SCSI commands to one optical drive: the Linux SG_IO driver
// on a device node, or a disc image standing in for a drive in tests.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ScsiDirection { None, In, Out };

// What the engine reads from a finished command.
struct ScsiResult {
    bool completed = false;     // the command ran and the target reported GOOD
    uint8_t target_status = 0;  // SCSI status byte (2 = CHECK CONDITION)
    uint8_t sense_key = 0;      // from the sense data when CHECK CONDITION
    // A read that failed part-way: the leading bytes of the buffer that
    // hold good data (whole blocks before the failing one); 0 when unknown.
    uint32_t valid_bytes = 0;
};

// SCSI status and sense values the engine looks at (SPC).
enum : uint8_t {
    kScsiStatusGood = 0x00,
    kScsiStatusCheckCondition = 0x02,
    kScsiSenseUnitAttention = 0x06,
    kScsiSenseMediumError = 0x03,
    kScsiSenseIllegalRequest = 0x05,
};

class ScsiTransport {
public:
    virtual ~ScsiTransport() = default;
    // Runs one command descriptor block; `buffer` receives (In) or supplies
    // (Out) `buffer_length` bytes. A command that does not finish within
    // `timeout_ms` is reported as not completed.
    virtual ScsiResult exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction,
                            uint8_t* buffer, uint32_t buffer_length,
                            uint32_t timeout_ms) = 0;
};

// Command descriptor blocks of the SCSI block commands the engine sends.
enum : int { kScsiCdb10Length = 10 };
// READ CAPACITY(10): opcode 0x25, every other byte 0.
void scsi_cdb_read_capacity(uint8_t cdb[kScsiCdb10Length]);
// READ(10): opcode 0x28, LBA big-endian in bytes 2-5, block count in 7-8.
void scsi_cdb_read10(uint8_t cdb[kScsiCdb10Length], uint32_t lba, uint16_t blocks);
// The sense key of fixed-format (0x70/0x71) or descriptor-format
// (0x72/0x73) sense data; 0 when the data is too short or of another kind.
uint8_t scsi_sense_key(const uint8_t* sense, size_t length);
// Big-endian helpers for CDB and parameter data.
uint32_t scsi_be32(const uint8_t* bytes);
