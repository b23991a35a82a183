/*
 * Opens a file with libavformat, decodes every stream it has a decoder for, and reduces the result
 * to facts the tests check. These include stream parameters and frame counts, the first bright
 * picture and loud sample, one picture as packed RGB, per-channel float audio, and the raw video
 * packet list. Demuxer owns the format context and one decoder per stream and pushes each decoded
 * frame to a callback. Each public probe builds its result inside that callback, so the work is
 * done in a single reading pass. The probes share no state.
 */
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

// Owns the input and its decoders; the destructor releases them even when open stopped partway.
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
        // One slot per stream, so a packet's stream_index addresses its decoder directly; a slot
        // stays null where no decoder exists or it failed to open, and such streams are skipped
        // later.
        decoders.assign(format->nb_streams, nullptr);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* p = format->streams[i]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(p->codec_id);
            if (!codec)
                continue;
            decoders[i] = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoders[i], p);
            // Decodes on a single thread per stream.
            decoders[i]->thread_count = 1;
            if (avcodec_open2(decoders[i], codec, nullptr) < 0)
                avcodec_free_context(&decoders[i]);
        }
        // True even if no stream got a decoder; only opening or reading stream info can fail.
        return true;
    }
    // Calls `take(stream, frame)` for every decoded frame, to the end.
    template <class Take>
    void decode_all(Take take)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Pulls every frame the decoder has ready until it asks for more input or reaches its end,
        // handing each to the callback and then unreferencing it so the frame can be reused.
        auto drain = [&](unsigned s) {
            while (avcodec_receive_frame(decoders[s], frame) == 0) {
                take(s, frame);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            const unsigned s = unsigned(packet->stream_index);
            if (s < decoders.size() && decoders[s]) {
                // Frames are drained after every packet, so each callback sees frames in decoding
                // order per stream.
                avcodec_send_packet(decoders[s], packet);
                drain(s);
            }
            av_packet_unref(packet);
        }
        for (unsigned s = 0; s < decoders.size(); ++s) {
            if (!decoders[s])
                continue;
            // A null packet puts the decoder into draining mode, releasing the frames it still
            // holds after the last packet.
            avcodec_send_packet(decoders[s], nullptr);
            drain(s);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

double frame_time(const AVFormatContext* format, unsigned stream, const AVFrame* frame)
{
    // Seconds are the timestamp times the stream's time base, e.g. 3003 at 1/90000 is 0.0334 s; -1
    // marks a frame with no timestamp.
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return -1;
    return double(pts) * av_q2d(format->streams[stream]->time_base);
}

// Sample `at` of channel `ch` as a fraction of full scale.
double sample_value(const AVFrame* frame, int ch, int i)
{
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
    const int plane = planar ? ch : 0;
    // Planar formats keep a plane per channel; interleaved ones keep one plane, so stereo sample 3
    // of channel 1 sits at index 7.
    const int at = planar ? i : i * channels + ch;
    switch (frame->format) {
    case AV_SAMPLE_FMT_S16:
    // Integers are scaled so their most negative value maps to -1.0.
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(frame->data[plane])[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: return reinterpret_cast<const int32_t*>(frame->data[plane])[at] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(frame->data[plane])[at];
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP: return reinterpret_cast<const double*>(frame->data[plane])[at];
    // Any other sample format reads as silence.
    default: return 0;
    }
}

// The largest sample magnitude of an audio frame as a fraction of full
// scale, with the index of the first sample above `level`.
int first_loud_sample(const AVFrame* frame, double level)
{
    // Scans sample index by index across all channels and returns the first index where any
    // channel exceeds `level`, or -1.
    for (int i = 0; i < frame->nb_samples; ++i)
        for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch)
            if (std::fabs(sample_value(frame, ch, i)) > level)
                return i;
    return -1;
}

// A video picture as RGB24 rows.
void to_rgb(const AVFrame* frame, int* width, int* height, std::vector<uint8_t>* rgb)
{
    // Same size in and out, so the scaler only converts the pixel format.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    rgb->assign(size_t(frame->width) * size_t(frame->height) * 3, 0);
    uint8_t* target[4] = {rgb->data()};
    // Rows are packed with no padding: width times 3 bytes each.
    int linesize[4] = {frame->width * 3};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, linesize);
    sws_freeContext(sws);
    *width = frame->width;
    *height = frame->height;
}

}  // namespace

