// The reading session: opening, closing, handing out chunks, seeking and
// the position queries.
#include "engine/io/reading_session.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "engine/io/reading_session_state.h"
#include "engine/scsi/aspi.h"

// Holds the opened inputs (files) and the reading position (position). Open and close reset both;
// a successful seek resets the position's buffer and status fields.
ReadSession g_read_session;

namespace {

constexpr int64_t kMegabyte = 1048576;
// Larger buffers than this are refused as not allocatable.
constexpr int32_t kMaxBufferMb = 2047;

// The stripper's output reaches the session through this sink. Bytes pass straight to
// fio_write_output, and each kept sector increments position.kept_sectors, which a seek sets back
// to 0.
class SessionSink final : public FioOutputSink {
public:
    int32_t write_output(const uint8_t* bytes, int32_t length) override
    {
        return fio_write_output(bytes, length);
    }
    void count_kept_sector() override { ++g_read_session.position.kept_sectors; }
};

// Installed by dvd_read_open with fio_set_output_sink and removed again by dvd_read_close.
SessionSink g_session_sink;

// Cells of other angles get ids that no navigation pack carries.
void mask_angles(std::vector<_CELL_INFO>& cells, int32_t angle)
{
    for (_CELL_INFO& c : cells) {
        // The high nibble is read as a count and the low nibble as a number. With angle 2, a cell
        // byte 0x31 is masked (3 >= 2 and 1 != 2), while 0x32 is kept and 0x00 is never masked.
        const int32_t count = c.angle >> 4;
        const int32_t number = c.angle & 15;
        if (count >= angle && number != angle) {
            // Zero ids make dvd_read_cell_masked true for this cell. Zero seconds keep the cell
            // out of the duration sum.
            c.vob_id = 0;
            c.cell_id = 0;
            c.seconds = 0.0;
        }
    }
}

}  // namespace

_TITLE_INFO* dvd_read_open_title()
{
    ReadSessionFiles& files = g_read_session.files;
    // Null when the session was opened without a title, or after a close.
    return files.has_title ? &files.title_view : nullptr;
}

bool dvd_read_cell_masked(const _CELL_INFO& cell)
{
    return cell.vob_id == 0 && cell.cell_id == 0;
}

void dvd_read_show_cannot_read(const char* name)
{
    // A read broken off by a stop failed for the stop, not for the source.
    if (g_abort_read)
        return;
    // The message is followed by the name in quotes on a new line; a null name gives empty quotes.
    std::string text = GetEngineMessage(kMsgCannotRead);
    text += "\n \"";
    text += name ? name : "";
    text += "\"";
    ShowErrorOnce(text.c_str());
}

