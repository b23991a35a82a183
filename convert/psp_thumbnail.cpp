#include "convert/psp_thumbnail.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "base/path_names.h"
#include "convert/transcoder_descriptor_io.h"

namespace {

// Decoders with B pictures give nothing for their first packets; the search
// goes on through this many video packets before it gives up.
constexpr int kMaxVideoPackets = 300;

// JPEG quantiser scale of the thumbnail: about the quality of a JPEG saved
// with common image libraries' default settings.
constexpr int kJpegQuantiser = 3;

constexpr int kReadBufferSize = 32768;

// The video read through a descriptor, never as a URL: the library sees
// only the bytes of the file ("pipe:x.mp4" is a file, and a fifo or device
// is not opened for reading at all).
struct InputFile {
    std::unique_ptr<DescriptorIo> io;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~InputFile()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // `name` only helps to guess the container from its extension.
    bool open(int descriptor, bool owned, const char* name)
    {
        struct stat s {};
        if (descriptor >= 0 && (::fstat(descriptor, &s) != 0 || !S_ISREG(s.st_mode))) {
            if (owned)
                ::close(descriptor);
            return false;
        }
        if (descriptor < 0)
            return false;
        io = DescriptorIo::ForReading(descriptor, owned, kReadBufferSize);
        if (!io)
            return false;
        format = avformat_alloc_context();
        if (!format)
            return false;
        format->pb = io->context();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        return avformat_open_input(&format, name, nullptr, nullptr) >= 0;
    }
};

bool scale_to_rgb(const AVFrame* frame, int width, int height, ThumbnailPicture* picture)
{
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width,
                                        height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(size_t(width) * size_t(height) * 3, 0);
    uint8_t* target[4] = {picture->rgb.data(), nullptr, nullptr, nullptr};
    int linesize[4] = {width * 3, 0, 0, 0};
    const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, linesize);
    sws_freeContext(scaler);
    return rows == height;
}

// Takes decoded pictures until a key picture; 1 found, 0 none yet, -1 the
// decoder is done or failed.
int take_key_picture(InputFile& in, int width, int height, ThumbnailPicture* picture, bool* made)
{
    for (;;) {
        const int result = avcodec_receive_frame(in.decoder, in.frame);
        if (result == AVERROR(EAGAIN))
            return 0;
        if (result < 0)
            return -1;
        const bool key = in.frame->key_frame;
        if (key)
            *made = scale_to_rgb(in.frame, width, height, picture);
        av_frame_unref(in.frame);
        if (key)
            return 1;
    }
}

bool decode_first_frame(InputFile& in, int width, int height, ThumbnailPicture* picture, int64_t* duration)
{
    in.format->flags |= AVFMT_FLAG_GENPTS;
    if (avformat_find_stream_info(in.format, nullptr) < 0)
        return false;
    if (duration)
        *duration = in.format->duration == AV_NOPTS_VALUE ? 0 : in.format->duration / AV_TIME_BASE;
    av_read_play(in.format);
    int video = -1;
    for (unsigned i = 0; i < in.format->nb_streams; ++i) {
        if (in.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = int(i);
            break;
        }
    }
    if (video < 0)
        return false;
    const AVCodecParameters* parameters = in.format->streams[video]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    in.decoder = avcodec_alloc_context3(codec);
    if (!in.decoder || avcodec_parameters_to_context(in.decoder, parameters) < 0)
        return false;
    in.decoder->thread_count = 1;
    if (avcodec_open2(in.decoder, codec, nullptr) < 0)
        return false;
    bool made = false;
    int packets = 0;
    while (packets < kMaxVideoPackets && av_read_frame(in.format, in.packet) >= 0) {
        const bool ours = in.packet->stream_index == video;
        if (ours) {
            ++packets;
            avcodec_send_packet(in.decoder, in.packet);  // a damaged packet is skipped
        }
        av_packet_unref(in.packet);
        if (ours) {
            const int found = take_key_picture(in, width, height, picture, &made);
            if (found != 0)
                return made;
        }
    }
    // The end of the file: the pictures the decoder still holds.
    avcodec_send_packet(in.decoder, nullptr);
    take_key_picture(in, width, height, picture, &made);
    return made;
}