// The pointer points into `streams` and is null when no stream has that type.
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
    // The container duration is in AV_TIME_BASE units (microseconds); a missing one becomes 0.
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
        if (st->duration != AV_NOPTS_VALUE)
            s.duration = double(st->duration) * av_q2d(st->time_base);
        const AVRational sar = av_guess_sample_aspect_ratio(d.format, const_cast<AVStream*>(st), nullptr);
        s.sar_num = sar.num;
        s.sar_den = sar.den;
        // Streams are appended in stream order, so out.streams[s] matches decoder index s below.
        out.streams.push_back(s);
    }
    // Counts every decoded frame per stream; audio counts frames, not samples.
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
        // Each search stops once it has a time; later frames of that type are ignored.
        if (type == AVMEDIA_TYPE_VIDEO && found.flash < 0) {
            double sum = 0;
            // Averages the first plane's bytes over width by height, stepping rows by linesize so
            // padding is left out.
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    sum += frame->data[0][y * frame->linesize[0] + x];
            // E.g. a 2x2 plane of 200, 200, 100, 100 has mean 150, above 128, so that frame's time
            // is the flash.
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
    // Always picture 0, averaged over the whole frame.
    const DecodedPicture picture = decode_picture(path);
    if (picture.rgb.empty())
        return false;
    *width = picture.width;
    *height = picture.height;
    for (int c = 0; c < 3; ++c)
        rgb[c] = picture.mean(c, 0, 0, picture.width, picture.height);
    return true;
}

DecodedPicture decode_picture(const std::string& path, int index)
{
    DecodedPicture picture;
    Demuxer d;
    if (!d.open(path))
        return picture;
    int seen = 0;
    d.decode_all([&](unsigned s, const AVFrame* frame) {
        // `seen` counts video pictures across all video streams, so only the picture numbered
        // `index` is converted; none leaves `rgb` empty.
        if (d.format->streams[s]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || seen++ != index)
            return;
        to_rgb(frame, &picture.width, &picture.height, &picture.rgb);
    });
    return picture;
}

double DecodedPicture::mean(int component, int x, int y, int w, int h) const
{
    double sum = 0;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            sum += rgb[(size_t(row) * size_t(width) + size_t(column)) * 3 + size_t(component)];
    return sum / (double(w) * h);
}

DecodedAudio decode_audio(const std::string& path)
{
    DecodedAudio audio;
    Demuxer d;
    if (!d.open(path))
        return audio;
    int stream = -1;
    // Picks the lowest-numbered audio stream; frames of any other stream are ignored.
    for (unsigned i = 0; i < d.format->nb_streams && stream < 0; ++i)
        if (d.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = int(i);
    d.decode_all([&](unsigned s, const AVFrame* frame) {
        if (int(s) != stream)
            return;
        audio.sample_rate = frame->sample_rate;
        audio.channels = frame->ch_layout.nb_channels;
        // Resizing to the same channel count keeps what earlier frames appended.
        audio.samples.resize(size_t(audio.channels));
        for (int ch = 0; ch < audio.channels; ++ch)
            for (int i = 0; i < frame->nb_samples; ++i)
                audio.samples[size_t(ch)].push_back(float(sample_value(frame, ch, i)));
    });
    return audio;
}

double tone_frequency(const std::vector<float>& samples, int sample_rate)
{
    // Rising crossings of a small threshold (not zero: silence and dither
    // would cross it), first to last.
    constexpr float kLevel = 0.01f;
    long first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < kLevel && samples[i] >= kLevel) {
            if (first < 0)
                first = long(i);
            last = long(i);
            ++crossings;
        }
    }
    if (crossings < 2 || sample_rate <= 0)
        return 0;
    // Crossings minus one periods span last minus first samples, e.g. 11 crossings from sample 10
    // to 490 at 48000 Hz give 10*48000/480 = 1000 Hz.
    return double(crossings - 1) * sample_rate / double(last - first);
}

double peak_level(const std::vector<float>& samples)
{
    double peak = 0;
    for (float v : samples)
        peak = std::max(peak, double(std::fabs(v)));
    return peak;
}

double rms_level(const std::vector<float>& samples)
{
    double sum = 0;
    for (float v : samples)
        sum += double(v) * v;
    // An empty vector gives 0 rather than dividing by zero.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

std::vector<ProbedVideoPacket> probe_video_packets(const std::string& path)
{
    std::vector<ProbedVideoPacket> packets;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return packets;
    // Its result is not checked; reading goes on with whatever stream info is known.
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    // With no video stream nothing is read and the list stays empty.
    while (video >= 0 && av_read_frame(format, packet) >= 0) {
        // Packets without a decoding time are left out.
        if (packet->stream_index == video && packet->dts != AV_NOPTS_VALUE) {
            const double base = av_q2d(format->streams[video]->time_base);
            packets.push_back({packet->pos, double(packet->dts) * base, double(packet->duration) * base,
                               (packet->flags & AV_PKT_FLAG_KEY) != 0,
                               packet->pts == AV_NOPTS_VALUE ? -1.0 : double(packet->pts) * base});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}
