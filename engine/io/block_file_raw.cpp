// Files read as raw sectors: the path is mapped to a drive and looked up in
// the disc's UDF; reads are READ(10) commands of whole blocks.
#include <string>

#include "engine/io/block_file_raw.h"
#include "engine/scsi/aspi.h"
#include "engine/udf/udf.h"

int32_t fio_open_udf(const char* name, _FIO_FILE* file)
{
    int32_t drive = 0;
    std::string inner;
    if (!name || !aspi_find_drive(name, &drive, &inner))
        return 0;
    _UDF_ENTRY* entry = udf_find_file(drive, 0, true, inner.c_str());
    if (!entry)
        return 0;
    uint32_t first = 0;
    uint32_t last = 0;
    bool found = udf_file_extent(drive, entry, &first, &last);
    uint32_t block_size = entry->block_size;
    udf_free(entry);
    if (!found)
        return 0;
    auto extent = std::make_unique<_FIO_EXTENT>();
    extent->drive = drive;
    extent->first_block = first;
    extent->last_block = last;
    extent->block_size = block_size;
    extent->current_block = first;
    // An empty file has last = first - 1: the block count wraps to 0.
    uint32_t blocks = last - first + 1;
    file->file_size = int64_t(blocks) * block_size;
    file->extent = std::move(extent);
    return 1;
}

int32_t fio_raw_read(_FIO_FILE* file, void* buffer, int32_t n)
{
    _FIO_EXTENT& extent = *file->extent;
    if (n < 0 || uint32_t(n) < extent.block_size)
        return -2;
    uint32_t end = extent.last_block + 1;   // wraps to first for an empty file
    if (extent.current_block >= end || extent.current_block < extent.first_block)
        return 0;
    uint32_t blocks = uint32_t(n) / extent.block_size;
    if (blocks > end - extent.current_block)
        blocks = end - extent.current_block;
    uint32_t good = 0;
    if (aspi_read_sectors(extent.drive, extent.current_block, blocks, extent.block_size,
                          static_cast<uint8_t*>(buffer), false, &good) != kAspiCompleted) {
        // The blocks before a failing one are handed out; the next read
        // starts at the failing block and meets the error itself.
        if (good == 0 || good >= blocks)
            return -2;
        blocks = good;
    }
    extent.current_block += blocks;
    return int32_t(blocks * extent.block_size);
}

int64_t fio_raw_seek(_FIO_FILE* file, int64_t offset, int whence)
{
    _FIO_EXTENT& extent = *file->extent;
    int64_t blocks = offset / int64_t(extent.block_size);
    int64_t target = 0;
    switch (whence) {
    case 0: target = int64_t(extent.first_block) + blocks; break;
    case 1: target = int64_t(extent.current_block) + blocks; break;
    case 2: target = int64_t(extent.last_block) + 1 + blocks; break;
    default: return -1;
    }
    // A position before the file or beyond its end + 1 is refused: the block
    // number must stay meaningful for the next read.
    if (target < int64_t(extent.first_block) || target > int64_t(extent.last_block) + 1)
        return -1;
    extent.current_block = uint32_t(target);
    return (target - int64_t(extent.first_block)) * int64_t(extent.block_size);
}
