// The loose-file scan: each file is read once in scan mode to build the
// pseudo title (one cell per file with its seconds, the audio and
// subpicture streams met, a fixed palette).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_picture.h"
#include "engine/video/mpeg2_setup.h"

namespace {

constexpr uint32_t kPackStartCode = 0x1BA;
constexpr int32_t kProgressEveryFrames = 50;
constexpr int32_t kNoAudioStream = 255;
constexpr int32_t kScanAudioEntries = 8;
constexpr int32_t kScanSubpicEntries = 32;

// What one file gave.
struct FileScan {
    int32_t frames = 0;
    double rate = 0;
    int64_t clock_ms = 0;        // the video time stamps' span, each clock base's added
    int64_t last_picture_ms = -1;  // the latest picture time stamp of the last clock base
    int64_t vob_video_end_ms = -1; // where the last navigation pack's VOB ends its video
};

// A clock that goes back by more than this started again (a second encode
// joined on); reordered pictures go back by a fraction of a second only.
constexpr int64_t kClockRestartMs = 1000;

// The span of the pictures' time stamps (the demultiplexer's last video
// time stamp when a picture starts), summed over clock restarts: the time
// the file covers however many pictures its damage took.
class ClockSpan {
public:
    explicit ClockSpan(int64_t before) : last_(before) {}
    void picture(int64_t stamp_ms)
    {
        if (stamp_ms == last_)
            return;
        last_ = stamp_ms;
        if (low_ < 0 || stamp_ms < high_ - kClockRestartMs) {
            close();
            low_ = high_ = stamp_ms;
            return;
        }
        low_ = std::min(low_, stamp_ms);
        high_ = std::max(high_, stamp_ms);
    }
    // The latest time stamp of the last clock base; -1 before a picture.
    int64_t latest() const { return high_; }
    // The total with the last picture's own time `picture_ms`.
    int64_t total(int64_t picture_ms)
    {
        close();
        return summed_ > 0 ? summed_ + picture_ms * bases_ : 0;
    }

private:
    void close()
    {
        if (low_ < 0)
            return;
        summed_ += high_ - low_;
        ++bases_;
        low_ = -1;
    }
    int64_t last_;
    int64_t low_ = -1, high_ = -1;
    int64_t summed_ = 0;
    int64_t bases_ = 0;
};

enum class ScanEnd { Done, Failed, Stopped, NoSequence };

// Restores the decode mode and closes the session on every way out; a
// failed scan leaves the list empty.
class ScanGuard {
public:
    ScanGuard() : mode_(g_decode_mode) {}
    ~ScanGuard()
    {
        dvd_read_close();
        ps_set_scan_title(nullptr);
        g_decode_mode = mode_;
        if (!kept_)
            dvd_free_titles();
    }
    void keep() { kept_ = true; }

private:
    int32_t mode_;
    bool kept_ = false;
};

void report_progress(int32_t file, int32_t count, const char* name, int32_t frames)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s %d/%d %s [%d]", GetEngineMessage(kMsgScanning), file,
                  count, name, frames);
    const int32_t sectors = dvd_read_file_sectors(0);
    // A file smaller than one sector has no share to show.
    const int percent = sectors > 0 ? int(int64_t(dvd_read_current_sector()) * 100 / sectors) : 0;
    ScanProgressStep(text, percent);
    PumpMessages();
}

