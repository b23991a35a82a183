// Resynchronising at a sector: the body of the seek, of the open's start and
// of the read-error recovery.
#include <algorithm>

#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"
#include "engine/subpic/subpic.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_picture.h"

int32_t dvd_start_at_i_picture()
{
    ps_init_bits();
    do {
        if (!mpeg2_next_picture())
            return 0;
    } while (g_mpeg2.picture_coding_type != kPictureI);
    ps_note_i_picture(g_mpeg2.picture_count);
    // Audio before the first I picture has no picture to go with. The raw
    // AC-3 file is written whatever is decoded.
    ps_enable_audio(g_decode_mode != kDecodeVideoOnly || g_ps.session.ac3_handling == kPsAc3ToFile);
    mpeg2_decode_picture();
    if (g_fault >= kFaultFatal)
        return 0;
    // B pictures right after the I picture predict from a picture before
    // it, which was not decoded.
    do {
        if (!mpeg2_next_picture())
            return 0;
    } while (g_mpeg2.picture_coding_type == kPictureB);
    mpeg2_decode_picture();
    return g_fault < kFaultFatal ? 1 : 0;
}

int32_t dvd_resync(int32_t sector, int32_t show_message)
{
    if (!g_title.session.open)
        return 0;
    dvd_reset_decoding();
    ps_enable_audio(0);
    frame_queue_free();
    dvd_reset_queues();
    g_title.session.draining = 0;
    g_title.session.skip_pending = 0;
    subpic_init();
    resample_init();
    dvd_input_restart();
    const int32_t ok = dvd_read_seek(sector) >= 0 && dvd_start_at_i_picture();
    if (!ok && show_message)
        dvd_show_error_unless_stopped(kMsgSeekError);
    return ok ? 1 : 0;
}

namespace {

// The first step back when a seek finds no I picture before the data ends,
// or none at or before the time asked for.
constexpr int32_t kSeekBackSectors = 16;
// A group of pictures shows a second at most: a first picture further past
// the time asked for is on another clock than the title's map (a loose
// file's clock that restarts), and the seek stays where it landed.
constexpr double kLatestFirstPicture = 1.0;

// The lowest sector of the open title's cells of this angle: a seek goes
// back no further.
int32_t title_first_sector(int32_t sector)
{
    const _TITLE_INFO* t = dvd_read_open_title();
    if (!t || !t->cells)
        return sector;
    int64_t first = sector;
    for (int32_t i = 0; i < t->cell_count; ++i)
        if (!dvd_read_cell_masked(t->cells[i]))
            first = std::min<int64_t>(first, t->cells[i].first_sector);
    return int32_t(first);
}

// Whether the first picture of the resync just made comes after the one
// nearest to `seconds` (by half a picture), on the same clock.
bool starts_late(double seconds)
{
    const FrameQueue& fq = g_frame_queue;
    if (fq.count == 0 || fq.slots[0].stamp < 0 || g_source_frame_rate <= 0)
        return false;
    const double late = fq.slots[0].stamp - seconds;
    return late > 0.5 / g_source_frame_rate && late <= kLatestFirstPicture;
}

// Resynchronises at or before `sector`; with `seconds` (not below 0) at an
// I picture at or before the picture shown then, handing out nothing
// before that picture.
int32_t seek(int32_t sector, double seconds)
{
    if (!g_title.session.open)
        return 0;
    g_bulk_read = 0;
    const int32_t lowest = title_first_sector(sector);
    // A place in the title's last group of pictures has no I picture after
    // it, and a place inside a group has its own I picture before it: the
    // seek starts further back (each step twice the one before) until an I
    // picture lies between the place tried and the data's end, and at or
    // before the picture asked for.
    int32_t back = 0;
    int32_t late = -1;   // the place tried last, whose first picture came too late
    auto land_late = [&late] {
        dvd_read_gaps_clear();
        return dvd_resync(late, 0) != 0;
    };
    for (;;) {
        // What is missing is counted from here; the decoder's own resyncs
        // (the skip-ahead after a read error) keep the log.
        dvd_read_gaps_clear();
        const int32_t at = std::max(lowest, sector - back);
        const bool landed = dvd_resync(at, 0) != 0;
        // A block that could not be read is lost data: stepping back from it
        // would start at pictures from before the place asked for, or from
        // before the loss.
        const bool bad = dvd_read_bad_block_met() != 0;
        if (landed && !(bad && late >= 0)) {
            if (seconds < 0 || bad || at <= lowest || !starts_late(seconds)) {
                if (seconds >= 0 && !dvd_skip_to(seconds))
                    return 0;
                // A step back whose way to the picture asked for crossed
                // lost data would count the loss, which lies before the
                // range, as the range's, and hand out pictures made of what
                // was left: the range starts where the place tried before
                // landed, and the pictures before that, which needed the
                // lost data, are its loss.
                if (late < 0 || dvd_read_gap_count() == 0)
                    return 1;
                if (!land_late())
                    break;
                dvd_note_lost_head(seconds);
                return 1;
            }
            late = at;
        } else if (late >= 0) {
            // The step back met what the place tried before did not.
            if (land_late())
                return 1;
            break;
        } else if (g_fault != kFaultEndOfData || bad || at <= lowest || !g_title.session.open) {
            // Only data that simply ended sends the seek back.
            break;
        }
        back = back == 0 ? kSeekBackSectors : back * 2;
    }
    dvd_show_error_unless_stopped(kMsgSeekError);
    return 0;
}

}  // namespace

int32_t dvd_seek_sector(int32_t sector)
{
    return seek(sector, -1);
}

int32_t dvd_seek_time(int32_t sector, double seconds)
{
    return seek(sector, std::max(seconds, 0.0));
}
