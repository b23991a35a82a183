// Resynchronising at a sector: the body of the seek, of the open's start and
// of the read-error recovery.
#include <algorithm>

#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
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

void dvd_show_error_unless_stopped(int message)
{
    if (!g_abort_read)
        ShowErrorOnce(GetEngineMessage(message));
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

// The first step back when a seek finds no I picture before the data ends.
constexpr int32_t kSeekBackSectors = 16;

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

}  // namespace

int32_t dvd_seek_sector(int32_t sector)
{
    if (!g_title.session.open)
        return 0;
    g_bulk_read = 0;
    const int32_t lowest = title_first_sector(sector);
    // A place in the title's last group of pictures has no I picture after
    // it: the seek starts at the last one before it, found by stepping
    // back (each step twice the one before) until an I picture lies
    // between the place tried and the data's end.
    int32_t back = 0;
    for (;;) {
        // What is missing is counted from here; the decoder's own resyncs
        // (the skip-ahead after a read error) keep the log.
        dvd_read_gaps_clear();
        const int32_t at = std::max(lowest, sector - back);
        if (dvd_resync(at, 0))
            return 1;
        // Only data that simply ended sends the seek back: a block that
        // could not be read is lost data, and stepping back from it would
        // hand out pictures from before the place asked for.
        if (g_fault != kFaultEndOfData || dvd_read_bad_block_met() || at <= lowest || !g_title.session.open)
            break;
        back = back == 0 ? kSeekBackSectors : back * 2;
    }
    dvd_show_error_unless_stopped(kMsgSeekError);
    return 0;
}
