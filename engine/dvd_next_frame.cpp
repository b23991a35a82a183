// Handing out one picture per call at the target frame rate with the PCM
// that belongs to it, from the time a seek asked for; recovering from read
// errors by skipping ahead, and the error boxes of reading and seeking.
#include <algorithm>
#include <cmath>

#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/demux.h"
#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "engine/io/reading_session.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_picture.h"

namespace {

constexpr int32_t kPumpEveryFrames = 5;
// Read-error recovery: try i x 512 sectors further, i = 1 .. 20, so the
// tries lie 512, 1536, 3072 ... 107520 sectors beyond the bad block.
constexpr int32_t kSkipTries = 20;
constexpr int32_t kSkipStepSectors = 512;
// Picture times and output times meet exactly every few frames (4 film
// pictures last as long as 5 NTSC frames); in doubles such a tie may land
// either side, so times this close count as equal.
constexpr double kTimeTie = 1e-9;
// The pictures' stamps are read in whole milliseconds.
constexpr double kStampRounding = 1e-3;

// Closes the title; with a message the title ended by an error.
int32_t end_with(int message)
{
    if (message >= 0) {
        dvd_show_error_unless_stopped(message);
        g_title.session.error_end = 1;
    }
    dvd_close_title_keeping_gaps();
    return 0;
}

// The data has ended: the picture the decoder holds back as the reference
// for a successor and the resampler's last input are handed on, and the
// queued pictures are then handed out before the title closes.
void begin_drain()
{
    g_fault = kFaultNone;
    g_title.session.draining = 1;
    mpeg2_flush_reference();
    if (g_decode_mode != kDecodeVideoOnly)
        resample_flush();
}

// Skips ahead of a bad block within the title; 1 when decoding goes on.
int32_t skip_ahead()
{
    int64_t sector = dvd_read_bad_sector();
    for (int32_t i = 1; i <= kSkipTries; ++i) {
        sector += int64_t(i) * kSkipStepSectors;
        if (sector > g_title.session.last_sector)
            break;
        if (dvd_resync(int32_t(sector), 0))
            return 1;
    }
    return 0;
}

// A read error. What was decoded before the bad block is handed out first
// in every case. When the first try of the skip-ahead lies within the
// title (and the files go on), the skip-ahead follows once that is done;
// otherwise nothing past the bad block can be reached, and the title ends
// there as an error.
void recover_from_read_error()
{
    const bool can_land = !dvd_read_data_missing() &&
        int64_t(dvd_read_bad_sector()) + kSkipStepSectors <= g_title.session.last_sector;
    if (!can_land) {
        dvd_show_error_unless_stopped(kMsgReadError);
        g_title.session.error_end = 1;
    }
    begin_drain();
    g_title.session.skip_pending = can_land ? 1 : 0;
}

// Runs decode steps while more is needed (at least `minimum`). 1 when the
// queue can serve the next frame or is being handed out, 0 when the title
// was closed.
int32_t decode_while_needed(int32_t minimum)
{
    int32_t ok = 1;
    int32_t steps = 0;
    while (!g_title.session.draining && (steps < minimum || dvd_need_more())) {
        ok = dvd_decode_step();
        ++steps;
        if (!ok)
            break;
    }
    if (ok)
        return 1;
    if (g_fault == kFaultReadError) {
        recover_from_read_error();
        return 1;
    }
    if (g_fault == kFaultEndOfData) {
        // Interactive reading ends the data at a bad block after its box.
        if (dvd_read_bad_block_met())
            g_title.session.error_end = 1;
        begin_drain();
        return 1;
    }
    return end_with(kMsgReadError);
}

bool queue_empty()
{
    return g_frame_queue.count == 0;
}

// Chooses the picture of output frame n; 0 when none is left. The times
// count from the first picture a seek kept.
int32_t choose_picture(_FRAME_INFO* frame)
{
    FrameQueue& fq = g_frame_queue;
    const FrameRate target = FrameRateTable[g_title.settings.target_rate];
    const double t = double(fq.delivered + 1) * target.den / target.num;
    if (dvd_fps_equals(target.value())) {
        if (queue_empty())
            return 0;
        dvd_pop_frame(frame);
        return 1;
    }
    if (target.value() > g_source_frame_rate) {
        // Faster target: the current picture is given again until the
        // head's time is reached.
        if (fq.current.y && (queue_empty() || fq.slots[0].time - fq.time_origin >= t - kTimeTie)) {
            if (queue_empty() && g_title.session.draining)
                return 0;
            *frame = fq.current;
            return 1;
        }
        if (queue_empty())
            return 0;
        dvd_pop_frame(frame);
        return 1;
    }
    // Slower target: pictures whose successor is due already are dropped,
    // as many as it takes for a fast source to keep pace.
    const double picture_time = 1.0 / g_source_frame_rate;
    while (!queue_empty() && t + kTimeTie >= fq.slots[0].time - fq.time_origin + picture_time) {
        dvd_pop_frame(nullptr);
        if (!decode_while_needed(1))
            return -1;
    }
    if (queue_empty())
        return 0;
    dvd_pop_frame(frame);
    return 1;
}

}  // namespace

