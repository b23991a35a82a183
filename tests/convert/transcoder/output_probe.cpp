#include "tests/convert/transcoder/output_probe.h"

#include <cmath>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

struct Demuxer {
    AVFormatContext* format = nullptr;
    std::vector<AVCodecContext*> decoders;
    ~Demuxer()
    {
        for (AVCodecContext*& c : decoders)
            avcodec_free_context(&c);
        avformat_close_input(&format);
    }
    bool open(const std::string& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        decoders.assign(format->nb_streams, nullptr);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* p = format->streams[i]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(p->codec_id);
            if (!codec)
                continue;
            decoders[i] = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoders[i], p);
            decoders[i]->thread_count = 1;
            if (avcodec_open2(decoders[i], codec, nullptr) < 0)
                avcodec_free_context(&decoders[i]);
        }
        return true;
    }
    // Calls `take(stream, frame)` for every decoded frame, to the end.
    template <class Take>
    void decode_all(Take take)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&](unsigned s) {
            while (avcodec_receive_frame(decoders[s], frame) == 0) {
                take(s, frame);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            const unsigned s = unsigned(packet->stream_index);
            if (s < decoders.size() && decoders[s]) {
                avcodec_send_packet(decoders[s], packet);
                drain(s);
            }
            av_packet_unref(packet);
        }
        for (unsigned s = 0; s < decoders.size(); ++s) {
            if (!decoders[s])
                continue;
            avcodec_send_packet(decoders[s], nullptr);
            drain(s);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

double frame_time(const AVFormatContext* format, unsigned stream, const AVFrame* frame)
{
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return -1;
    return double(pts) * av_q2d(format->streams[stream]->time_base);
}

// The largest sample magnitude of an audio frame as a fraction of full
// scale, with the index of the first sample above `level`.
int first_loud_sample(const AVFrame* frame, double level)
{
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            const int plane = planar ? ch : 0;
            const int at = planar ? i : i * channels + ch;
            double value = 0;
            switch (frame->format) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P: value = reinterpret_cast<const int16_t*>(frame->data[plane])[at] / 32768.0; break;
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_S32P: value = reinterpret_cast<const int32_t*>(frame->data[plane])[at] / 2147483648.0; break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP: value = reinterpret_cast<const float*>(frame->data[plane])[at]; break;
            default: return -1;
            }
            if (std::fabs(value) > level)
                return i;
        }
    }
    return -1;
}

}  // namespace

const ProbedOutputStream* ProbedOutput::first(const std::string& type) const
{
    for (const ProbedOutputStream& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

ProbedOutput probe_output(const std::string& path)
{
    ProbedOutput out;
    Demuxer d;
    if (!d.open(path))
        return out;
    out.opened = true;
    out.format = d.format->iformat->name;
    out.duration = d.format->duration == AV_NOPTS_VALUE ? 0 : double(d.format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVStream* st = d.format->streams[i];
        const AVCodecParameters* p = st->codecpar;
        ProbedOutputStream s;
        const char* type = av_get_media_type_string(p->codec_type);
        s.type = type ? type : "unknown";
        s.codec = avcodec_get_name(p->codec_id);
        s.width = p->width;
        s.height = p->height;
        s.rate_num = st->r_frame_rate.num;
        s.rate_den = st->r_frame_rate.den;
        s.sample_rate = p->sample_rate;
        s.channels = p->ch_layout.nb_channels;
        out.streams.push_back(s);
    }
    d.decode_all([&](unsigned s, const AVFrame*) { ++out.streams[s].frames; });
    return out;
}

FlashAndBeep find_flash_and_beep(const std::string& path)
{
    FlashAndBeep found;
    Demuxer d;
    if (!d.open(path))
        return found;
    d.decode_all([&](unsigned s, const AVFrame* frame) {
        const AVMediaType type = d.format->streams[s]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && found.flash < 0) {
            double sum = 0;
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    sum += frame->data[0][y * frame->linesize[0] + x];
            if (sum / (double(frame->width) * frame->height) > 128)
                found.flash = frame_time(d.format, s, frame);
        } else if (type == AVMEDIA_TYPE_AUDIO && found.beep < 0) {
            const int at = first_loud_sample(frame, 0.05);
            if (at >= 0)
                found.beep = frame_time(d.format, s, frame) + double(at) / frame->sample_rate;
        }
    });
    return found;
}

bool decode_picture_means(const std::string& path, int* width, int* height, double rgb[3])
{
    Demuxer d;
    if (!d.open(path) || d.decoders.empty() || !d.decoders[0])
        return false;
    bool got = false;
    d.decode_all([&](unsigned, const AVFrame* frame) {
        if (got)
            return;
        SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT,
                                         nullptr, nullptr, nullptr);
        std::vector<uint8_t> pixels(size_t(frame->width) * frame->height * 3);
        uint8_t* target[4] = {pixels.data()};
        int linesize[4] = {frame->width * 3};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, linesize);
        sws_freeContext(sws);
        double sums[3] = {};
        for (size_t i = 0; i < pixels.size(); i += 3)
            for (int c = 0; c < 3; ++c)
                sums[c] += pixels[i + size_t(c)];
        const double count = double(frame->width) * frame->height;
        for (int c = 0; c < 3; ++c)
            rgb[c] = sums[c] / count;
        *width = frame->width;
        *height = frame->height;
        got = true;
    });
    return got;
}
