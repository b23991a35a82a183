// Mounting a disc's UDF: anchor, volume descriptor sequence, file set
// descriptor and root directory (ECMA-167 parts 3 and 4).
#include <cstring>

#include "engine/scsi/aspi.h"
#include "engine/udf/udf_state.h"

// Holds the mount cache that udf_find_file fills and udf_forget_mounts clears.
UdfState g_udf;

bool udf_read_block(int32_t drive, uint32_t block, uint8_t* out)
{
    // Reads one sector of the UDF block size; only a completed request counts.
    return aspi_read_sectors(drive, block, 1, kUdfBlockSize, out, false) == kAspiCompleted;
}

bool udf_read_file_entry(int32_t drive, uint32_t block, uint8_t* out)
{
    // A block counts as a file entry by its tag identifier alone.
    return udf_read_block(drive, block, out) && udf_le16(out) == kUdfTagFileEntry;
}

bool udf_file_entry_extent(const uint8_t* file_entry, uint32_t block_size, uint32_t mask,
                           uint32_t* first, uint32_t* last, bool* empty)
{
    // The extended attributes (length at bytes 168-171) sit between the 176-byte fixed part and
    // the allocation descriptors.
    const uint64_t extended_attributes = udf_le32(file_entry + 168);
    const uint32_t descriptors_length = udf_le32(file_entry + 172);
    uint32_t descriptor_size = 0;
    uint32_t block_offset = 0;
    // Bits 0-2 of the ICB tag flags select the descriptor form; block_offset is where its block
    // number lies.
    switch (udf_le16(file_entry + 34) & 7) {
    case 0: descriptor_size = 8; block_offset = 4; break;    // short_ad
    case 1: descriptor_size = 16; block_offset = 4; break;   // long_ad
    case 2: descriptor_size = 20; block_offset = 12; break;  // ext_ad
    default: return false;                                   // embedded or unknown
    }
    // The first descriptor must be recorded in full and lie inside the block.
    const uint64_t start = 176 + extended_attributes;
    // start is 64-bit so a huge extended attribute length cannot wrap; block_size 0 is refused
    // before the division below.
    if (descriptors_length < descriptor_size || start + descriptor_size > kUdfBlockSize ||
        block_size == 0)
        return false;
    // The narrow mask drops both extent-type bits: 0x40000800 gives 0x800.
    const uint32_t length = udf_le32(file_entry + start) & mask;
    // Length 4097 at block 100 with block size 2048 gives last 100 + 4096 / 2048 = 102.
    const uint32_t block = udf_le32(file_entry + start + block_offset);
    *first = block;
    *empty = length == 0;
    // An empty extent is an empty file: no block at all, last = first - 1.
    *last = length == 0 ? block - 1 : block + (length - 1) / block_size;
    return true;
}

bool udf_make_dir_entry(const uint8_t* file_entry, uint32_t partition_start, uint32_t mask,
                        _UDF_ENTRY* entry)
{
    // Byte 27 is the ICB file type; 4 is a directory, which the root and each opened subdirectory
    // must be.
    if (udf_le16(file_entry) != kUdfTagFileEntry || file_entry[27] != 4)
        return false;
    uint32_t first = 0;
    uint32_t last = 0;
    bool empty = false;
    if (!udf_file_entry_extent(file_entry, kUdfBlockSize, mask, &first, &last, &empty))
        return false;
    entry->length_mask = mask;
    entry->partition_start = partition_start;
    entry->first_block = first;
    entry->last_block = last;
    entry->block_size = kUdfBlockSize;
    // The low 32 bits of the information length at byte 56; an empty extent forces 0 so the walk
    // ends at once.
    entry->dir_length = empty ? 0 : udf_le32(file_entry + 56);
    entry->bytes_left = entry->dir_length;
    // Clearing buffer and current makes the first udf_next_dir_entry read the directory.
    entry->buffer.clear();
    entry->current = nullptr;
    entry->is_dir = 1;
    entry->is_parent = 0;
    return true;
}

