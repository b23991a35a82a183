// READ CAPACITY and READ(10) with retries over the open drives' transports.
#include <algorithm>
#include <vector>

#include "engine/scsi/aspi.h"
#include "engine/scsi/aspi_state.h"
#include "engine/scsi/image_transport.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "engine/scsi/sg_io_transport.h"

// The single module state: load references, the next handle to give out, and the open drives; each
// function below reads or changes it.
AspiState g_aspi;

bool aspi_load()
{
    // SG_IO is part of every Linux kernel the program runs on: raw access is
    // available whenever a drive can be opened, so loading only counts.
    ++g_aspi.load_count;
    return true;
}

// Must be paired with aspi_load: each load adds one reference and each unload removes one.
void aspi_unload()
{
    // An unload with no reference left does nothing, so extra unloads cannot push the count below
    // zero.
    if (g_aspi.load_count <= 0)
        return;
    // Emptying the map destroys every transport through its unique_ptr; handles given out before
    // then resolve to null afterwards.
    if (--g_aspi.load_count == 0)
        g_aspi.drives.clear();
}

bool aspi_loaded() { return g_aspi.load_count > 0; }

int32_t aspi_support_info()
{
    // Counts optical mounts in the live mount table, not the drives opened here.
    return aspi_loaded() ? raw_disc_count_optical() : 0;
}

int32_t aspi_open_drive(std::unique_ptr<ScsiTransport> transport, const std::string& key)
{
    // The counter only grows, so a handle closed earlier is never handed out again.
    int32_t handle = g_aspi.next_handle++;
    g_aspi.drives[handle] = AspiDrive{key, std::move(transport)};
    return handle;
}

ScsiTransport* aspi_drive_transport(int32_t drive)
{
    auto found = g_aspi.drives.find(drive);
    // The pointer stays owned by the map and is valid only until the drive is closed or the last
    // unload.
    return found == g_aspi.drives.end() ? nullptr : found->second.transport.get();
}

void aspi_close_drive(int32_t drive) { g_aspi.drives.erase(drive); }

bool aspi_find_drive(const char* path, int32_t* drive, std::string* inner_path)
{
    // An empty path, or no load reference, fails before the mount table is read.
    if (!aspi_loaded() || !path || !*path)
        return false;
    RawDiscLocation location;
    if (!raw_disc_map_path(path, &location))
        return false;
    // One open transport per device: the UDF mount cache is keyed by handle.
    for (const auto& [handle, open] : g_aspi.drives) {
        // The key is the device node, or the image file for a registered image. Two paths under
        // the same mount, such as two files on one disc, share one handle and differ only in
        // inner_path.
        if (open.key == location.device) {
            *drive = handle;
            *inner_path = location.inner_path;
            return true;
        }
    }
    std::unique_ptr<ScsiTransport> transport;
    if (location.is_image) {
        auto image = std::make_unique<ImageTransport>(location.device);
        // A transport that failed to open is destroyed on return and takes no handle.
        if (!image->ok())
            return false;
        transport = std::move(image);
    } else {
        auto device = std::make_unique<SgIoTransport>(location.device);
        if (!device->ok())
            return false;
        transport = std::move(device);
    }
    *drive = aspi_open_drive(std::move(transport), location.device);
    *inner_path = location.inner_path;
    return true;
}

int32_t aspi_exec_cdb(int32_t drive, int32_t tries, ScsiDirection direction, const uint8_t* cdb,
                      int32_t cdb_length, uint8_t* buffer, uint32_t buffer_length,
                      uint32_t* valid_bytes)
{
    // Cleared first, so a failure before any try, such as an unknown handle, reports zero good
    // bytes.
    if (valid_bytes)
        *valid_bytes = 0;
    ScsiTransport* transport = aspi_drive_transport(drive);
    if (!transport)
        return kAspiError;
    // With tries of zero or less the loop never runs and the result is kAspiError.
    int32_t status = kAspiError;
    for (int32_t attempt = 0; attempt < tries; ++attempt) {
        ScsiResult result =
            transport->exec(cdb, cdb_length, direction, buffer, buffer_length, kAspiTimeoutMs);
        // Each try overwrites the count, so only the last try's value is left. A completed command
        // counts the whole buffer; a failed one is clamped to the buffer.
        if (valid_bytes)
            *valid_bytes = result.completed ? buffer_length : std::min(result.valid_bytes, buffer_length);
        if (result.completed)
            return kAspiCompleted;
        status = kAspiError;
        // UNIT ATTENTION (a reset or a changed medium) ends the command at
        // once: the caller treats the read as failed rather than trusting
        // data from a drive whose state just changed.
        if (result.target_status == kScsiStatusCheckCondition &&
            result.sense_key == kScsiSenseUnitAttention)
            break;
    }
    return status;
}

bool aspi_read_capacity(int32_t drive, uint32_t* block_length, uint32_t* last_block)
{
    uint8_t cdb[kScsiCdb10Length];
    scsi_cdb_read_capacity(cdb);
    uint8_t answer[8] = {};
    if (aspi_exec_cdb(drive, kAspiTries, ScsiDirection::In, cdb, kScsiCdb10Length, answer,
                      sizeof answer) != kAspiCompleted)
        return false;
    *last_block = scsi_be32(answer);
    *block_length = scsi_be32(answer + 4);
    return true;
}

int32_t aspi_read_sectors(int32_t drive, uint32_t first, uint32_t count, uint32_t block_size,
                          uint8_t* buffer, bool cache, uint32_t* blocks_read)
{
    if (blocks_read)
        *blocks_read = 0;
    // A zero block size would divide by zero below, and one above the transfer limit would give
    // zero blocks per command and never advance.
    if (cache || block_size == 0 || block_size > uint32_t(kAspiMaxTransfer) || !buffer)
        return kAspiError;
    // For 2048-byte blocks: 65536 / 2048 = 32 blocks per command.
    const uint32_t per_command = uint32_t(kAspiMaxTransfer) / block_size;
    while (count > 0) {
        uint32_t blocks = count < per_command ? count : per_command;
        uint8_t cdb[kScsiCdb10Length];
        scsi_cdb_read10(cdb, first, uint16_t(blocks));
        uint32_t valid = 0;
        int32_t status = aspi_exec_cdb(drive, kAspiTries, ScsiDirection::In, cdb,
                                       kScsiCdb10Length, buffer, blocks * block_size, &valid);
        // Adds up across commands. For 40 blocks of 2048: the first command reads 32, and if the
        // second fails after 3 good blocks the total is 35.
        if (blocks_read)
            *blocks_read += valid / block_size;
        if (status != kAspiCompleted)
            return status;
        first += blocks;
        count -= blocks;
        // Widened before multiplying, so the offset into the buffer is computed in size_t.
        buffer += size_t(blocks) * block_size;
    }
    return kAspiCompleted;
}
