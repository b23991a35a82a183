// The title decoder's controls of the demultiplexer and the queries it makes.
#include <cstdlib>

extern "C" {
#include <libswresample/swresample.h>
}

#include "engine/audio/ac3.h"
#include "engine/audio/mpa.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"

void ps_set_selection(int32_t audio_stream, int32_t accepted_type,
                      int32_t subpic_stream, int32_t av_sync)
{
    PsSession& s = g_ps.session;
    s.audio_stream = audio_stream;
    s.accepted_type = accepted_type;
    s.subpic_stream = subpic_stream;
    s.av_sync = av_sync;
}

void ps_set_pcm_sink(PsPcmSink sink)
{
    g_ps.session.pcm_sink = sink;
}

void ps_set_scan_title(_TITLE_INFO* title)
{
    g_ps.session.scan_title = title;
}

// Frees the libswresample context first, since the reset below overwrites the pointer, then
// registers ps_update_audio_delay again with both decoders, which call it back with their rate and
// sample count.
void ps_reset_streams()
{
    swr_free(&g_ps.streams.swr);
    g_ps.streams = PsStreams{};
    ac3_set_audio_delay_hook(ps_update_audio_delay);
    mpa_set_audio_delay_hook(ps_update_audio_delay);
}

void ps_enable_audio(int32_t enabled)
{
    g_ps.streams.audio_enabled = enabled ? 1 : 0;
}

void ps_note_i_picture(int32_t picture_count)
{
    // Makes the current video PTS the reference for the next ps_update_audio_delay, which acts
    // only while noted is set and clears it afterwards.
    PsStreams& st = g_ps.streams;
    st.noted = 1;
    st.ever_noted = 1;
    st.noted_picture_count = picture_count;
    st.noted_video_pts = st.video_pts;
}

int32_t ps_accepted_type()
{
    return g_ps.session.accepted_type;
}

int32_t ps_stream_type(int32_t stream)
{
    if (stream < 0 || stream >= kPsAudioStreams)
        return kPsTypeNone;
    return g_ps.streams.stream_type[stream];
}

uint16_t ps_vob_id()
{
    return g_ps.streams.vob_id;
}

namespace {

VobTimes vob_times_ms(const PsVobTimes& times)
{
    // Without agreeing navigation packs the times read -1; otherwise 90 kHz ticks become
    // milliseconds, so 900000 ticks give 10000.
    if (times.packs <= 0)
        return {times.vob_id, -1, -1, 0};
    return {times.vob_id, times.video_start / 90, times.video_end / 90, times.packs};
}

}  // namespace

VobTimes ps_first_vob_times()
{
    return vob_times_ms(g_ps.streams.first_vob);
}

VobTimes ps_last_vob_times()
{
    return vob_times_ms(g_ps.streams.last_vob);
}

namespace {

// The packet in which the picture whose start code was read last begins.
PsVideoStamp& picture_packet()
{
    constexpr int64_t kStartCodeBytes = 4;
    const PsInput& in = g_ps.input;
    // The start code's first byte: what went into runs, less what the run
    // and the bit cache still hold.
    const int64_t at = int64_t(in.video_bytes) - int64_t(in.run_end - in.pos) - ps_valid_bits() / 8 - kStartCodeBytes;
    PsVideoStamp* stamps = g_ps.streams.video_stamps;
    // stamps[1] is the latest video packet and stamps[0] the one before; a picture starting before
    // the latest packet's first payload byte belongs to the earlier one.
    return at >= int64_t(stamps[1].start) ? stamps[1] : stamps[0];
}

}  // namespace

double ps_picture_stamp()
{
    PsVideoStamp& packet = picture_packet();
    // Each packet's stamp is handed out once: later pictures starting in the same packet get -1,
    // as do packets without a PTS.
    if (packet.pts < 0 || packet.taken)
        return -1;
    packet.taken = true;
    return ps_elapsed_seconds() + double(packet.pts) / 90000.0;
}

int64_t ps_picture_pack_clock()
{
    return picture_packet().pack_clock;
}

int64_t ps_video_pts_ms()
{
    return g_ps.streams.video_pts / 90;
}

int64_t ps_audio_pts_ms()
{
    return g_ps.streams.audio_pts / 90;
}

int64_t ps_samples_given()
{
    return g_ps.streams.samples_given;
}

int64_t ps_source_samples()
{
    return g_ps.totals.source_samples;
}

void ps_add_samples_given(int64_t samples)
{
    g_ps.streams.samples_given += samples;
}
