// Program chains of the VTS_PGCI table: times, program map and cells.
#include "engine/ifo/ifo_handle.h"

int32_t ifo_pgc_count(const _IFO_HANDLE* handle)
{
    if (handle->pgci.size() < 8)
        return 0;
    // Each PGC has an 8-byte search pointer after the 8-byte table header;
    // a count the table cannot hold is cut to what it holds.
    const int32_t declared = ifo_be16(handle->pgci.data());
    const int32_t fits = int32_t((handle->pgci.size() - 8) / 8);
    return declared < fits ? declared : fits;
}

IfoPgc ifo_get_pgc(const _IFO_HANDLE* handle, int32_t index)
{
    IfoPgc pgc;
    if (index < 0 || index >= ifo_pgc_count(handle))
        return pgc;
    const uint32_t offset = ifo_be32(handle->pgci.data() + 8 + 8 * size_t(index) + 4);
    if (uint64_t(offset) + kIfoPgcHeaderSize > handle->pgci.size())
        return pgc;
    pgc.data = handle->pgci.data() + offset;
    pgc.size = handle->pgci.size() - offset;
    return pgc;
}

int32_t ifo_pgc_time(const _IFO_HANDLE* handle, int32_t index, int32_t* hours,
                     int32_t* minutes, int32_t* seconds, int32_t* frames)
{
    *hours = *minutes = *seconds = *frames = 0;
    IfoPgc pgc = ifo_get_pgc(handle, index);
    if (!pgc.data)
        return 0;
    *hours = ifo_bcd(pgc.data[4]);
    *minutes = ifo_bcd(pgc.data[5]);
    *seconds = ifo_bcd(pgc.data[6]);
    *frames = ifo_bcd(pgc.data[7] & 0x3F);
    return pgc.data[3];
}

namespace {

// A table at the 16-bit offset stored at `field` of the PGC, `size` bytes
// long; null when the offset is 0 or the table does not fit.
const uint8_t* pgc_table(IfoPgc pgc, size_t field, size_t size)
{
    if (!pgc.data)
        return nullptr;
    const size_t offset = ifo_be16(pgc.data + field);
    if (offset == 0 || offset + size > pgc.size)
        return nullptr;
    return pgc.data + offset;
}

}  // namespace

const uint8_t* ifo_pgc_program_map(IfoPgc pgc)
{
    return pgc.data ? pgc_table(pgc, 0xE6, pgc.data[2]) : nullptr;
}

const uint8_t* ifo_pgc_cell_playback(IfoPgc pgc)
{
    return pgc.data ? pgc_table(pgc, 0xE8, size_t(pgc.data[3]) * kIfoCellPlaybackSize) : nullptr;
}

const uint8_t* ifo_pgc_cell_position(IfoPgc pgc)
{
    return pgc.data ? pgc_table(pgc, 0xEA, size_t(pgc.data[3]) * kIfoCellPositionSize) : nullptr;
}

namespace {

double cell_seconds(const uint8_t* time)
{
    const double rate = (time[3] >> 6) == 1 ? 25.0 : 30.0;
    return ifo_bcd(time[0]) * 3600.0 + ifo_bcd(time[1]) * 60.0 + ifo_bcd(time[2]) +
           ifo_bcd(time[3] & 0x3F) / rate;
}

void assign_angles(const uint8_t* playback, int32_t cell_count, _CELL_INFO* cells)
{
    int32_t counter = 0;
    int32_t block_start = 0;
    for (int32_t c = 0; c < cell_count; ++c) {
        switch (playback[size_t(c) * kIfoCellPlaybackSize] >> 6) {
        case 0:
            cells[c].angle = 0x11;
            break;
        case 1:
            counter = 1;
            block_start = c;
            cells[c].angle = 0xF1;
            break;
        case 2:
            ++counter;
            cells[c].angle = uint8_t(0xF0 | (counter & 15));
            break;
        case 3:
            ++counter;
            cells[c].angle = uint8_t(0xF0 | (counter & 15));
            // The block's last cell tells how many angles it has.
            for (int32_t k = block_start; k <= c; ++k)
                if ((cells[k].angle >> 4) == 0xF)
                    cells[k].angle = uint8_t((counter & 15) << 4 | (cells[k].angle & 15));
            break;
        }
    }
}

void assign_programs(const uint8_t* map, int32_t programs, int32_t cell_count, _CELL_INFO* cells)
{
    // entry(p), p from 1, is program p's entry cell number from 1. Entries
    // outside 1..cell_count name no cell and are skipped.
    auto entry = [map](int32_t p) { return int32_t(map[p - 1]); };
    for (int32_t p = 1; p <= programs; ++p) {
        const int32_t start = entry(p);
        if (start < 1 || start > cell_count)
            continue;
        int32_t end = cell_count;
        if (p < programs && entry(p + 1) - 1 < end)
            end = entry(p + 1) - 1;
        for (int32_t c = start - 1; c < end; ++c)
            cells[c].program = p - 1;
    }
}

}  // namespace

void ifo_read_cells(const _IFO_HANDLE* handle, int32_t index, _CELL_INFO* cells)
{
    IfoPgc pgc = ifo_get_pgc(handle, index);
    const uint8_t* playback = ifo_pgc_cell_playback(pgc);
    const uint8_t* position = ifo_pgc_cell_position(pgc);
    if (!playback || !position)
        return;
    const int32_t cell_count = pgc.data[3];
    for (int32_t c = 0; c < cell_count; ++c) {
        const uint8_t* play = playback + size_t(c) * kIfoCellPlaybackSize;
        const uint8_t* where = position + size_t(c) * kIfoCellPositionSize;
        cells[c].first_sector = ifo_be32(play + 8);
        cells[c].last_sector = ifo_be32(play + 20);
        cells[c].vob_id = ifo_be16(where);
        cells[c].cell_id = where[3];
        cells[c].seconds = cell_seconds(play + 4);
    }
    assign_angles(playback, cell_count, cells);
    if (const uint8_t* map = ifo_pgc_program_map(pgc))
        assign_programs(map, pgc.data[2], cell_count, cells);
}
