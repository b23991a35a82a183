// UDF look-up on raw disc sectors: mounts the disc's UDF (ECMA-167 / OSTA
// UDF) just far enough to walk directories from the root and give a file's
// first and last logical block. DVD-Video files are recorded as one extent
// each, so only a file's first allocation descriptor is used.
#pragma once

#include <cstdint>
#include <vector>

// A directory being walked; a look-up's result is the directory positioned
// on the found entry.
struct _UDF_ENTRY {
    char name[256] = {};          // current entry's name (after mounting: the volume identifier)
    uint8_t is_dir = 0;           // current entry is a directory
    uint8_t is_parent = 0;        // current entry is the parent-directory entry
    uint32_t length_mask = 0;     // applied to allocation descriptor lengths
    std::vector<uint8_t> buffer;  // the directory's blocks, read on first use
    const uint8_t* current = nullptr; // current file identifier descriptor
    uint32_t partition_start = 0; // first block of the partition
    uint32_t first_block = 0;     // the directory's extent, partition-relative
    uint32_t last_block = 0;
    uint32_t block_size = 2048;
    int64_t bytes_left = 0;       // directory bytes not yet walked
    int64_t dir_length = 0;       // the directory's information length
};

// Length masks. The wide mask keeps bit 30 of the extent type: harmless for
// DVD-Video, whose extents are all of type 0 (recorded and allocated).
enum : uint32_t {
    kUdfLengthMaskWide = 0x7FFFFFFF,
    kUdfLengthMaskNarrow = 0x3FFFFFFF,
};

// Looks `path` up ("/" or "\" separated, case ignored) from the root of the
// disc in `drive`; the entry positioned on the file, or null.
_UDF_ENTRY* udf_find_file(int32_t drive, uint16_t partition, bool wide, const char* path);
// The found file's first and last absolute block; false when its file entry
// cannot be read or has no usable allocation descriptor. An empty file gives
// last = first - 1.
bool udf_file_extent(int32_t drive, _UDF_ENTRY* entry, uint32_t* first, uint32_t* last);
void udf_free(_UDF_ENTRY* entry);
// Forgets the cached mounts (every drive).
void udf_forget_mounts();

// Internal steps, public for the tests.
_UDF_ENTRY* udf_mount(int32_t drive, uint16_t partition, bool wide);
_UDF_ENTRY* udf_open_dir(int32_t drive, const _UDF_ENTRY* entry);
// Steps to the next entry; false when there is none (current becomes null).
bool udf_next_dir_entry(int32_t drive, _UDF_ENTRY* entry);
_UDF_ENTRY* udf_lookup_path(int32_t drive, _UDF_ENTRY* root, const char* path);
// The first extent of a 2048-byte file entry block, partition-relative;
// false when there is none usable. `*empty` is set for a zero length.
bool udf_file_entry_extent(const uint8_t* file_entry, uint32_t block_size, uint32_t mask,
                           uint32_t* first, uint32_t* last, bool* empty);
// A d-string of `count` bytes to a NUL-ended 8-bit name (out: 256 bytes).
void udf_dstring(const uint8_t* bytes, uint32_t count, char* out);