int32_t dvd_read_open(int32_t count, const char* const* names, int32_t mode,
                      int32_t use_aspi, int32_t angle, int32_t title,
                      int32_t buffer_mb, int32_t /*tmp_mode*/, int32_t /*strip_flag*/)
{
    // Closing first releases the previous session's stripper, output sink and ASPI before its
    // state is wiped.
    dvd_read_close();
    ReadSessionFiles& files = g_read_session.files;
    files = ReadSessionFiles{};
    g_read_session.position = ReadSessionPosition{};
    // Mode and title are stored before the checks, so they remain set after a failed open;
    // files.open stays 0, so fill and seek refuse to work.
    files.mode = mode;
    files.title = title;
    // Each open starts in the interactive style.
    g_bulk_read = 0;
    if (count <= 0 || !names)
        return 0;
    if (title >= 0 && (title >= g_title_list.count || !g_title_list.titles))
        return 0;

    g_use_aspi = 0;
    // If ASPI cannot be loaded, reading continues with g_use_aspi at 0. aspi_loaded marks that
    // close must unload it.
    if (use_aspi) {
        if (aspi_load()) {
            files.aspi_loaded = 1;
            g_use_aspi = 1;
        }
    }

    // A buffer size of 0 becomes 1 MB. Negative sizes and sizes above 2047 MB are refused with the
    // out-of-memory message.
    const int32_t mb = buffer_mb == 0 ? 1 : buffer_mb;
    if (mb < 0 || mb > kMaxBufferMb) {
        ShowErrorOnce(GetEngineMessage(kMsgNoMemoryForReading));
        dvd_read_close();
        return 0;
    }
    files.buffer_size = int64_t(mb) * kMegabyte;
    try {
        // The buffer is allocated one sector larger than buffer_size.
        files.output.reset(new uint8_t[size_t(files.buffer_size) + kFioSectorSize]);
    } catch (const std::bad_alloc&) {
        ShowErrorOnce(GetEngineMessage(kMsgNoMemoryForReading));
        dvd_read_close();
        return 0;
    }
    // A stop asked for (`g_abort_read`) is left as it is: opening is part of
    // the job that was stopped, and a job's starter clears the flag before
    // the job begins. Cleared here, a stop that came while a scan or an
    // earlier open waited on the source would be lost, and the reopened
    // source read again.

    for (int32_t i = 0; i < count; ++i) {
        // A null name becomes empty, which fails the open, shows the cannot-read message and
        // closes the session.
        const std::string name = names[i] ? names[i] : "";
        _FIO_FILE* file = name.empty() ? nullptr : fio_open(name.c_str());
        if (!file) {
            dvd_read_show_cannot_read(name.c_str());
            dvd_read_close();
            return 0;
        }
        // Each file is opened only to measure its size in whole sectors, capped at INT32_MAX, and
        // is closed again.
        files.file_sizes.push_back(int32_t(std::min<int64_t>(file->file_size / kFioSectorSize, INT32_MAX)));
        fio_close(file);
        files.names.push_back(name);
    }
    if (count == 1) {
        files.name_text = files.names[0];
    } else {
        // For the names "a" and "b" this builds ":a\0b\0\0".
        files.name_text.assign(1, ':');
        for (const auto& name : files.names)
            files.name_text.append(name).push_back('\0');
        files.name_text.push_back('\0');
    }

    if (title >= 0) {
        _TITLE_INFO& caller = g_title_list.titles[title];
        // The cells are copied so that masking never changes g_title_list. The duration is summed
        // after masking, so masked cells add nothing to it.
        if (caller.cells && caller.cell_count > 0)
            files.cells.assign(caller.cells, caller.cells + caller.cell_count);
        if (angle > 0)
            mask_angles(files.cells, angle);
        double duration = 0.0;
        for (const _CELL_INFO& c : files.cells)
            duration += c.seconds;
        caller.duration = duration;
        files.title_view = caller;
        // title_view is the caller's title with its cell pointer redirected to the session's own
        // vector. That pointer stays valid while files.cells is left unchanged.
        files.title_view.cells = files.cells.empty() ? nullptr : files.cells.data();
        files.title_view.cell_count = int32_t(files.cells.size());
        files.has_title = 1;
    }
    _TITLE_INFO* t = dvd_read_open_title();
    // open is set before the sink is installed, so a later close knows to remove the sink.
    files.open = 1;
    fio_set_output_sink(&g_session_sink);
    int32_t start = 0;
    if (t && t->cell_count > 0 && t->cells)
        start = int32_t(t->cells[0].first_sector);
    // An input that cannot be positioned reads as empty.
    if (dvd_read_seek(start) < 0)
        g_read_session.position.ended = 1;
    return 1;
}

int32_t dvd_read_close()
{
    strip_close(&g_strip);
    ReadSessionFiles& files = g_read_session.files;
    if (files.open)
        fio_set_output_sink(nullptr);
    if (files.aspi_loaded)
        aspi_unload();
    g_use_aspi = 0;
    files = ReadSessionFiles{};
    g_read_session.position = ReadSessionPosition{};
    return 1;
}

int32_t dvd_read_fill(uint8_t* buffer, int32_t length)
{
    ReadSessionFiles& files = g_read_session.files;
    ReadSessionPosition& p = g_read_session.position;
    if (!files.open || !buffer || length <= 0)
        return 0;
    int32_t copied = 0;
    // Buffered output between read_pos and out_count is copied first. When it runs out, the loop
    // stops on an end or a pending bad block, or else refills. A refill that yields nothing with
    // no bad block pending marks the end.
    while (copied < length) {
        const uint32_t available = p.out_count - p.read_pos;
        if (available > 0) {
            const uint32_t take = std::min(available, uint32_t(length - copied));
            std::memcpy(buffer + copied, files.output.get() + p.read_pos, take);
            p.read_pos += take;
            copied += int32_t(take);
            continue;
        }
        if (p.ended || p.bad_pending)
            break;
        dvd_read_refill();
        if (p.out_count == 0 && !p.bad_pending)
            p.ended = 1;
    }
    if (copied == 0)
        return p.bad_pending ? -1 : 0;
    // The last chunk of the data is handed out whole, padded with zeros.
    std::memset(buffer + copied, 0, size_t(length - copied));
    // The position advances by the whole requested length in sectors, including the padding.
    p.current_sector += length / kFioSectorSize;
    return length;
}

