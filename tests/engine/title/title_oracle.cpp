/*
 * Decodes a file with libavformat and libavcodec as the reference for the title tests.
 * oracle_decode picks the first video stream and the audio stream with the requested id, sends
 * each packet to its Decoder, drains ready frames after every send, and flushes both decoders at
 * the end. Pictures are copied as packed planes by take_picture, and audio is converted by
 * take_audio into interleaved stereo s16 through one resampler kept across frames. plane_psnr and
 * aligned_snr_db then score the tool's output against this result.
 */
#include "tests/engine/title/title_oracle.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// Owns one codec context. avcodec_free_context does nothing for a null context, so a Decoder that
// was never opened can still be destroyed.
struct Decoder {
    AVCodecContext* context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
    // Copies the stream's parameters into a context for its codec and opens it; false when no
    // decoder exists for the codec id or opening fails. One thread keeps decoding on the calling
    // thread.
    bool open(const AVStream* stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return false;
        context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, stream->codecpar);
        context->thread_count = 1;
        return avcodec_open2(context, codec, nullptr) == 0;
    }
};

// Copies h rows of w bytes and drops the padding past w in each row: with stride 736 and w 720, 16
// bytes per row are skipped.
void copy_plane(std::vector<uint8_t>& out, const uint8_t* data, int stride, int w, int h)
{
    out.resize(size_t(w) * size_t(h));
    for (int r = 0; r < h; ++r)
        std::memcpy(out.data() + size_t(r) * w, data + size_t(r) * stride, size_t(w));
}

// Takes the planes as 4:2:0, chroma at half width and height rounded down. media.width and height
// are overwritten each time, so they hold the last picture's size.
void take_picture(OracleMedia& media, const AVFrame* f)
{
    media.width = f->width;
    media.height = f->height;
    OraclePicture p;
    p.width = f->width;
    p.height = f->height;
    copy_plane(p.y, f->data[0], f->linesize[0], f->width, f->height);
    copy_plane(p.u, f->data[1], f->linesize[1], f->width / 2, f->height / 2);
    copy_plane(p.v, f->data[2], f->linesize[2], f->width / 2, f->height / 2);
    media.pictures.push_back(std::move(p));
}

// swr is built from the first audio frame and reused for every later one, so that frame's layout,
// format and rate fix the conversion and media.sample_rate. The output keeps the input rate and
// changes only format and layout.
void take_audio(OracleMedia& media, SwrContext*& swr, const AVFrame* f)
{
    // Mono is converted as mono and then doubled, so that no upmix level of
    // the converter enters the comparison.
    const bool mono = f->ch_layout.nb_channels == 1;
    if (!swr) {
        AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
        if (mono)
            out_layout = AV_CHANNEL_LAYOUT_MONO;
        AVChannelLayout in_layout = f->ch_layout;
        swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, f->sample_rate, &in_layout,
                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        swr_init(swr);
        media.sample_rate = f->sample_rate;
    }
    // Room for nb_samples + 32 stereo frames (2 × nb_samples + 64 values), exactly the count
    // passed to swr_convert, so samples the converter held back can come out too.
    std::vector<int16_t> out(size_t(f->nb_samples) * 2 + 64);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int made = swr_convert(swr, planes, f->nb_samples + 32,
                                 const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (made <= 0)
        return;
    // Mono output has made values, each pushed twice as left and right; stereo output has made × 2
    // values, copied unchanged.
    if (mono) {
        for (int i = 0; i < made; ++i) {
            media.pcm.push_back(out[size_t(i)]);
            media.pcm.push_back(out[size_t(i)]);
        }
    } else {
        media.pcm.insert(media.pcm.end(), out.begin(), out.begin() + made * 2);
    }
}

}  // namespace