// Reads one opened file to its end. A frame is a frame picture or a pair of
// field pictures; the pictures film detection looks at count too.
ScanEnd scan_one_file(int32_t index, int32_t count, const char* name, int32_t detect_film,
                      int32_t force_film, FileScan* out)
{
    bool sequence_seen = false;
    int32_t fields = 0;          // frame pictures count two
    int32_t film_left = 0;
    int32_t film = 0;
    ClockSpan span(ps_video_pts_ms());
    ps_set_program_stream(0);
    ps_init_bits();
    while (g_fault < kFaultFatal) {
        mpeg2_next_start_code();
        const uint32_t code = ps_get_bits32();
        if (g_fault >= kFaultFatal)
            break;
        if (code == kPictureStartCode) {
            if (fields % 2 == 0 && (fields / 2) % kProgressEveryFrames == 0) {
                report_progress(index + 1, count, name, fields / 2);
                if (g_abort_read)
                    return ScanEnd::Stopped;
            }
            mpeg2_picture_header();
            fields += g_mpeg2.picture_structure == kFramePicture ? 2 : 1;
            span.picture(ps_video_pts_ms());
            if (film_left > 0 && !film) {
                --film_left;
                film = g_mpeg2.repeat_first_field ? 1 : 0;
            }
        } else if (code == kSequenceHeaderCode && !sequence_seen) {
            mpeg2_sequence_header();
            sequence_seen = true;
            out->rate = dvd_sequence_frame_rate();
            if (dvd_is_ntsc_video_rate(out->rate) && detect_film) {
                film = force_film ? 1 : 0;
                film_left = kFilmDetectPictures;
            }
        } else if (code == kPackStartCode && !g_ps.session.program_stream) {
            // A program stream: from the start again with the demultiplexer
            // in front of the bit reader.
            ps_set_program_stream(1);
            if (dvd_read_seek(0) < 0)
                return ScanEnd::Failed;
            ps_init_bits();
        }
    }
    if (!sequence_seen || out->rate <= 0)
        return ScanEnd::NoSequence;
    if (film)
        out->rate = FrameRateTable[0].value();
    out->frames = (fields + 1) / 2;
    out->clock_ms = span.total(std::llround(1000.0 / out->rate));
    out->last_picture_ms = span.latest();
    out->vob_video_end_ms = ps_vob_video_end_ms();
    return ScanEnd::Done;
}

// Sectors the file's data reaches into: a last partial sector holds the end
// of the stream (often the last picture's final slices), so it belongs to
// the cell. The reading session counts whole sectors only.
int64_t sectors_with_tail(const char* name)
{
    const int64_t whole = dvd_read_file_sectors(0);
    _FIO_FILE* file = fio_open(name);
    if (!file)
        return whole;
    const bool tail = file->file_size % kFioSectorSize != 0;
    fio_close(file);
    return whole + (tail ? 1 : 0);
}

// A damaged file's time and extent by its own clock. The pictures found
// count only those the damage left; where the time stamps span more than
// two pictures beyond them, the span is the file's time, and sectors
// before its first pack (a zeroed or garbage head) hold the share of it
// the rest of the data holds per sector. What lies after the last pack's
// data is the file's end (recorders pad with zeros), not a loss: the
// cell ends there, a sector past the last one holding a start code, which
// a 2324-byte MPEG-1 pack may spill into. A DVD's VOB says in its
// navigation packs where its video ends: when its last pictures are not
// there, what follows the last pack is their data, lost (a zeroed tail),
// and stays in the cell with their time.
void file_by_clock(const FileScan& file, int64_t* cell_sectors, double* seconds)
{
    int32_t first_pack = 0, last_data = 0;
    if (!dvd_read_data_extent(&first_pack, &last_data) || last_data < first_pack)
        return;
    const int64_t data_end = std::clamp<int64_t>(int64_t(last_data) + 2, 1, *cell_sectors);
    const double picture = file.rate > 0 ? 1.0 / file.rate : 0;
    const double clocked = double(file.clock_ms) / 1000.0;
    if (clocked > *seconds + 2 * picture)
        *seconds = clocked;
    if (first_pack > 0 && data_end > first_pack)
        *seconds += *seconds * double(first_pack) / double(data_end - first_pack);
    const double tail_lost = file.vob_video_end_ms >= 0 && file.last_picture_ms >= 0
                                 ? double(file.vob_video_end_ms - file.last_picture_ms) / 1000.0 - picture
                                 : 0;
    // A navigation pack's word is bounded by what the tail can hold at
    // twice the rate of the data before it (a damaged pack may say anything).
    const double per_sector = data_end > first_pack ? *seconds / double(data_end - first_pack) : 0;
    const double tail_can_hold = 2 * per_sector * double(*cell_sectors - data_end);
    if (data_end < *cell_sectors && tail_lost > 2 * picture)
        *seconds += std::min(tail_lost, tail_can_hold);
    else
        *cell_sectors = data_end;
}

char* format_text(const char* format, int32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return ifo_copy_text(text);
}

