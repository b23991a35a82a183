// The audio path of the demultiplexer: AC-3 and MPEG audio payloads to
// their decoders, LPCM to 16-bit stereo, and every result through the start
// delay to the resampler or the PCM sink. Audio at a rate the resampler
// does not take (it converts 48 kHz only) is converted to the output rate
// with libswresample.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "engine/audio/ac3.h"
#include "engine/audio/lpcm.h"
#include "engine/audio/mpa.h"
#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/demux.h"
#include "engine/demux/ps_pts.h"
#include "engine/engine_globals.h"

namespace {

constexpr int32_t kBytesPerStereoSample = 4;
// resample_push takes at most this many bytes at once.
constexpr int32_t kResamplePushLimit = 65536;

// Output rate of the PCM queue for the session's audio output mode.
int32_t output_rate()
{
    const int32_t mode = g_audio_out_mode;
    return (mode == 1 || mode == 2 || mode == 4) ? 44100 : 48000;
}

void to_sink(const int16_t* data, int32_t bytes)
{
    if (g_ps.session.pcm_sink && bytes > 0)
        g_ps.session.pcm_sink(bytes, data);
}

// Converts `bytes` of stereo PCM at `rate` to the output rate.
void convert_rate(const int16_t* data, int32_t bytes, int32_t rate, int32_t out_rate)
{
    PsStreams& st = g_ps.streams;
    if (!st.swr || st.swr_in_rate != rate || st.swr_out_rate != out_rate) {
        swr_free(&st.swr);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&st.swr, &stereo, AV_SAMPLE_FMT_S16, out_rate,
                                &stereo, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0 ||
            swr_init(st.swr) < 0) {
            swr_free(&st.swr);
            return;   // the audio is lost, as for any decoding error
        }
        st.swr_in_rate = rate;
        st.swr_out_rate = out_rate;
    }
    const int in_samples = bytes / kBytesPerStereoSample;
    const int room = swr_get_out_samples(st.swr, in_samples);
    if (room <= 0)
        return;
    std::vector<int16_t> out(size_t(room) * 2);
    uint8_t* out_planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const uint8_t* in_planes[1] = {reinterpret_cast<const uint8_t*>(data)};
    const int made = swr_convert(st.swr, out_planes, room, in_planes, in_samples);
    if (made > 0)
        to_sink(out.data(), made * kBytesPerStereoSample);
}

// Hands PCM on: 48 kHz to the resampler when the output mode resamples,
// else straight to the sink; other rates through libswresample.
void deliver(const int16_t* data, int32_t bytes, int32_t rate)
{
    const int32_t mode = g_audio_out_mode;
    if (rate == 48000) {
        if (mode >= 1 && mode <= 4) {
            while (bytes > 0) {
                const int32_t piece = std::min(bytes, kResamplePushLimit);
                resample_push(piece, data);
                data += piece / 2;
                bytes -= piece;
            }
        } else {
            to_sink(data, bytes);
        }
        return;
    }
    const int32_t out_rate = output_rate();
    if (rate == out_rate)
        to_sink(data, bytes);
    else
        convert_rate(data, bytes, rate, out_rate);
}

}  // namespace

void ps_hand_on(int64_t& delay_bytes, const int16_t* data, int32_t bytes,
                int32_t rate, bool count_given)
{
    PsStreams& st = g_ps.streams;
    if (rate <= 0)
        return;
    // A corrupt or discontinuous time stamp must not insert or drop more
    // than a few seconds; whole stereo samples only.
    const int64_t limit = int64_t(kPsMaxDelaySeconds) * rate * kBytesPerStereoSample;
    delay_bytes = std::clamp(delay_bytes, -limit, limit);
    delay_bytes -= delay_bytes % kBytesPerStereoSample;
    bytes -= bytes % kBytesPerStereoSample;
    if (delay_bytes > 0) {
        const int32_t piece_max = int32_t(sizeof g_ps.work.silence);
        while (delay_bytes > 0) {
            const int32_t piece = int32_t(std::min<int64_t>(delay_bytes, piece_max));
            if (count_given)
                st.samples_given += piece / kBytesPerStereoSample;
            deliver(g_ps.work.silence, piece, rate);
            delay_bytes -= piece;
        }
    }
    if (bytes < -delay_bytes) {
        delay_bytes += bytes;
        return;
    }
    const int32_t skip = int32_t(-delay_bytes);
    delay_bytes = 0;
    data += skip / 2;
    bytes -= skip;
    if (count_given)
        st.samples_given += bytes / kBytesPerStereoSample;
    g_ps.totals.source_samples += bytes / kBytesPerStereoSample;
    deliver(data, bytes, rate);
}

void ps_decode_ac3_payload(const uint8_t* data, int32_t length)
{
    int32_t first_frame = 1;
    const int32_t bytes = ac3_decode_buffer(data, length, &first_frame);
    if (bytes > 0)
        ps_hand_on(g_ps.streams.pending_delay,
                   reinterpret_cast<const int16_t*>(ac3_output_area()), bytes,
                   ac3_output_rate(), true);
}

void ps_decode_mpa_payload(const uint8_t* data, int32_t length)
{
    int rate = 0;
    int first_frame = 1;
    const int bytes = mpa_decode_buffer(data, length, &rate, &first_frame);
    if (bytes > 0 && rate > 0)
        ps_hand_on(g_ps.streams.pending_delay, mpa_output(), bytes, rate, true);
}

int32_t ps_copy_payload(const uint8_t* data, int32_t length, uint8_t format_byte)
{
    LpcmFormat format;
    if (!lpcm_parse_format(format_byte, &format)) {
        ShowErrorOnce(GetEngineMessage(kMsgAudioFormatNotSupported));
        return 0;
    }
    PsStreams& st = g_ps.streams;
    if (!st.lpcm_started) {
        // The first packet after open or seek places the audio against the
        // video: silence before it or audio dropped.
        st.lpcm_started = 1;
        st.lpcm_carry_len = 0;
        if (st.has_audio_pts && st.has_video_ref_pts) {
            const int64_t ticks = pts_difference(st.audio_pts, st.video_ref_pts);
            st.lpcm_delay = ticks / 90 * format.rate / 1000 * kBytesPerStereoSample;
        }
    }
    const int32_t group = lpcm_group_bytes(format);
    int16_t* out = g_ps.work.pcm;
    int32_t samples = 0;
    // A group split over two packets: complete the one carried over.
    if (st.lpcm_carry_len > 0) {
        if (st.lpcm_carry_len >= group) {
            st.lpcm_carry_len = 0;   // the format changed between packets
        } else {
            const int32_t need = std::min(group - st.lpcm_carry_len, length);
            std::memcpy(st.lpcm_carry + st.lpcm_carry_len, data, size_t(need));
            st.lpcm_carry_len += need;
            data += need;
            length -= need;
            if (st.lpcm_carry_len == group) {
                samples += lpcm_to_stereo16(format, st.lpcm_carry, 1, out);
                st.lpcm_carry_len = 0;
            }
        }
    }
    const int32_t groups = length / group;
    samples += lpcm_to_stereo16(format, data, groups, out + 2 * samples);
    const int32_t rest = length - groups * group;
    if (rest > 0) {
        std::memcpy(st.lpcm_carry, data + groups * group, size_t(rest));
        st.lpcm_carry_len = rest;
    }
    ps_hand_on(st.lpcm_delay, out, samples * kBytesPerStereoSample, format.rate, false);
    return 1;
}
