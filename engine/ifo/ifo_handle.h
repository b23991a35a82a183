// The IFO parser's working state while one title-set IFO file is parsed, and
// its internal steps (exposed for the tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ifo/title_list.h"

// One parse's two owned buffers: the title-set information management table
// (the file's first sector) and the whole VTS_PGCI table.
struct _IFO_HANDLE {
    std::vector<uint8_t> vtsi;   // 2048 bytes
    std::vector<uint8_t> pgci;   // the table, clamped to what the file holds
};

// A PGC inside the VTS_PGCI table and the bytes of the table from it on.
struct IfoPgc {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

enum : uint32_t {
    kIfoSectorSize = 2048,
    kIfoPgcHeaderSize = 0xEC,      // PGC fields up to the cell position offset
    kIfoCellPlaybackSize = 24,
    kIfoCellPositionSize = 4,
    kIfoMaxSubpictures = 32,
    // A VTS_PGCI table of the most PGCs a title set may hold, each with the
    // most cells, stays below 16 MB; a longer length is a corrupt file.
    kIfoMaxPgciLength = 16u << 20,
};

struct _FIO_FILE;

_IFO_HANDLE* ifo_open(const char* path);
void ifo_close(_IFO_HANDLE* handle);
bool ifo_check_id(const _IFO_HANDLE* handle);
// Seeks to `offset` and reads up to `count` bytes: bytes read, -1 when the
// seek fails, -2 on a read error.
int64_t ifo_read_at(_FIO_FILE* file, int64_t offset, int64_t count, uint8_t* buffer);
// Reads the table at `sector` into `out`; false when it cannot be read.
bool ifo_read_table(_FIO_FILE* file, uint32_t sector, std::vector<uint8_t>* out);
int32_t ifo_pgc_count(const _IFO_HANDLE* handle);
// Null data when the index is not below the PGC count, there is no table,
// or the PGC's header lies outside the table.
IfoPgc ifo_get_pgc(const _IFO_HANDLE* handle, int32_t index);
// The PGC's cell count, its time through the out arguments (BCD-decoded);
// 0 and zero times for a missing PGC.
int32_t ifo_pgc_time(const _IFO_HANDLE* handle, int32_t index, int32_t* hours,
                     int32_t* minutes, int32_t* seconds, int32_t* frames);
// The tables of a PGC; null when absent or outside the table.
const uint8_t* ifo_pgc_program_map(IfoPgc pgc);
const uint8_t* ifo_pgc_cell_playback(IfoPgc pgc);
const uint8_t* ifo_pgc_cell_position(IfoPgc pgc);
// Fills `cells` (cell_count of them, zeroed) of PGC `index`.
void ifo_read_cells(const _IFO_HANDLE* handle, int32_t index, _CELL_INFO* cells);
int32_t ifo_audio_stream_count(const _IFO_HANDLE* handle, int32_t index);
// Text of the k-th audio entry of PGC `index`, or null; static buffer.
const char* ifo_audio_info(const _IFO_HANDLE* handle, int32_t k, int32_t index,
                           int32_t* format, int32_t* stream);
int32_t ifo_subpic_stream_count(const _IFO_HANDLE* handle, int32_t index);
// Text of the k-th subpicture entry, or null; copies the palette into
// `title`. Static buffer.
const char* ifo_subpic_info(const _IFO_HANDLE* handle, int32_t k, int32_t index,
                            int32_t* stream, _TITLE_INFO* title);
// The display aspect (width / height) the title set's video attributes give
// its titles; 0 for a reserved code.
double ifo_display_aspect(const _IFO_HANDLE* handle);
const char* ifo_language_name(const uint8_t code[2]);
const char* ifo_audio_format_name(int32_t format);
// "0x%02X" of the stream id of (format, stream); static buffer.
const char* ifo_stream_id_text(int32_t format, int32_t stream);
// The stream id the text names: the sub-stream base or stream id plus the
// stream number.
int32_t ifo_stream_id(int32_t format, int32_t stream);
void ifo_build_title_list(const _IFO_HANDLE* handle, _TITLE_LIST* list);

// Big-endian fields of the IFO file.
inline uint16_t ifo_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t ifo_be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline int32_t ifo_bcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }
