// Refilling the reading session's output buffer: the title's cells in
// order through the pack stripper (or copied raw), input positioning, and
// the output writer of kept packs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/callouts.h"
#include "engine/demux/demux_dsp.h"
#include "engine/demux/ps_pts.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"

namespace {

// Reads of this many sectors or more show progress, every kProgressStep.
constexpr int32_t kProgressMinSectors = 10240;
constexpr int32_t kProgressStep = 1024;
constexpr int32_t kSectorsPerMegabyte = 512;

// The most the output may hold in the current reading style.
int64_t output_limit()
{
    return g_bulk_read ? g_read_session.files.buffer_size : kReadInteractiveLimit;
}

bool room_for_a_pack(int64_t limit)
{
    return int64_t(g_read_session.position.out_count) + kFioSectorSize <= limit;
}

// A bad block at the input position: remembered quietly in bulk mode (the
// data before it is handed out first), a box otherwise; reading ends.
void bad_block()
{
    ReadSessionPosition& p = g_read_session.position;
    p.bad_sector = dvd_read_input_sector();
    p.bad_block_met = 1;
    read_gaps_note_unreadable(p.bad_sector);
    if (g_bulk_read)
        p.bad_pending = 1;
    else
        ShowErrorOnce(GetEngineMessage(kMsgInvalidBlock));
    p.ended = 1;
}

// The title's cells reach past the end of its files (a VOB part missing or
// cut short): what the files hold is handed out, then reading fails in
// either style at the first sector that is not there, so the title ends as
// an error rather than as the end of its data.
void data_missing(int32_t sector)
{
    ReadSessionPosition& p = g_read_session.position;
    p.bad_sector = sector;
    p.bad_pending = 1;
    p.data_missing = 1;
    read_gaps_note_unreadable(sector);
    p.ended = 1;
}

int64_t files_sectors()
{
    int64_t total = 0;
    for (const int32_t size : g_read_session.files.file_sizes)
        total += size;
    return total;
}

// The input ended at `at`, inside `cell`: the cell reaches past the files.
// A loose file's cell may end in its last partial sector, which the whole
// sectors do not count; one that reaches further is a file cut short, whose
// navigation packs said how far it went.
bool cell_cut_short(const _TITLE_INFO& title, const _CELL_INFO& cell, int32_t at)
{
    if (at > int32_t(cell.last_sector))
        return false;
    return !title.loose_files || int64_t(cell.last_sector) > files_sectors();
}

// What a copied block tells the gap log. Where every pack has begun a
// block (DVD packs), a block with no start code prefix holds no pack:
// zeros, or garbage. Packs need not line up with the blocks (MPEG-1 packs
// of 2324 bytes): once a pack header is met inside a block, a block
// without a start code may be a packet's payload and a zero block its
// padding; only two zero blocks in a row, more than one such pack holds,
// are data missing.
void note_raw_block(const uint8_t* data, uint32_t size)
{
    const int32_t sector = dvd_read_input_sector();
    ReadSessionPosition& p = g_read_session.position;
    const uint8_t* end = data + size;
    const bool zeros = std::all_of(data, end, [](uint8_t byte) { return byte == 0; });
    const int32_t zeros_from = p.raw_zeros_from;
    p.raw_zeros_from = zeros ? (zeros_from >= 0 ? zeros_from : sector) : -1;
    if (size >= 10 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xBA) {
        read_gaps_note_pack(sector, pack_clock_reference(data + 4));
        return;
    }
    bool any_code = false;
    for (const uint8_t* at = size >= 3 ? data + 2 : end; (at = g_demux_dsp.find_start_code(at, end)) != end; ++at) {
        any_code = true;
        if (at + 1 < end && at[1] == 0xBA)
            p.raw_packs_aligned = 0;
    }
    if (any_code)
        read_gaps_note_data(sector);
    else if (p.raw_packs_aligned)
        read_gaps_note_skipped(sector, 1);
    else if (!zeros)
        read_gaps_note_data(sector);
    else if (zeros_from >= 0)
        read_gaps_note_skipped(zeros_from, sector - zeros_from + 1);
}

// Read mode 4: the reader's current pack copied as it is.
int32_t copy_raw_pack()
{
    _FIO_BLOCK* reader = g_strip.reader;
    if (!reader)
        return kStripNotOpen;
    if (reader->status == kFioBlockReadError)
        return kStripLost;
    if (reader->status != kFioBlockReading || reader->size == 0)
        return kStripEnd;
    note_raw_block(reader->data, reader->size);
    ReadSessionPosition& p = g_read_session.position;
    g_memcpy_hook(g_read_session.files.output.get() + p.out_count, reader->data, reader->size);
    p.out_count += reader->size;
    ++p.kept_sectors;
    reader->pos = reader->size;
    fio_block_next(reader);
    return kStripOk;
}

// One step of the input: a stripper step, or a raw pack. Without a title
// and for loose files nothing is filtered (every pack would be kept), so
// the packs are copied as they are: MPEG-1 packs of 2324 bytes (VideoCD)
// do not line up with the 2048-byte blocks, and a block holding only the
// tail of a packet would otherwise never be marked for the output.
int32_t input_step(const _TITLE_INFO* title)
{
    if (g_read_session.files.mode == kReadModeRaw || !title || title->loose_files)
        return copy_raw_pack();
    return strip_process_pack(&g_strip, g_strip_streams, g_strip_subs, title->cell_count,
                              title->cells, 1);
}

void report_progress(int32_t placed, int32_t n)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s - %d MB", GetEngineMessage(kMsgScanning),
                  placed / kSectorsPerMegabyte);
    ScanProgressStep(text, int(int64_t(placed) * 100 / n));
    PumpMessages();
}

}  // namespace

