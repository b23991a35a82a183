// The raw-disc road of the block file layer (internal).
#pragma once

#include "engine/io/block_file.h"

// Reads whole blocks from the current block; exactly the bytes read, 0 past
// the last block, -2 on a failed read or a request below one block.
int32_t fio_raw_read(_FIO_FILE* file, void* buffer, int32_t n);
// The new offset from the extent's first block, or -1.
int64_t fio_raw_seek(_FIO_FILE* file, int64_t offset, int whence);
