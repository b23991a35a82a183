// Block file layer: sequential input over one file or a list of files read
// as one byte stream, each file read through the file system or as raw
// 2048-byte sectors of a UDF file on an optical drive; and on top of it the
// 2048-byte block reader that the pack stripper walks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : int32_t {
    kFioBufferSize = 32768,   // one refill
    kFioSectorSize = 2048,    // DVD-Video sector and MPEG-2 pack
};

// Raw-disc position of one file.
struct _FIO_EXTENT {
    int32_t drive;            // drive handle (engine/scsi)
    uint32_t first_block;     // absolute blocks on the disc
    uint32_t last_block;
    uint32_t block_size;      // bytes per block
    uint32_t current_block;   // next block to read
};

// One open input.
struct _FIO_FILE {
    std::string name;                    // the name given to fio_open
    uint8_t buffer[kFioBufferSize];      // read buffer
    uint32_t buffer_pos = kFioBufferSize;// bytes of the buffer already handed out
    uint32_t buffer_len = kFioBufferSize;// valid bytes; a used-up full buffer right after opening, so the first request refills
    int64_t file_size = 0;               // bytes of the current file
    std::unique_ptr<_FIO_EXTENT> extent; // raw-disc extent; null for a file-system file
    int32_t fd = -1;                     // file-system handle; -1 when none
    int32_t list_count = -1;             // files of a list; -1 for a single file
    int32_t list_next = 0;               // 1-based number of the open list file (0 before the first)
    std::vector<std::string> list_names; // names of a list
    int32_t sector = 0;                  // position in 2048-byte sectors within the current file
    uint8_t at_end = 0;                  // the current file is used up (the next refill moves on)
};

// Where the block reader's kept packs go: the reading session's output
// buffer. The reading session installs itself; the block reader never knows
// the session, which keeps reader -> stripper -> block reader free of a
// cycle.
class FioOutputSink {
public:
    virtual ~FioOutputSink() = default;
    // Appends one kept pack; returns the bytes taken (length, or 0 when
    // the output refuses them).
    virtual int32_t write_output(const uint8_t* bytes, int32_t length) = 0;
    // A kept pack was placed in the output: one sector of the current cell.
    virtual void count_kept_sector() = 0;
};

// Installs the sink of kept packs (null: none, a kept pack then cannot be
// written and the reader's status becomes 2); returns the previous one.
FioOutputSink* fio_set_output_sink(FioOutputSink* sink);

// Block reader status values.
enum : uint8_t {
    kFioBlockReading = 0,
    kFioBlockEnd = 1,
    kFioBlockWriteFailed = 2,
    kFioBlockReadError = 3,
};

// The block reader of the pack stripper.
struct _FIO_BLOCK {
    _FIO_FILE* file = nullptr;       // the input, owned
    uint8_t* data = nullptr;         // the current pack, inside the file's buffer
    uint32_t pos = 0;                // read position within the pack
    uint32_t step = kFioSectorSize;  // block size
    uint32_t size = 0;               // bytes in the current pack (2048 but at the end of input)
    int32_t count = 0;               // number of the current pack from 0
    uint8_t has_system_header = 0;   // the stripper met a system header in this pack
    uint8_t direct = 1;              // packs are handed out in place
    uint8_t keep = 0;                // the stripper marked this pack for the output
    uint8_t status = kFioBlockReading;
};

// The engine's use-ASPI setting: with it on, files on an optical drive are
// read as raw sectors (engine/scsi, engine/udf). Off at start.
extern int32_t g_use_aspi;

// Opens `name`: one file, or with a leading ":" a list of names each ended
// by a NUL and the list by an empty name. Null when a single file does not
// open (message 13 for a name the system cannot open) or a list is empty.
_FIO_FILE* fio_open(const char* name);
void fio_close(_FIO_FILE* file);
// Bytes read; 0 at the end of a raw-disc file; -2 on a read error.
int32_t fio_read(_FIO_FILE* file, void* buffer, int32_t n);
// whence 0/1/2 as SEEK_SET/CUR/END; the new offset or -1.
int64_t fio_seek(_FIO_FILE* file, int64_t offset, int whence);
// Hands out up to n bytes of the read buffer in *data (valid until the next
// refill), their number in *count; returns 0, or the refill's result
// (-1 end of input, -2 read error).
int32_t fio_get_data(uint8_t** data, int32_t n, int32_t* count, _FIO_FILE* file);
// Refills the read buffer, moving on through a list: 0, -1 at the end of
// input, -2 on a read error.
int32_t fio_next_buffer(_FIO_FILE* file);
// Opens one file of a source into `file` (raw road first when g_use_aspi
// is on); 1 or 0.
int32_t fio_open_file(const char* name, _FIO_FILE* file);
// The raw-disc road alone; 1 or 0.
int32_t fio_open_udf(const char* name, _FIO_FILE* file);

// Block reader. fio_block_open gives the reader with its first pack read,
// or null for a null or empty name or an input that does not open.
_FIO_BLOCK* fio_block_open(const char* name);
void fio_block_close(_FIO_BLOCK* reader);
// Moves to the next pack (writing a kept one first); returns the status.
int32_t fio_block_next(_FIO_BLOCK* reader);
// Writes a kept pack to the sink and clears keep; 1, or 0 when it failed.
int32_t fio_block_flush(_FIO_BLOCK* reader);
// The next n (up to 4) bytes big-endian, continuing in the next pack; with
// n above 4 skips n bytes and returns 0.
uint32_t fio_block_read_be(int32_t n, _FIO_BLOCK* reader);
// Bytes relative to pos (negative reaches back); outside the pack the
// peeks give 0 and the put gives false.
bool fio_block_put_byte(int32_t offset, uint8_t value, _FIO_BLOCK* reader);
uint8_t fio_block_peek_byte(int32_t offset, _FIO_BLOCK* reader);
uint32_t fio_block_peek_be(int32_t offset, int32_t n, _FIO_BLOCK* reader);
