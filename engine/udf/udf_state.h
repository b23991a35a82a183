// State of the UDF look-up: the mounts already made, per drive.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "engine/udf/udf.h"

// Limits against malformed discs. A volume descriptor sequence is at most
// 16 descriptors in practice (ECMA-167 3/8.4 asks for 16 blocks); 256 blocks
// leaves room for padding without letting a bad length scan the disc. A
// DVD-Video directory holds at most a few dozen entries; 16 MB of directory
// is far beyond any disc and keeps a bad length from exhausting memory.
enum : uint32_t {
    kUdfBlockSize = 2048,
    kUdfMaxVdsBlocks = 256,
    kUdfMaxDirectoryBytes = 16u << 20,
    kUdfMinCapacityBlock = 256,
};

// ECMA-167 descriptor tag identifiers.
enum : uint16_t {
    kUdfTagAnchor = 2,
    kUdfTagPartition = 5,
    kUdfTagLogicalVolume = 6,
    kUdfTagTerminating = 8,
    kUdfTagFileSet = 256,
    kUdfTagFileIdentifier = 257,
    kUdfTagFileEntry = 261,
};

struct UdfState {
    // Drive lifetime: the root entry (without its directory blocks) of every
    // mount made, keyed by (drive, partition, wide). Drive handles are never
    // reused, so an entry can never answer for another disc's handle.
    std::map<std::tuple<int32_t, uint16_t, bool>, _UDF_ENTRY> mounts;
};

extern UdfState g_udf;

// Little-endian fields of disc structures.
inline uint16_t udf_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t udf_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Reads one 2048-byte block; false when it cannot be read.
bool udf_read_block(int32_t drive, uint32_t block, uint8_t* out);
// A file entry block read at `block` whose tag is 261; false otherwise.
bool udf_read_file_entry(int32_t drive, uint32_t block, uint8_t* out);
// Fills a directory entry from its file entry (mounting step 5).
bool udf_make_dir_entry(const uint8_t* file_entry, uint32_t partition_start, uint32_t mask,
                        _UDF_ENTRY* entry);