void finish_title(_TITLE_INFO& title, double total_seconds)
{
    // The description shows whole seconds; the title keeps its exact length.
    const int64_t whole = int64_t(total_seconds);
    char text[64];
    std::snprintf(text, sizeof text, "[00] Duration  %02d:%02d:%02d", int(whole / 3600),
                  int(whole / 60 % 60), int(whole % 60));
    title.description = ifo_copy_text(text);
    title.duration = total_seconds;
    for (int32_t j = 0; j < kScanAudioEntries; ++j) {
        if (title.audio_text[j]) {
            // The scan's stream types are the IFO format codes plus one.
            title.audio_format[j] -= 1;
        } else {
            title.audio_text[j] = format_text("[%02d] Free channel", j);
            title.audio_format[j] = 0;
        }
        // Entries are indexed by stream number.
        title.audio_stream[j] = j;
    }
    title.audio_count = kScanAudioEntries;
    for (int32_t j = 0; j < kScanSubpicEntries; ++j) {
        if (!title.subpic_text[j])
            title.subpic_text[j] = format_text("[%02d] Free channel", j);
        title.subpic_stream[j] = j;
    }
    title.subpic_count = kScanSubpicEntries;
    for (int32_t p = 0; p < kTitlePaletteSize; ++p) {
        title.palette[p][0] = p == 0 ? 0 : 255;
        title.palette[p][1] = 128;
        title.palette[p][2] = 128;
    }
}

}  // namespace

int32_t dvd_scan_files(int32_t count, const char* const* names, int32_t use_aspi,
                       int32_t read_mode, int32_t detect_film, int32_t force_film)
{
    // An open title's decoder and session must not mix with the scan's.
    dvd_close_title();
    ScanGuard guard;
    dvd_free_titles();
    g_title.scan = {};
    if (count <= 0 || !names)
        return 0;
    auto* titles = static_cast<_TITLE_INFO*>(std::calloc(1, sizeof(_TITLE_INFO)));
    auto* cells = static_cast<_CELL_INFO*>(std::calloc(size_t(count), sizeof(_CELL_INFO)));
    if (!titles || !cells) {
        std::free(titles);
        std::free(cells);
        return 0;
    }
    g_title_list.count = 1;
    g_title_list.titles = titles;
    _TITLE_INFO& title = titles[0];
    title.cells = cells;
    title.cell_count = count;
    title.loose_files = 1;
    g_decode_mode = kDecodeScan;
    ps_set_scan_title(&title);

    int64_t sectors_before = 0;
    double total_seconds = 0;
    ScanProgressBegin(GetEngineMessage(kMsgScanningVobFile));
    for (int32_t i = 0; i < count; ++i) {
        g_fault = kFaultNone;
        g_decoder_stop = 0;
        ps_reset_streams();
        mpeg2_start_session();
        mpeg2_picture_reset();
        ps_set_selection(kNoAudioStream, 0, -1, 0);
        const char* name = names[i] ? names[i] : "";
        if (!dvd_read_open(1, &name, read_mode, use_aspi, 0, -1, 0, 0, 0)) {
            ScanProgressEnd();
            return 0;
        }
        // The gap log tells where the file's packs begin and end.
        dvd_read_gaps_clear();
        FileScan file;
        const ScanEnd end = scan_one_file(i, count, name, detect_film, force_film, &file);
        if (end != ScanEnd::Done) {
            g_title.scan.no_video = end == ScanEnd::NoSequence ? 1 : 0;
            ScanProgressEnd();
            return 0;
        }
        const int64_t file_sectors = dvd_read_file_sectors(0);
        int64_t cell_sectors = std::max<int64_t>(1, sectors_with_tail(name));
        double seconds = dvd_frames_to_seconds(file.frames, file.rate);
        file_by_clock(file, &cell_sectors, &seconds);
        _CELL_INFO& cell = cells[i];
        cell.first_sector = uint32_t(sectors_before);
        cell.last_sector = uint32_t(sectors_before + cell_sectors - 1);
        cell.vob_id = uint16_t(i + 1);
        cell.cell_id = uint8_t(i + 1);
        cell.angle = 1;
        cell.program = i;
        cell.seconds = seconds;
        sectors_before += file_sectors;
        total_seconds += seconds;
        dvd_read_close();
    }
    finish_title(title, total_seconds);
    ScanProgressEnd();
    g_fault = kFaultNone;
    guard.keep();
    return 1;
}

int32_t dvd_scan_found_no_video() { return g_title.scan.no_video; }
