// The loose-file scan: each file is read once in scan mode to build the
// pseudo title (one cell per file with its seconds, the audio and
// subpicture streams met, a fixed palette).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_scan_extent.h"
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

// A clock that jumps by more than this, back or forward, started again (a
// second encode joined on); reordered pictures move by a fraction of a
// second only.
constexpr int64_t kClockRestartMs = 1000;
// A reference picture is stamped ahead of the B-pictures shown before it:
// the first picture found past a step of the clock may be a reference
// stamped up to three pictures (two B-pictures and itself, at 24 a second)
// beyond the step.
constexpr int64_t kReorderMs = 125;

// A lost stretch of the file (zeroed, garbled or unreadable sectors)
// between pictures stamped `from_ms` and `to_ms`: a gap of the reader's log
// that begins about where the earlier picture was sent and ends about
// where the later one was. A clock that jumps with no such gap started
// again.
bool data_lost_between(int64_t from_ms, int64_t to_ms)
{
    ReadGap gap;
    for (int32_t i = 0; dvd_read_gap(i, &gap); ++i) {
        const int64_t before = gap.clock_before < 0 ? -1 : gap.clock_before / 90;
        const int64_t after = gap.clock_after < 0 ? -1 : gap.clock_after / 90;
        if (before < 0 && after < 0)
            continue;
        const bool begins_there = before < 0 || (before >= from_ms - kBufferDelayMs - kClockRestartMs &&
                                                 before <= from_ms + kClockRestartMs);
        const bool ends_there = after < 0 || (after >= to_ms - kBufferDelayMs - kClockRestartMs &&
                                              after <= to_ms + kClockRestartMs);
        if (begins_there && ends_there)
            return true;
    }
    return false;
}

// The span of the pictures' time stamps (the demultiplexer's last video
// time stamp when a picture starts), summed over clock restarts: the time
// the file covers however many pictures its damage took. A jump forward
// over lost data is the lost pictures' time; one over whole data is a new
// clock, as one back is.
class ClockSpan {
public:
    explicit ClockSpan(int64_t before) : last_(before) {}
    // A picture of `fields` fields (a frame picture two) whose data came
    // after the time stamp `stamp_ms` (a packet holding several pictures
    // stamps the first alone).
    void picture(int64_t stamp_ms, int32_t fields)
    {
        fields_ += fields;
        if (stamp_ms == last_)
            return;
        last_ = stamp_ms;
        const bool first = low_ < 0;
        const bool back = !first && stamp_ms < high_ - kClockRestartMs;
        const bool forward =
            !first && stamp_ms > high_ + kClockRestartMs + kReorderMs && !data_lost_between(high_, stamp_ms);
        if (first || back || forward) {
            close();
            low_ = high_ = stamp_ms;
            fields_ = fields;
            return;
        }
        low_ = std::min(low_, stamp_ms);
        high_ = std::max(high_, stamp_ms);
    }
    // The earliest time stamp of the first clock base; -1 before a picture.
    int64_t earliest() const { return bases_ > 0 ? first_low_ : low_; }
    // The latest time stamp of the last clock base; -1 before a picture.
    int64_t latest() const { return high_; }
    // The earliest time stamp of the last clock base, and the fields of the
    // pictures found since it began.
    int64_t last_base_earliest() const { return low_ >= 0 ? low_ : last_low_; }
    int64_t last_base_fields() const { return fields_; }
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
        if (bases_ == 0)
            first_low_ = low_;
        last_low_ = low_;
        summed_ += high_ - low_;
        ++bases_;
        low_ = -1;
    }
    int64_t last_;
    int64_t low_ = -1, high_ = -1;
    int64_t first_low_ = -1, last_low_ = -1;
    int64_t fields_ = 0;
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
                      int32_t force_film, LooseFileFacts* out)
{
    bool sequence_seen = false;
    int32_t fields = 0;          // frame pictures count two
    int32_t film_left = 0;
    int32_t film = 0;
    ClockSpan span(ps_video_pts_ms());
    // MPEG-1 packets' stamps: each picture's own, carried on to the
    // pictures its packet holds after it.
    int64_t carried_ms = ps_video_pts_ms();
    // The first GOP header's time code, then the stamp of the first
    // picture of that GOP with one of its own, less its place in display
    // order (a multiplexer may stamp the reference pictures' packets
    // alone, or the others').
    enum { NoGop, GopRead, GopPlaced } gop = NoGop;
    uint32_t time_code = 0;
    double gop_stamp = -1;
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
            // The packet its start code begins in, read before the header.
            const double own = ps_picture_stamp();
            if (own >= 0)
                carried_ms = int64_t(own * 1000);
            if (gop == GopRead && own >= 0 && dvd_sequence_frame_rate() > 0) {
                gop = GopPlaced;
                const uint32_t temporal_reference = ps_show_bits(10);
                gop_stamp = own - temporal_reference / dvd_sequence_frame_rate();
            }
            mpeg2_picture_header();
            const int32_t picture_fields = g_mpeg2.picture_structure == kFramePicture ? 2 : 1;
            fields += picture_fields;
            span.picture(g_ps.streams.has_video_pts ? ps_video_pts_ms() : carried_ms, picture_fields);
            if (film_left > 0 && !film) {
                --film_left;
                film = g_mpeg2.repeat_first_field ? 1 : 0;
            }
        } else if (code == kGroupStartCode && gop != GopPlaced && sequence_seen) {
            time_code = ps_show_bits(25);
            gop = GopRead;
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
            gop = NoGop;
        }
    }
    if (!sequence_seen || out->rate <= 0)
        return ScanEnd::NoSequence;
    if (gop_stamp >= 0) {
        out->first_gop_code_ms = mpeg_time_code_ms(time_code, out->rate);
        out->first_gop_stamp_ms = std::llround(gop_stamp * 1000);
    }
    if (film)
        out->rate = FrameRateTable[0].value();
    out->frames = (fields + 1) / 2;
    out->clock_ms = span.total(std::llround(1000.0 / out->rate));
    out->first_picture_ms = span.earliest();
    out->last_picture_ms = span.latest();
    out->last_base_first_ms = span.last_base_earliest();
    out->last_base_frames = double(span.last_base_fields()) / 2;
    // Sound packs past the last picture found (its last sectors surviving
    // a lost stretch) say how far the file's clock went on.
    if (g_ps.streams.has_audio_pts && span.last_base_earliest() >= 0 &&
        ps_audio_pts_ms() >= span.last_base_earliest())
        out->last_stamp_ms = ps_audio_pts_ms();
    // So does the last pack's clock reference: the data it heads enters
    // the decoder no later than it is shown.
    const int64_t clock_ms = g_ps.streams.scr / 90;
    if (g_ps.streams.has_scr && span.last_base_earliest() >= 0 && clock_ms >= span.last_base_earliest())
        out->last_clock_ms = clock_ms;
    out->first_vob = ps_first_vob_times();
    out->last_vob = ps_last_vob_times();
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

