// Command descriptor blocks and sense data of the SCSI block and primary
// commands (SBC READ CAPACITY(10) and READ(10); SPC sense formats).
#include <cstring>

#include "engine/scsi/scsi_transport.h"

void scsi_cdb_read_capacity(uint8_t cdb[kScsiCdb10Length])
{
    std::memset(cdb, 0, kScsiCdb10Length);
    cdb[0] = 0x25;
}

void scsi_cdb_read10(uint8_t cdb[kScsiCdb10Length], uint32_t lba, uint16_t blocks)
{
    std::memset(cdb, 0, kScsiCdb10Length);
    cdb[0] = 0x28;
    cdb[2] = uint8_t(lba >> 24);
    cdb[3] = uint8_t(lba >> 16);
    cdb[4] = uint8_t(lba >> 8);
    cdb[5] = uint8_t(lba);
    cdb[7] = uint8_t(blocks >> 8);
    cdb[8] = uint8_t(blocks);
}

uint8_t scsi_sense_key(const uint8_t* sense, size_t length)
{
    if (!sense || length < 1)
        return 0;
    uint8_t response_code = sense[0] & 0x7F;
    // Fixed format keeps the key in byte 2, descriptor format in byte 1.
    if ((response_code == 0x70 || response_code == 0x71) && length >= 3)
        return sense[2] & 0x0F;
    if ((response_code == 0x72 || response_code == 0x73) && length >= 2)
        return sense[1] & 0x0F;
    return 0;
}

uint32_t scsi_be32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}
