/*
 * Decodes every picture of a video file with libavcodec, converts each to RGB24 and reduces it to
 * a 44x30 grey thumbnail, stored with its time in seconds. Times are shifted so the first decoded
 * picture sits at zero. time_of reduces a shown QImage the same way and returns the time of the
 * stored thumbnail with the smallest mean difference. The other queries only read the list the
 * constructor built, which stays empty if opening or decoding fails.
 */
#include "tests/convert/window/picture_clock_oracle.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Coarse enough that the preview's own scaling does not matter, fine
// enough that the test picture's moving band tells neighbouring pictures
// apart.
constexpr int kColumns = 44;
constexpr int kRows = 30;

// Grey thumbnail of packed RGB rows.
std::vector<double> thumbnail(const uint8_t* rgb, int width, int height, int stride)
{
    std::vector<double> cells(size_t(kColumns) * kRows, 0.0);
    std::vector<int> counts(cells.size(), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            // Integer division maps each pixel into the grid and keeps indices in range: at
            // 720x576, pixel (719, 575) lands in column 719*44/720 = 43, row 575*30/576 = 29.
            const size_t cell = size_t(y * kRows / height) * kColumns + size_t(x * kColumns / width);
            // Rec. 601 luma weights on three bytes per pixel; rows are stepped by `stride`, so
            // padded QImage lines are read correctly.
            cells[cell] += 0.299 * row[x * 3] + 0.587 * row[x * 3 + 1] + 0.114 * row[x * 3 + 2];
            ++counts[cell];
        }
    }
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] /= std::max(counts[i], 1);
    return cells;
}

double difference(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::fabs(a[i] - b[i]);
    // Both vectors come from thumbnail(), so they have equal length; the mean lies in 0..255.
    return sum / double(a.size());
}

}  // namespace

PictureClockOracle::PictureClockOracle(const std::string& vob)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, vob.c_str(), nullptr, nullptr) < 0)
        return;
    const AVCodec* codec = nullptr;
    // Becomes -1 if stream info can't be read or there is no video stream.
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    // `decoder` is only non-null when `stream >= 0`, so streams[stream] is never indexed with -1.
    if (!decoder || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        return;
    }
    const AVRational base = format->streams[stream]->time_base;
    const AVRational rate = format->streams[stream]->r_frame_rate;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgb;
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // The last picture, flushed out of the decoder, may come
            // without a time: it follows the one before by a picture.
            double time = 0;
            // With no stamp, the time is the previous picture's time plus one frame period (25/1
            // gives 0.04 s); a stampless first picture is dropped.
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                time = double(frame->best_effort_timestamp) * av_q2d(base);
            else if (!pictures_.empty() && rate.num > 0)
                time = pictures_.back().time + av_q2d(av_inv_q(rate));
            else
                continue;
            // Same size and point sampling: only the pixel format changes.
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            rgb.assign(size_t(frame->width) * size_t(frame->height) * 3, 0);
            uint8_t* target[4] = {rgb.data()};
            int linesize[4] = {frame->width * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, linesize);
            sws_freeContext(sws);
            pictures_.push_back({time, thumbnail(rgb.data(), frame->width, frame->height, frame->width * 3)});
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // Packets from other streams, and packets the decoder refuses, are dropped without
        // draining.
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, so the following take() collects the pictures
    // it still holds.
    avcodec_send_packet(decoder, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    // The title's clock starts at its first picture (a later title in the
    // same file may have started its own clock lower).
    const double first = pictures_.empty() ? 0.0 : pictures_.front().time;
    for (Picture& p : pictures_)
        p.time -= first;
}

double PictureClockOracle::time_of(const QImage& shown, double* distance) const
{
    const QImage rgb = shown.convertToFormat(QImage::Format_RGB888);
    const std::vector<double> cells = thumbnail(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()));
    double best = std::numeric_limits<double>::max();
    double time = -1;
    for (const Picture& p : pictures_) {
        const double d = difference(cells, p.thumbnail);
        // Strict comparison keeps the earliest picture on ties; with no pictures the result is -1
        // and the distance is the largest double.
        if (d < best) {
            best = d;
            time = p.time;
        }
    }
    if (distance)
        *distance = best;
    return time;
}

double PictureClockOracle::last_time() const
{
    // Starts at 0, so an empty list reports 0.
    double last = 0;
    for (const Picture& p : pictures_)
        last = std::max(last, p.time);
    return last;
}

bool PictureClockOracle::is_picture_time(double seconds) const
{
    return std::any_of(pictures_.begin(), pictures_.end(),
                       [&](const Picture& p) { return std::fabs(p.time - seconds) < 0.0015; });
}