// Where the file's packs begin and its data ends, and how many sectors the
// reader passed over from about where the last picture found was sent on.
void note_file_extent(const char* name, LooseFileFacts* file)
{
    file->sectors = std::max<int64_t>(1, sectors_with_tail(name));
    int32_t first_pack = 0, last_data = 0;
    if (dvd_read_data_extent(&first_pack, &last_data)) {
        file->first_pack = first_pack;
        file->last_data = last_data;
    }
    if (file->last_picture_ms < 0)
        return;
    const int64_t sent_from = (file->last_picture_ms - kBufferDelayMs) * 90;
    ReadGap gap;
    for (int32_t i = 0; dvd_read_gap(i, &gap); ++i) {
        if (gap.clock_before < 0 || gap.clock_before < sent_from)
            continue;
        const int64_t end = gap.end_sector < 0 ? file->sectors : gap.end_sector;
        file->gap_sectors_after_last_picture += std::max<int64_t>(0, end - gap.first_sector);
    }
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
            title.audio_carried |= 1u << j;
        } else {
            title.audio_text[j] = format_text("[%02d] Free channel", j);
            title.audio_format[j] = 0;
        }
        // Entries are indexed by stream number.
        title.audio_stream[j] = j;
    }
    title.audio_count = kScanAudioEntries;
    for (int32_t j = 0; j < kScanSubpicEntries; ++j) {
        if (title.subpic_text[j])
            title.subpic_carried |= 1u << j;
        else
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

    std::vector<LooseFileFacts> files(static_cast<size_t>(count));
    std::vector<int64_t> file_sectors(static_cast<size_t>(count));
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
        LooseFileFacts& file = files[size_t(i)];
        const ScanEnd end = scan_one_file(i, count, name, detect_film, force_film, &file);
        if (end != ScanEnd::Done) {
            g_title.scan.no_video = end == ScanEnd::NoSequence ? 1 : 0;
            ScanProgressEnd();
            return 0;
        }
        note_file_extent(name, &file);
        // The cells count sectors over the whole file list.
        file_sectors[size_t(i)] = dvd_read_file_sectors(0);
        dvd_read_close();
    }
    int64_t sectors_before = 0;
    double total_seconds = 0;
    for (int32_t i = 0; i < count; ++i) {
        const LooseFileFacts* next = i + 1 < count ? &files[size_t(i) + 1] : nullptr;
        const LooseFileExtent extent = loose_file_extent(files[size_t(i)], next);
        _CELL_INFO& cell = cells[i];
        cell.first_sector = uint32_t(sectors_before);
        cell.last_sector = uint32_t(sectors_before + extent.cell_sectors - 1);
        cell.vob_id = uint16_t(i + 1);
        cell.cell_id = uint8_t(i + 1);
        cell.angle = 1;
        cell.program = i;
        cell.seconds = extent.seconds;
        g_title.scan.heads.push_back({cell.first_sector, extent.head_sectors, extent.head_seconds});
        sectors_before += file_sectors[size_t(i)];
        total_seconds += extent.seconds;
    }
    finish_title(title, total_seconds);
    ScanProgressEnd();
    g_fault = kFaultNone;
    guard.keep();
    return 1;
}

int32_t dvd_scan_found_no_video() { return g_title.scan.no_video; }

bool dvd_scan_cell_head(uint32_t first_sector, int64_t* sectors, double* seconds)
{
    for (const ScanOutcome::Head& head : g_title.scan.heads) {
        if (head.first_sector == first_sector && head.sectors > 0) {
            *sectors = head.sectors;
            *seconds = head.seconds;
            return true;
        }
    }
    return false;
}
