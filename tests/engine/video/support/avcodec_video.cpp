/*
 * Drives libavcodec's MPEG-1 or MPEG-2 decoder over an elementary stream held in memory and copies
 * each decoded picture into an AvVideoFrame with tightly packed planes. av_decode_video sets up a
 * parser and a decoder context, lets the parser cut the bytes into picture packets, feeds each
 * packet to the decoder and drains frames through take_frame. av_plane_psnr then compares two such
 * planes.
 */
#include "tests/engine/video/support/avcodec_video.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

void take_frame(const AVFrame* f, std::vector<AvVideoFrame>& out)
{
    AvVideoFrame frame;
    frame.width = f->width;
    frame.height = f->height;
    frame.pict_type = int(f->pict_type);
    frame.interlaced = f->interlaced_frame != 0;
    frame.top_field_first = f->top_field_first != 0;
    frame.repeat_pict = f->repeat_pict;
    // Chroma planes are half size rounded up, so a 721x481 picture gets 361x241 chroma. The copy
    // loops drop the linesize padding at the end of each row.
    const int cw = (f->width + 1) / 2, ch = (f->height + 1) / 2;
    frame.y.resize(size_t(f->width) * f->height);
    frame.cb.resize(size_t(cw) * ch);
    frame.cr.resize(size_t(cw) * ch);
    for (int r = 0; r < f->height; ++r)
        std::copy_n(f->data[0] + r * f->linesize[0], f->width, frame.y.data() + size_t(r) * f->width);
    for (int r = 0; r < ch; ++r) {
        std::copy_n(f->data[1] + r * f->linesize[1], cw, frame.cb.data() + size_t(r) * cw);
        std::copy_n(f->data[2] + r * f->linesize[2], cw, frame.cr.data() + size_t(r) * cw);
    }
    out.push_back(std::move(frame));
}

}  // namespace

std::vector<AvVideoFrame> av_decode_video(const std::vector<uint8_t>& stream,
                                          const AvVideoOptions& options, std::string* error)
{
    std::vector<AvVideoFrame> frames;
    const AVCodecID id = options.mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO;
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVCodecParserContext* parser = av_parser_init(id);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One thread and bit-exact output keep the decoded pixels reproducible, and AV_EF_EXPLODE
    // makes stream errors fail instead of being concealed.
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (options.fast)
        ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->err_recognition = AV_EF_EXPLODE;
    if (!options.idct.empty())
        av_opt_set(ctx, "idct", options.idct.c_str(), 0);
    // When opening fails the result is empty, but every allocation is still freed below.
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        if (error)
            *error = "avcodec_open2 failed";
    } else {
        // The parser wants padding after the data.
        std::vector<uint8_t> padded(stream);
        padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* data = padded.data();
        // Once the input is used up, the parser is called with no data until it returns nothing,
        // which hands over the last picture it was holding.
        int left = int(stream.size());
        bool flushing = false;
        for (;;) {
            uint8_t* out = nullptr;
            int out_size = 0;
            const int used = av_parser_parse2(parser, ctx, &out, &out_size, flushing ? nullptr : data,
                                              flushing ? 0 : left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (!flushing) {
                data += used;
                left -= used;
            }
            if (out_size > 0) {
                packet->data = out;
                packet->size = out_size;
                const int sent = avcodec_send_packet(ctx, packet);
                // Only the first refusal is recorded; decoding goes on with the remaining packets.
                if (sent < 0 && error && error->empty())
                    *error = "a packet was refused";
                while (avcodec_receive_frame(ctx, frame) == 0)
                    take_frame(frame, frames);
            }
            if (flushing && out_size == 0)
                break;
            if (!flushing && left == 0)
                flushing = true;
        }
        // An empty packet puts the decoder into draining mode, so frames it still holds come out.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0)
            take_frame(frame, frames);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return frames;
}

double av_plane_psnr(const uint8_t* a, const uint8_t* b, size_t count)
{
    double square = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = double(a[i]) - double(b[i]);
        square += d * d;
    }
    // The mean squared error is square/count. Four samples each off by one give 10*log10(65025),
    // about 48.1 dB. Identical planes, or a count of zero, give infinity.
    if (square == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / square);
}
