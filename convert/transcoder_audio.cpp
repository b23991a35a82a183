// Audio output: volume, keeping the audio in step with the run's clock,
// conversion to the encoder's layout, format and rate, the FIFO that cuts
// encoder frames, and the encoders' packets.
#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"

void ApplyVolume(int16_t* samples, size_t count, int volume)
{
    if (volume == 256)
        return;
    for (size_t i = 0; i < count; ++i) {
        // 256 is unity gain; the shift is arithmetic, so negative samples
        // round the same way as positive ones in the encoder's reference.
        const int value = (int(samples[i]) * volume + 128) >> 8;
        samples[i] = int16_t(std::clamp(value, -32768, 32767));
    }
}

int (*g_transcoder_send_frame)(AVCodecContext* encoder, const AVFrame* frame) = avcodec_send_frame;

namespace {

// A frame lost without a word would leave a gap nobody sees: the run fails.
bool fail_on_refused_frame(TranscodeRun& run, const AVCodecContext* c)
{
    if (!run.failed) {
        run.failed = true;
        char text[256];
        std::snprintf(text, sizeof text, transcoder_text::kEncoderRefused, c->codec ? c->codec->name : "?");
        RunError(run, text);
    }
    return false;
}

}  // namespace

bool SendToEncoder(TranscodeRun& run, _OUTPUT_STREAM& ost, const AVFrame* frame)
{
    AVCodecContext* c = ost.encoder;
    if (g_transcoder_send_frame(c, frame) < 0)
        return fail_on_refused_frame(run, c);
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return fail_on_refused_frame(run, c);
    bool ok = true;
    while (avcodec_receive_packet(c, packet) == 0) {
        if (c->codec_type == AVMEDIA_TYPE_VIDEO)
            run.job->video_size += packet->size;
        else
            run.job->audio_size += packet->size;
        // The first pass writes the encoder's statistics line of every
        // picture it has coded.
        if (ost.statistics && c->stats_out)
            ost.statistics->append(c->stats_out);
        // Video encoders leave the duration open; containers that end a
        // track at its last sample's end (MP4) need it.
        if (c->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, c->time_base, ost.stream->time_base);
        packet->stream_index = ost.index;
        const int written = av_interleaved_write_frame(run.container, packet);
        if (written < 0 && !run.failed) {
            run.failed = true;
            RunError(run, WriteFailedText(written));
            ok = false;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

namespace {

// One encoder frame of `samples` samples from the FIFO, padded with silence
// up to `frame_samples`.
void encode_from_fifo(TranscodeRun& run, _OUTPUT_STREAM& ost, int samples, int frame_samples)
{
    AVCodecContext* c = ost.encoder;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return;
    frame->nb_samples = frame_samples;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    if (av_frame_get_buffer(frame, 0) == 0) {
        const int got = av_audio_fifo_read(ost.fifo, reinterpret_cast<void**>(frame->data), samples);
        if (got < frame_samples)
            av_samples_set_silence(frame->data, std::max(got, 0), frame_samples - std::max(got, 0),
                                   c->ch_layout.nb_channels, c->sample_fmt);
        frame->pts = ost.sync_pts;
        if (SendToEncoder(run, ost, frame))
            ost.sync_pts += frame_samples;
    }
    av_frame_free(&frame);
}

// Whole frames out of the FIFO; encoders without a fixed frame size (PCM)
// take everything there is.
void encode_whole_frames(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    const int frame_size = ost.encoder->frame_size;
    if (frame_size <= 0) {
        const int available = av_audio_fifo_size(ost.fifo);
        if (available > 0)
            encode_from_fifo(run, ost, available, available);
        return;
    }
    while (av_audio_fifo_size(ost.fifo) >= frame_size && !run.failed)
        encode_from_fifo(run, ost, frame_size, frame_size);
}

// Converts `count` stereo samples (null: the converter's remainder) and
// queues them.
void convert_into_fifo(_OUTPUT_STREAM& ost, const int16_t* samples, int count)
{
    AVCodecContext* c = ost.encoder;
    const int wanted = swr_get_out_samples(ost.audio_resampler, count);
    if (wanted <= 0)
        return;
    if (wanted > ost.resampled_capacity) {
        if (ost.resampled)
            av_freep(&ost.resampled[0]);
        av_freep(&ost.resampled);
        ost.resampled_capacity = 0;
        if (av_samples_alloc_array_and_samples(&ost.resampled, nullptr, c->ch_layout.nb_channels,
                                               wanted, c->sample_fmt, 0) < 0)
            return;
        ost.resampled_capacity = wanted;
    }
    const uint8_t* input = reinterpret_cast<const uint8_t*>(samples);
    const int got = swr_convert(ost.audio_resampler, ost.resampled, wanted, samples ? &input : nullptr,
                                samples ? count : 0);
    if (got > 0)
        av_audio_fifo_write(ost.fifo, reinterpret_cast<void**>(ost.resampled), got);
}

}  // namespace

void EncodeAudioFrame(TranscodeRun& run, const int16_t* samples, int values, _OUTPUT_STREAM& ost)
{
    const _JOB_OPTIONS& job = *run.job;
    AVCodecContext* c = ost.encoder;
    const int rate = c->sample_rate;
    int count = std::max(values, 0) / 2;  // stereo samples
    // Samples already made but not yet encoded: in the FIFO and inside the
    // converter.
    const int64_t pending = av_audio_fifo_size(ost.fifo) + swr_get_delay(ost.audio_resampler, rate);
    if (job.audio_sync_method) {
        const double d = GetClockSeconds(run) * rate - double(ost.sync_pts) - double(pending);
        // The same distance in input samples.
        const int64_t shift = int64_t(d * run.pcm_rate / rate);
        if (std::fabs(d) > 50) {
            if (run.audio_start) {
                if (shift < 0) {
                    const int dropped = int(std::min<int64_t>(-shift, count));
                    samples += 2 * dropped;
                    count -= dropped;
                    if (count == 0)
                        return;
                    run.audio_start = false;
                } else {
                    // At most 32768 samples of silence go in front of one
                    // picture's PCM; the rest follows with the next picture.
                    constexpr int64_t kMaxInsert = 32768;
                    int64_t insert = shift;
                    if (insert + count > kMaxInsert)
                        insert = std::max<int64_t>(kMaxInsert - count, 0);
                    else
                        run.audio_start = false;
                    run.silence_scratch.assign(size_t(2 * insert), 0);
                    run.silence_scratch.insert(run.silence_scratch.end(), samples, samples + 2 * count);
                    samples = run.silence_scratch.data();
                    count += int(insert);
                }
            } else if (job.audio_sync_method > 1) {
                const int limit = job.audio_sync_method;
                const int compensation = int(std::clamp<double>(std::trunc(d), -limit, limit));
                swr_set_compensation(ost.audio_resampler, compensation, rate);
            }
        }
    } else {
        ost.sync_pts = int64_t(std::llround(GetClockSeconds(run) * rate)) - pending;
    }
    if (count > 0)
        convert_into_fifo(ost, samples, count);
    encode_whole_frames(run, ost);
}

void DrainEncoder(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    AVCodecContext* c = ost.encoder;
    if (!c || !avcodec_is_open(c))
        return;
    if (c->codec_type == AVMEDIA_TYPE_AUDIO && ost.fifo) {
        if (ost.audio_resampler)
            convert_into_fifo(ost, nullptr, 0);
        encode_whole_frames(run, ost);
        const int left = av_audio_fifo_size(ost.fifo);
        if (left > 0) {
            // The last part frame: short where the encoder takes one, else
            // padded with silence.
            const bool short_ok = c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
            encode_from_fifo(run, ost, left, short_ok ? left : c->frame_size);
        }
    }
    if (!run.failed)
        SendToEncoder(run, ost, nullptr);
}