// The first frame of the file at `descriptor` (closed here when `owned`).
bool decode_first_frame_of(int descriptor, bool owned, const char* name, int width, int height,
                           ThumbnailPicture* picture, int64_t* duration)
{
    InputFile in;
    const bool usable = width > 0 && height > 0 && picture && in.packet && in.frame;
    if (!usable && owned && descriptor >= 0)
        ::close(descriptor);
    return usable && in.open(descriptor, owned, name) && decode_first_frame(in, width, height, picture, duration);
}

}  // namespace

bool DecodeFirstFrame(const std::string& path, int width, int height, ThumbnailPicture* picture,
                      int64_t* duration)
{
    // Not blocking: a fifo's open would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return decode_first_frame_of(descriptor, true, path.c_str(), width, height, picture, duration);
}

std::string PspThumbnailPath(const std::string& video)
{
    const size_t slash = LastSeparatorOf(video);
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = video.rfind('.');
    if (dot == std::string::npos || dot < name)
        return video + ".thm";
    return video.substr(0, dot) + ".thm";
}

namespace {

// The picture as one baseline JPEG (full-range 4:2:0, as JFIF has it).
bool encode_jpeg(const ThumbnailPicture& picture, std::vector<uint8_t>* jpeg)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    bool ok = false;
    if (encoder && frame && packet) {
        encoder->width = picture.width;
        encoder->height = picture.height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->time_base = AVRational{1, 25};
        // The encoder writes the JFIF header (APP0) only for a set sample
        // aspect; the player's own thumbnails carry one.
        encoder->sample_aspect_ratio = AVRational{1, 1};
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * kJpegQuantiser;
        encoder->thread_count = 1;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->color_range = AVCOL_RANGE_JPEG;
        frame->width = picture.width;
        frame->height = picture.height;
        frame->quality = encoder->global_quality;
        scaler = sws_getContext(picture.width, picture.height, AV_PIX_FMT_RGB24, picture.width,
                                picture.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler) {
            // RGB and JPEG's YCbCr are both full range.
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
        }
        if (scaler && avcodec_open2(encoder, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
            const uint8_t* source[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
            const int linesize[4] = {picture.width * 3, 0, 0, 0};
            sws_scale(scaler, source, linesize, 0, picture.height, frame->data, frame->linesize);
            frame->pts = 0;
            if (avcodec_send_frame(encoder, frame) == 0 && avcodec_send_frame(encoder, nullptr) == 0 &&
                avcodec_receive_packet(encoder, packet) == 0) {
                jpeg->assign(packet->data, packet->data + packet->size);
                ok = true;
            }
        }
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    return ok;
}

ThumbnailResult jpeg_of(bool decoded, const ThumbnailPicture& picture, std::vector<uint8_t>* jpeg)
{
    if (!decoded)
        return ThumbnailResult::NoPicture;
    return encode_jpeg(picture, jpeg) ? ThumbnailResult::Written : ThumbnailResult::EncodeFailed;
}

}  // namespace

ThumbnailResult PspThumbnailJpeg(const std::string& video, std::vector<uint8_t>* jpeg, int width, int height)
{
    ThumbnailPicture picture;
    return jpeg_of(DecodeFirstFrame(video, width, height, &picture, nullptr), picture, jpeg);
}

ThumbnailResult PspThumbnailJpegOf(int descriptor, std::vector<uint8_t>* jpeg, int width, int height)
{
    ThumbnailPicture picture;
    return jpeg_of(decode_first_frame_of(descriptor, false, "", width, height, &picture, nullptr), picture, jpeg);
}