int32_t dvd_read_seek(int32_t sector)
{
    if (!g_read_session.files.open)
        return -1;
    ReadSessionPosition& p = g_read_session.position;
    // The order is: restart the stripper, find the cell (with a title only), then seek the file.
    // The position fields are reset only after all three steps succeed.
    if (!dvd_read_restart_strip())
        return -1;
    _TITLE_INFO* t = dvd_read_open_title();
    int32_t cell = 0;
    if (t) {
        cell = dvd_read_find_cell(sector);
        if (cell < 0)
            return -1;
    }
    const int32_t result = dvd_read_seek_file(sector);
    if (result < 0)
        return -1;
    // Dropping out_count and read_pos discards output buffered at the old position. The status
    // flags are cleared, so they describe only reading since this seek.
    p.out_count = 0;
    p.read_pos = 0;
    p.current_sector = sector;
    p.current_cell = cell;
    p.cell_entered = 0;
    p.kept_sectors = 0;
    p.bad_sector = 0;
    p.bad_pending = 0;
    p.data_missing = 0;
    p.bad_block_met = 0;
    p.ended = 0;
    return result;
}

void dvd_set_bulk_read(int32_t flag)
{
    // dvd_read_open sets this back to 0.
    g_bulk_read = flag;
}

int32_t dvd_read_current_sector()
{
    return g_read_session.position.current_sector;
}

int32_t dvd_read_bad_sector()
{
    return g_read_session.position.bad_sector;
}

int32_t dvd_read_data_missing()
{
    return g_read_session.position.data_missing;
}

int32_t dvd_read_bad_block_met()
{
    return g_read_session.position.bad_block_met;
}

int32_t dvd_read_current_file()
{
    ReadSessionPosition& p = g_read_session.position;
    // Refreshed from the stripper's reader when its file has a list: a list_next of 3 gives file
    // 2, and the result is never below 0. Otherwise the stored value is returned.
    if (g_strip.reader && g_strip.reader->file && g_strip.reader->file->list_count >= 0)
        p.current_file = std::max(0, g_strip.reader->file->list_next - 1);
    return p.current_file;
}

int32_t dvd_read_file_sectors(int32_t index)
{
    const auto& sizes = g_read_session.files.file_sizes;
    // Gives 0 for any index outside the list.
    if (index < 0 || index >= int32_t(sizes.size()))
        return 0;
    return sizes[size_t(index)];
}

int32_t dvd_read_files_before()
{
    // Returns -1 when no session is open. Otherwise it sums the sizes of the files before the
    // current one: with sizes 1000, 500 and 700 and current file 2, the result is 1500.
    if (!g_read_session.files.open)
        return -1;
    const int32_t current = dvd_read_current_file();
    int32_t sectors = 0;
    for (int32_t i = 0; i < current; ++i)
        sectors += dvd_read_file_sectors(i);
    return sectors;
}

int32_t dvd_read_find_cell(int32_t sector)
{
    const _TITLE_INFO* t = dvd_read_open_title();
    // Negative sectors are rejected before the unsigned comparisons.
    if (!t || !t->cells || sector < 0)
        return -1;
    for (int32_t i = 0; i < t->cell_count; ++i) {
        const _CELL_INFO& c = t->cells[i];
        if (!dvd_read_cell_masked(c) && uint32_t(sector) >= c.first_sector && uint32_t(sector) <= c.last_sector)
            return i;
    }
    // Between or before cells: the next cell that begins after the sector.
    for (int32_t i = 0; i < t->cell_count; ++i) {
        const _CELL_INFO& c = t->cells[i];
        if (!dvd_read_cell_masked(c) && c.first_sector >= uint32_t(sector))
            return i;
    }
    return -1;
}

int32_t dvd_read_title_index()
{
    // The stored title is hidden while no session is open.
    return g_read_session.files.open ? g_read_session.files.title : -1;
}

const char* dvd_read_name_text()
{
    // Empty after a close.
    return g_read_session.files.name_text.c_str();
}
