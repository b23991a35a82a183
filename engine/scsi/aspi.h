// Raw sector access to optical drives: READ CAPACITY and READ(10) with
// retries over a ScsiTransport, and the table of open drives. A "drive" is
// an opaque handle into that table, found from a path by the mount-table
// mapper (raw_disc_mapper.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scsi/scsi_transport.h"

// Results of a command, in the numbering the callers test: 1 is success,
// anything else a failure.
enum : int32_t {
    kAspiPending = 0,
    kAspiCompleted = 1,
    kAspiAborted = 2,
    kAspiError = 4,
};

// Tries per command, blocks per READ(10) command, and the time a command may
// take before it counts as a failed try.
enum : int32_t {
    kAspiTries = 2,
    kAspiMaxTransfer = 65536,
    kAspiTimeoutMs = 30000,
};

// Reference-counted: true when raw access is available; a second load only
// counts. The last unload closes every open drive.
bool aspi_load();
void aspi_unload();
bool aspi_loaded();
// The number of optical drives the mount table offers (0 when not loaded).
int32_t aspi_support_info();
// Maps a path to the drive holding it and the path inside the disc (with
// "/" separators); false when the path is not on a raw-readable drive or
// the transport is not loaded.
bool aspi_find_drive(const char* path, int32_t* drive, std::string* inner_path);
// READ CAPACITY(10), two tries.
bool aspi_read_capacity(int32_t drive, uint32_t* block_length, uint32_t* last_block);
// Reads `count` blocks from `first` in commands of at most 64 KB, each with
// two tries; 1 when every block was read, else the failed command's status.
// `cache` (read-ahead) is not supported and must be false. `blocks_read`
// (optional) receives the leading blocks of the buffer that hold good data,
// also when the read failed part-way.
int32_t aspi_read_sectors(int32_t drive, uint32_t first, uint32_t count, uint32_t block_size,
                          uint8_t* buffer, bool cache, uint32_t* blocks_read = nullptr);
// Sends one CDB up to `tries` times; stops early on success or UNIT
// ATTENTION. Returns the last status; `valid_bytes` (optional) receives the
// last try's good leading bytes of a failed read (all of a completed one).
int32_t aspi_exec_cdb(int32_t drive, int32_t tries, ScsiDirection direction, const uint8_t* cdb,
                      int32_t cdb_length, uint8_t* buffer, uint32_t buffer_length,
                      uint32_t* valid_bytes = nullptr);

// Drives by handle. aspi_open_drive adds a transport and returns its handle
// (handles are never reused); aspi_drive_transport gives null for an unknown
// or closed handle.
int32_t aspi_open_drive(std::unique_ptr<ScsiTransport> transport, const std::string& key);
ScsiTransport* aspi_drive_transport(int32_t drive);
void aspi_close_drive(int32_t drive);