void dvd_show_error_unless_stopped(int message)
{
    if (!g_abort_read)
        ShowErrorOnce(GetEngineMessage(message));
}

int32_t dvd_skip_to(double seconds)
{
    FrameQueue& fq = g_frame_queue;
    if (fq.count == 0 || g_source_frame_rate <= 0)
        return 1;
    // The picture nearest to `seconds` is the first (the earlier on a tie,
    // the stamps being whole milliseconds): the cells' times and the
    // pictures' stamps round each their own way.
    const double picture = 1.0 / g_source_frame_rate;
    const double from = seconds - picture / 2 - kStampRounding;
    auto early = [&] { return fq.count > 0 && fq.slots[0].stamp >= 0 && fq.slots[0].stamp < from; };
    if (!early())
        return 1;
    // Never more pictures than lie between the first and `seconds`: a clock
    // that steps back on the way is no reason to drop what follows.
    int64_t left = std::llround(std::ceil((from - fq.slots[0].stamp) / picture)) + 1;
    double unmatched = 0;
    while (left-- > 0 && early()) {
        dvd_drop_head(&unmatched);
        if (fq.count == 0 && !g_title.session.draining && !decode_while_needed(1))
            return 0;
    }
    if (fq.count > 0)
        fq.time_origin = fq.slots[0].time;
    return 1;
}

int32_t dvd_pcm_rate()
{
    const int32_t mode = g_audio_out_mode;
    return (mode == 1 || mode == 2 || mode == 4) ? 44100 : 48000;
}

int32_t dvd_audio_samples_due()
{
    const int64_t rate = dvd_pcm_rate();
    const int32_t index = g_title.settings.target_rate;
    if (index == kFrameRateDefault)
        return int32_t(rate / 25);
    const FrameRate r = FrameRateTable[index];
    // The running total rounds to the nearest with halves going down,
    // ceil(x - 1/2) of x = (n + 1) x rate / target, in integers.
    const int64_t n1 = int64_t(g_frame_queue.delivered) + 1;
    const int64_t numerator = 2 * n1 * rate * r.den - r.num;
    const int64_t denominator = 2 * int64_t(r.num);
    const int64_t total = (numerator + denominator - 1) / denominator;
    return int32_t(std::max<int64_t>(0, total - g_pcm_queue.handed_out));
}

int32_t dvd_need_more()
{
    // A picture whose subtitle is not read yet does not count as on hand.
    const bool no_picture = g_frame_queue.count == 0 || dvd_subtitle_waiting();
    const bool pcm_short = g_pcm_queue.count < 2 * dvd_audio_samples_due();
    switch (g_decode_mode) {
    case kDecodeAudioVideo:
        if (g_audio_out_mode == kAudioOutAc3File)
            return no_picture;
        return no_picture || pcm_short;
    case kDecodeAudioOnly:
        return pcm_short;
    default:
        return no_picture;
    }
}

int32_t dvd_decode_step()
{
    if (!mpeg2_next_picture())
        return 0;
    if (g_mpeg2.picture_coding_type == kPictureI)
        ps_note_i_picture(g_mpeg2.picture_count);
    mpeg2_decode_picture();
    if (g_frame_queue.delivered % kPumpEveryFrames == 0)
        PumpMessages();
    if (g_decoder_stop || g_fault >= kFaultFatal)
        return 0;
    return 1;
}

int32_t dvd_get_next_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height,
                           const int16_t** pcm, int32_t* count)
{
    if (!g_title.session.open)
        return 0;
    _FRAME_INFO chosen;
    for (;;) {
        if (!decode_while_needed(0))
            return 0;
        int32_t got = 1;
        if (g_decode_mode != kDecodeAudioOnly)
            got = choose_picture(&chosen);
        else if (g_title.session.draining && g_pcm_queue.count == 0)
            got = 0;
        if (got < 0)
            return 0;
        if (got > 0)
            break;
        // Everything decoded before a bad block has been handed out: skip
        // ahead of it, or end.
        if (!g_title.session.skip_pending)
            return end_with(-1);
        g_title.session.skip_pending = 0;
        if (!skip_ahead())
            return end_with(kMsgReadError);
    }
    if (width)
        *width = g_title.session.width;
    if (height)
        *height = g_title.session.height;
    if (frame)
        *frame = chosen;
    const int16_t* out = g_pcm_queue.handoff.data();
    int32_t values = 0;
    if (g_decode_mode != kDecodeVideoOnly)
        dvd_move_pcm(&out, &values);
    if (pcm)
        *pcm = out;
    if (count)
        *count = values;
    ++g_frame_queue.delivered;
    return 1;
}

int32_t dvd_last_picture(_FRAME_INFO* frame, int32_t* width, int32_t* height)
{
    const _FRAME_INFO& shown = g_frame_queue.current;
    if (!g_title.session.open || !shown.y)
        return 0;
    *frame = shown;
    *width = g_title.session.width;
    *height = g_title.session.height;
    return 1;
}

int32_t dvd_peek_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height)
{
    if (!g_title.session.open || g_frame_queue.count == 0)
        return 0;
    dvd_ready_head();
    if (frame)
        *frame = g_frame_queue.slots[0];
    if (width)
        *width = g_title.session.width;
    if (height)
        *height = g_title.session.height;
    return 1;
}
