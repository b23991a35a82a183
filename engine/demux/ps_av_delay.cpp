// Audio start delay and drift correction, measured against the I picture
// the title decoder noted last.
#include <cstdlib>

#include "engine/demux/demux.h"
#include "engine/demux/ps_pts.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_state.h"

namespace {

// Readings per round of the drift correction, and the drift (in stereo
// samples) below which the best reading of a round is not applied.
constexpr int32_t kReadingsPerRound = 4;
constexpr int64_t kDriftThreshold = 1500;

// Takes one drift reading; returns the correction to apply (0: none).
int64_t take_reading(int64_t reading)
{
    PsStreams& st = g_ps.streams;
    ++st.reading_count;
    if (st.reading_count == 1 || std::llabs(reading) < std::llabs(st.best_reading))
        st.best_reading = reading;
    if (st.reading_count < kReadingsPerRound)
        return 0;
    st.reading_count = 0;
    return std::llabs(st.best_reading) > kDriftThreshold ? st.best_reading : 0;
}

}  // namespace

void ps_update_audio_delay(int32_t rate, int32_t count)
{
    PsStreams& st = g_ps.streams;
    if (!st.noted || rate <= 0)
        return;
    // Audio ahead of the picture (positive) is delayed by silence, audio
    // behind it is dropped; in samples of the stream's own rate.
    const int64_t ticks = pts_difference(st.audio_pts, st.noted_video_pts);
    const int64_t c = ticks * rate / 90000;
    int64_t delay = 0;
    if (st.noted_picture_count == 0) {
        delay = c;
    } else if (g_ps.session.av_sync && g_mpeg2.mpeg2 && g_source_frame_rate > 0) {
        const int64_t e = int64_t(st.noted_picture_count * double(rate) / g_source_frame_rate);
        delay = take_reading(e + c - st.samples_given - count);
    }
    st.pending_delay = delay * 4;
    st.noted = 0;
}