int32_t dvd_read_input_sector()
{
    const ReadSessionPosition& p = g_read_session.position;
    const int32_t count = g_strip.reader ? g_strip.reader->count : g_strip.closed_at_pack;
    return p.base_sector + (count - p.base_count);
}

int32_t fio_write_output(const uint8_t* bytes, int32_t length)
{
    ReadSessionPosition& p = g_read_session.position;
    if (length < 0 || int64_t(p.out_count) + length > output_limit())
        return 0;
    std::memcpy(g_read_session.files.output.get() + p.out_count, bytes, size_t(length));
    p.out_count += uint32_t(length);
    return length;
}

int32_t dvd_read_restart_strip()
{
    strip_close(&g_strip);
    strip_reset_state();
    return strip_init(&g_strip, g_strip_streams, g_strip_subs) == kStripOk ? 1 : 0;
}

int32_t dvd_read_seek_file(int32_t sector)
{
    ReadSessionFiles& files = g_read_session.files;
    ReadSessionPosition& p = g_read_session.position;
    _FIO_BLOCK* reader = g_strip.reader;
    if (!reader || !reader->file || sector < 0)
        return -1;
    int64_t before = 0;
    int32_t index = -1;
    for (size_t i = 0; i < files.file_sizes.size(); ++i) {
        if (sector < before + files.file_sizes[i]) {
            index = int32_t(i);
            break;
        }
        before += files.file_sizes[i];
    }
    if (index < 0)
        return -1;
    _FIO_FILE* file = reader->file;
    if (file->list_count >= 0 && file->list_next - 1 != index) {
        if (!fio_open_file(files.names[size_t(index)].c_str(), file)) {
            dvd_read_show_cannot_read(files.names[size_t(index)].c_str());
            return -1;
        }
        file->list_next = index + 1;
    }
    if (fio_seek(file, (sector - before) * kFioSectorSize, 0) < 0)
        return -1;
    // The reader takes its current pack afresh at the new position.
    uint8_t* data = nullptr;
    int32_t got = 0;
    const int32_t result = fio_get_data(&data, kFioSectorSize, &got, file);
    reader->data = data;
    reader->size = result == 0 ? uint32_t(got) : 0;
    reader->pos = 0;
    reader->keep = 0;
    reader->has_system_header = 0;
    reader->status = result == -2 ? kFioBlockReadError
                     : (result != 0 || got == 0) ? kFioBlockEnd : kFioBlockReading;
    p.base_sector = sector;
    p.base_count = reader->count;
    p.current_file = index;
    p.bad_sector = 0;
    return 0;
}

int32_t dvd_read_sectors(int32_t n)
{
    ReadSessionPosition& p = g_read_session.position;
    const _TITLE_INFO* title = dvd_read_open_title();
    if (!title || !title->cells)
        return 0;
    const int64_t limit = output_limit();
    const uint32_t start_count = p.out_count;
    const bool show_progress = n >= kProgressMinSectors;
    int32_t next_report = kProgressStep;
    auto placed = [&] { return int32_t((p.out_count - start_count) / kFioSectorSize); };
    while (placed() < n && room_for_a_pack(limit)) {
        if (p.current_cell >= title->cell_count)
            break;
        const _CELL_INFO& cell = title->cells[p.current_cell];
        // Cells of other angles are passed by; a cell ends when the input
        // has passed its last sector.
        if (dvd_read_cell_masked(cell) || (p.cell_entered && dvd_read_input_sector() > int32_t(cell.last_sector))) {
            ++p.current_cell;
            p.cell_entered = 0;
            continue;
        }
        if (!p.cell_entered) {
            const int32_t at = dvd_read_input_sector();
            if (at != int32_t(cell.first_sector) &&
                (at < int32_t(cell.first_sector) || at > int32_t(cell.last_sector))) {
                if (dvd_read_seek_file(int32_t(cell.first_sector)) < 0) {
                    if (!title->loose_files && int64_t(cell.first_sector) >= files_sectors())
                        data_missing(int32_t(files_sectors()));
                    else
                        p.ended = 1;
                    break;
                }
            }
            p.cell_entered = 1;
            continue;
        }
        const int32_t result = input_step(title);
        if (result == kStripLost) {
            bad_block();
            break;
        }
        if (result == kStripEnd) {
            const int32_t at = dvd_read_input_sector();
            if (cell_cut_short(*title, cell, at)) {
                data_missing(at);
                break;
            }
            // The input ended with this cell: the next cell may lie earlier
            // in the files.
            ++p.current_cell;
            p.cell_entered = 0;
            continue;
        }
        if (result != kStripOk) {
            p.ended = 1;
            break;
        }
        if (show_progress && placed() >= next_report) {
            next_report += kProgressStep;
            report_progress(placed(), n);
            if (g_abort_read) {
                ScanProgressEnd();
                p.out_count = start_count;
                p.ended = 1;
                return 0;
            }
        }
    }
    if (show_progress)
        ScanProgressEnd();
    return placed();
}

int32_t dvd_read_refill()
{
    ReadSessionPosition& p = g_read_session.position;
    p.out_count = 0;
    p.read_pos = 0;
    const _TITLE_INFO* title = dvd_read_open_title();
    if (!title) {
        // No title: gather what the whole input gives, bounded so that a
        // pack always fits.
        while (room_for_a_pack(kReadNoTitleGather)) {
            const int32_t result = input_step(nullptr);
            if (result != kStripOk) {
                p.ended = 1;
                break;
            }
        }
        return int32_t(p.out_count / kFioSectorSize);
    }
    p.current_sector = dvd_read_input_sector();
    const int32_t n = g_bulk_read
        ? int32_t(g_read_session.files.buffer_size / kFioSectorSize)
        : kReadInteractiveSectors;
    return dvd_read_sectors(n);
}