namespace {

// Collects across the main and reserve sequences what the partition and logical volume descriptors
// give.
struct VolumeFound {
    bool partition = false;
    bool volume = false;
    uint32_t partition_start = 0;
    uint32_t file_set_block = 0;
    char volume_name[256] = {};
};

// Scans one volume descriptor sequence until its end, a terminating
// descriptor, an unreadable block, or both descriptors found.
void scan_sequence(int32_t drive, uint32_t location, uint32_t length, uint16_t partition,
                   VolumeFound* found)
{
    if (length == 0)
        return;
    // Length rounds up to whole blocks, so a block size plus one byte gives 2; kUdfMaxVdsBlocks
    // caps the scan.
    uint32_t blocks = (length - 1) / kUdfBlockSize + 1;
    if (blocks > kUdfMaxVdsBlocks)
        blocks = kUdfMaxVdsBlocks;
    uint8_t block[kUdfBlockSize];
    // The first matching descriptor of each kind is kept; later ones are skipped.
    for (uint32_t i = 0; i < blocks && !(found->partition && found->volume); ++i) {
        if (!udf_read_block(drive, location + i, block))
            return;
        uint16_t tag = udf_le16(block);
        if (tag == kUdfTagTerminating)
            return;
        // Bytes 22-23 are the partition number, 188-191 its starting block.
        if (tag == kUdfTagPartition && !found->partition && udf_le16(block + 22) == partition) {
            found->partition = true;
            found->partition_start = udf_le32(block + 188);
        } else if (tag == kUdfTagLogicalVolume && !found->volume &&
                   udf_le32(block + 212) == kUdfBlockSize && udf_le16(block + 256) == partition) {
            // The volume must use the UDF block size (bytes 212-215), and bytes 256-257, next to
            // the file set block at 252-255, must equal the requested partition.
            found->volume = true;
            found->file_set_block = udf_le32(block + 252);
            // The 128-byte volume identifier becomes the root's name.
            udf_dstring(block + 84, 128, found->volume_name);
        }
    }
}

bool read_anchor(int32_t drive, uint32_t last_block, uint8_t* anchor)
{
    // Block 256 is tried first, then the last block.
    if (udf_read_block(drive, 256, anchor) && udf_le16(anchor) == kUdfTagAnchor)
        return true;
    return udf_read_block(drive, last_block, anchor) && udf_le16(anchor) == kUdfTagAnchor;
}

}  // namespace

_UDF_ENTRY* udf_mount(int32_t drive, uint16_t partition, bool wide)
{
    uint32_t block_length = 0;
    uint32_t last_block = 0;
    // A disc whose block length is not the UDF block size, or whose last block lies below
    // kUdfMinCapacityBlock, is not mounted.
    if (!aspi_read_capacity(drive, &block_length, &last_block) || block_length != kUdfBlockSize ||
        last_block < kUdfMinCapacityBlock)
        return nullptr;
    uint8_t block[kUdfBlockSize];
    if (!read_anchor(drive, last_block, block))
        return nullptr;
    // The anchor gives each sequence as length, then location.
    const uint32_t main_length = udf_le32(block + 16);
    const uint32_t main_location = udf_le32(block + 20);
    const uint32_t reserve_length = udf_le32(block + 24);
    const uint32_t reserve_location = udf_le32(block + 28);

    VolumeFound found;
    // found carries over, so the reserve sequence only fills in what the main one left unfound.
    scan_sequence(drive, main_location, main_length, partition, &found);
    if (!(found.partition && found.volume))
        scan_sequence(drive, reserve_location, reserve_length, partition, &found);
    if (!(found.partition && found.volume))
        return nullptr;

    // The file set descriptor lies at a partition-relative block; bytes 404-407 give the root's
    // file entry and 408-409 its partition, which must match.
    if (!udf_read_block(drive, found.partition_start + found.file_set_block, block) ||
        udf_le16(block) != kUdfTagFileSet || udf_le16(block + 408) != partition)
        return nullptr;
    const uint32_t root_block = udf_le32(block + 404);
    if (!udf_read_file_entry(drive, found.partition_start + root_block, block))
        return nullptr;
    auto* root = new _UDF_ENTRY;
    // The chosen mask passes to every directory opened from this root.
    if (!udf_make_dir_entry(block, found.partition_start,
                            wide ? kUdfLengthMaskWide : kUdfLengthMaskNarrow, root)) {
        delete root;
        return nullptr;
    }
    std::memcpy(root->name, found.volume_name, sizeof root->name);
    return root;
}

// Entries handed out earlier are separate copies and stay usable.
void udf_forget_mounts() { g_udf.mounts.clear(); }

// Frees the entry with its directory buffer.
void udf_free(_UDF_ENTRY* entry) { delete entry; }