OracleMedia oracle_decode(const std::string& path, int audio_id, int max_pictures)
{
    OracleMedia media;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return media;
    avformat_find_stream_info(format, nullptr);
    // video_index takes the first video stream; audio_index takes the last audio stream whose id
    // equals audio_id.
    int video_index = -1;
    int audio_index = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video_index < 0)
            video_index = int(i);
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->id == audio_id)
            audio_index = int(i);
    }
    Decoder video, audio;
    if (video_index >= 0)
        video.open(format->streams[video_index]);
    if (audio_index >= 0)
        audio.open(format->streams[audio_index]);
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Pulls every frame the decoder has ready. avcodec_receive_frame unreferences frame before
    // filling it, so one AVFrame serves all calls. picture_count counts every picture, while only
    // the first max_pictures are copied (negative: all, 0: none).
    auto drain = [&](Decoder& d, bool is_video) {
        while (avcodec_receive_frame(d.context, frame) == 0) {
            if (is_video) {
                ++media.picture_count;
                if (max_pictures < 0 || int(media.pictures.size()) < max_pictures)
                    take_picture(media, frame);
            } else {
                take_audio(media, swr, frame);
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video_index && video.context) {
            avcodec_send_packet(video.context, packet);
            drain(video, true);
        } else if (packet->stream_index == audio_index && audio.context) {
            avcodec_send_packet(audio.context, packet);
            drain(audio, false);
        }
        av_packet_unref(packet);
    }
    // A null packet starts draining, so the following drain returns what the decoder still holds,
    // such as the last reordered pictures; without it these would be missing from the counts.
    if (video.context) {
        avcodec_send_packet(video.context, nullptr);
        drain(video, true);
    }
    if (audio.context) {
        avcodec_send_packet(audio.context, nullptr);
        drain(audio, false);
    }
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return media;
}

int oracle_count_pictures(const std::string& path)
{
    // max_pictures 0 copies no picture and -1 selects no audio, so only the count is computed.
    return oracle_decode(path, -1, 0).picture_count;
}

// Identical planes, or count 0, give infinity. Worked: count 4 with a squared-error sum of 4 gives
// 10 × log10(65025 × 4 / 4) ≈ 48.13 dB.
double plane_psnr(const uint8_t* a, const uint8_t* b, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

double aligned_snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& ours,
                      int max_lag, int* lag_out)
{
    // ours[i + lag] corresponds to reference[i] (stereo samples).
    const long n_ref = long(reference.size() / 2);
    const long n_ours = long(ours.size() / 2);
    double best_error = std::numeric_limits<double>::infinity();
    double best_signal = 0;
    int best_lag = 0;
    // The lag is searched on a stretch of every 7th sample, then the SNR
    // taken over the whole common part.
    auto measure = [&](int lag, long limit, int step, double& error, double& signal) {
        error = 0;
        signal = 0;
        long used = 0;
        // i starts at max(0, -lag), so ours is never indexed below zero: with lag -3, reference[3]
        // meets ours[0]. The count returned is the number of stereo frames compared.
        for (long i = std::max(0L, long(-lag)); i < limit && i < n_ref && i + lag < n_ours; i += step) {
            for (int c = 0; c < 2; ++c) {
                const double r = reference[size_t(2 * i + c)];
                const double o = ours[size_t(2 * (i + lag) + c)];
                error += (r - o) * (r - o);
                signal += r * r;
            }
            ++used;
        }
        return used;
    };
    // Each lag is scored by error over signal on every 7th frame of the first 24000 + max_lag
    // frames. A lag needs more than 1000 such frames, about 7000 in common, to count, and the
    // first one that counts beats the infinite start.
    for (int lag = -max_lag; lag <= max_lag; ++lag) {
        double error = 0, signal = 0;
        const long used = measure(lag, 24000 + max_lag, 7, error, signal);
        if (used > 1000 && error / signal < best_error / std::max(best_signal, 1.0)) {
            best_error = error;
            best_signal = signal;
            best_lag = lag;
        }
    }
    if (lag_out)
        *lag_out = best_lag;
    // When no lag counted, best_signal is 0, this pass is skipped, and the result is 10 × log10(0
    // / infinity), which is negative infinity.
    if (best_signal > 0)
        measure(best_lag, n_ref, 1, best_error, best_signal);
    if (best_error == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(best_signal / best_error);
}
