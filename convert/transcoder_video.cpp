// Video output: deinterlacing, dropping and repeating pictures against the
// run's clock, crop, pad or scale, and the encoder.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"

void DeinterlacePlane(const uint8_t* source, int source_linesize, uint8_t* target, int target_linesize,
                      int width, int height)
{
    // Even lines stay; each odd line becomes the vertical 5-tap low-pass
    // (-1, 4, 2, 4, -1) / 8 around it, lines past the edges repeating the
    // edge line.
    auto line = [&](int y) { return source + ptrdiff_t(std::clamp(y, 0, height - 1)) * source_linesize; };
    for (int y = 0; y < height; ++y) {
        uint8_t* out = target + ptrdiff_t(y) * target_linesize;
        if (y % 2 == 0) {
            std::memcpy(out, line(y), size_t(width));
            continue;
        }
        const uint8_t* m2 = line(y - 2);
        const uint8_t* m1 = line(y - 1);
        const uint8_t* c0 = line(y);
        const uint8_t* p1 = line(y + 1);
        const uint8_t* p2 = line(y + 2);
        for (int x = 0; x < width; ++x) {
            const int sum = -m2[x] + 4 * m1[x] + 2 * c0[x] + 4 * p1[x] - p2[x];
            out[x] = uint8_t(std::clamp((sum + 4) >> 3, 0, 255));
        }
    }
}

void PreprocessFrame(TranscodeRun& run, RunPicture* picture)
{
    if (!run.job->deinterlace)
        return;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(picture->format);
    const int chroma_w = AV_CEIL_RSHIFT(picture->width, d->log2_chroma_w);
    const int chroma_h = AV_CEIL_RSHIFT(picture->height, d->log2_chroma_h);
    const size_t luma = size_t(picture->width) * size_t(picture->height);
    const size_t chroma = size_t(chroma_w) * size_t(chroma_h);
    run.deinterlaced.resize(luma + 2 * chroma);
    uint8_t* planes[3] = {run.deinterlaced.data(), run.deinterlaced.data() + luma,
                          run.deinterlaced.data() + luma + chroma};
    DeinterlacePlane(picture->data[0], picture->linesize[0], planes[0], picture->width, picture->width,
                     picture->height);
    for (int i = 1; i < 3; ++i)
        DeinterlacePlane(picture->data[i], picture->linesize[i], planes[i], chroma_w, chroma_w, chroma_h);
    for (int i = 0; i < 3; ++i)
        picture->data[i] = planes[i];
    picture->linesize[0] = picture->width;
    picture->linesize[1] = picture->linesize[2] = chroma_w;
}

void FillPadBorders(uint8_t* const data[3], const int linesize[3], const std::array<int, 3>& colour,
                    int pad_right, int pad_left, int pad_bottom, int pad_top, int width, int height)
{
    // Every plane is addressed through its own line size, so the picture may
    // have any alignment.
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        const uint8_t c = uint8_t(colour[size_t(i)]);
        const int plane_w = width >> shift;
        const int plane_h = height >> shift;
        const int top = pad_top >> shift, bottom = pad_bottom >> shift;
        const int left = pad_left >> shift, right = pad_right >> shift;
        for (int y = 0; y < plane_h; ++y) {
            uint8_t* row = data[i] + ptrdiff_t(y) * linesize[i];
            if (y < top || y >= plane_h - bottom) {
                std::memset(row, c, size_t(plane_w));
                continue;
            }
            std::memset(row, c, size_t(left));
            std::memset(row + plane_w - right, c, size_t(right));
        }
    }
}

namespace {

int chroma_shift_w(AVPixelFormat format) { return av_pix_fmt_desc_get(format)->log2_chroma_w; }
int chroma_shift_h(AVPixelFormat format) { return av_pix_fmt_desc_get(format)->log2_chroma_h; }

// The picture in another pixel format at the same size, in the stream's
// conversion buffer; false when swscale cannot do it.
bool convert_picture(_OUTPUT_STREAM& ost, const RunPicture& in, AVPixelFormat format, RunPicture* out)
{
    ost.convert_ctx = sws_getCachedContext(ost.convert_ctx, in.width, in.height, in.format, in.width,
                                           in.height, format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const int size = av_image_get_buffer_size(format, in.width, in.height, 1);
    if (!ost.convert_ctx || size < 0)
        return false;
    ost.convert_buffer.resize(size_t(size));
    *out = in;
    out->format = format;
    av_image_fill_arrays(out->data, out->linesize, ost.convert_buffer.data(), format, in.width,
                         in.height, 1);
    sws_scale(ost.convert_ctx, in.data, in.linesize, 0, in.height, out->data, out->linesize);
    return true;
}

RunPicture scratch_picture(const _OUTPUT_STREAM& ost, const RunPicture& like)
{
    RunPicture p = like;
    for (int i = 0; i < 4; ++i) {
        p.data[i] = ost.pict_tmp[i];
        p.linesize[i] = ost.pict_tmp_linesize[i];
    }
    p.format = AV_PIX_FMT_YUV420P;
    p.width = ost.encoder->width;
    p.height = ost.encoder->height;
    return p;
}

// The frame the encoder takes, ready to be written; null when it cannot be
// had. The encoder takes a reference to a frame that owns its buffer, where
// a picture it does not own would be copied into a new buffer for every
// picture. The layout is the one that copy had (av_frame_get_buffer's), so
// the encoder sees its input as before.
AVFrame* writable_encoder_frame(_OUTPUT_STREAM& ost, AVPixelFormat format)
{
    AVCodecContext* c = ost.encoder;
    std::unique_ptr<AVFrame, EncoderFrameDeleter>& frame = ost.encoder_frame;
    if (frame && (frame->format != format || frame->width != c->width || frame->height != c->height))
        frame.reset();
    if (!frame) {
        frame.reset(av_frame_alloc());
        if (!frame)
            return nullptr;
        frame->format = format;
        frame->width = c->width;
        frame->height = c->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            frame.reset();
            return nullptr;
        }
    }
    // An encoder that kept a reference to the last picture gets a new
    // buffer rather than having it overwritten.
    if (av_frame_make_writable(frame.get()) < 0)
        return nullptr;
    return frame.get();
}

// The 4:2:0 picture of the encoder's size that the scaling and padding
// write: the encoder's frame itself when the encoder takes 4:2:0, so that
// the result needs no further copy; else the stream's scratch picture.
RunPicture scaling_target(_OUTPUT_STREAM& ost, const RunPicture& like)
{
    if (ost.encoder->pix_fmt == AV_PIX_FMT_YUV420P) {
        if (const AVFrame* frame = writable_encoder_frame(ost, AV_PIX_FMT_YUV420P)) {
            RunPicture p = like;
            for (int i = 0; i < 4; ++i) {
                p.data[i] = frame->data[i];
                p.linesize[i] = frame->linesize[i];
            }
            p.format = AV_PIX_FMT_YUV420P;
            p.width = frame->width;
            p.height = frame->height;
            return p;
        }
    }
    return scratch_picture(ost, like);
}

// The picture as the encoder takes it; false when it cannot be made (the
// picture is then skipped for this stream).
bool final_picture(TranscodeRun& run, _OUTPUT_STREAM& ost, const RunPicture& picture, RunPicture* out)
{
    const AVPixelFormat encoder_format = ost.encoder->pix_fmt;
    const std::array<int, 3>& pad_yuv = run.job->pad_yuv;
    if (ost.video_resample) {
        // Crop by starting the source further in, pad by writing the scaled
        // picture further in.
        const int cw = chroma_shift_w(picture.format), ch = chroma_shift_h(picture.format);
        const int crop_top = run.job->crop_top, crop_left = run.job->crop_left;
        const int source_h = picture.height - crop_top - run.job->crop_bottom;
        const uint8_t* source[3] = {
            picture.data[0] + ptrdiff_t(crop_top) * picture.linesize[0] + crop_left,
            picture.data[1] + ptrdiff_t(crop_top >> ch) * picture.linesize[1] + (crop_left >> cw),
            picture.data[2] + ptrdiff_t(crop_top >> ch) * picture.linesize[2] + (crop_left >> cw)};
        RunPicture scaled = scaling_target(ost, picture);
        uint8_t* target[3] = {
            scaled.data[0] + ptrdiff_t(ost.pad_top) * scaled.linesize[0] + ost.pad_left,
            scaled.data[1] + ptrdiff_t(ost.pad_top >> 1) * scaled.linesize[1] + (ost.pad_left >> 1),
            scaled.data[2] + ptrdiff_t(ost.pad_top >> 1) * scaled.linesize[2] + (ost.pad_left >> 1)};
        sws_scale(ost.resample_ctx, source, picture.linesize, 0, source_h, target, scaled.linesize);
        if (ost.pad_top || ost.pad_bottom || ost.pad_left || ost.pad_right)
            FillPadBorders(scaled.data, scaled.linesize, pad_yuv, ost.pad_right, ost.pad_left,
                           ost.pad_bottom, ost.pad_top, scaled.width, scaled.height);
        if (encoder_format == AV_PIX_FMT_YUV420P) {
            *out = scaled;
            return true;
        }
        return convert_picture(ost, scaled, encoder_format, out);
    }
    RunPicture source = picture;
    const AVPixelFormat wanted = ost.video_pad ? AV_PIX_FMT_YUV420P : encoder_format;
    if (source.format != wanted && !convert_picture(ost, picture, wanted, &source))
        return false;
    if (ost.video_crop) {
        const int cw = chroma_shift_w(source.format), ch = chroma_shift_h(source.format);
        *out = source;
        out->data[0] += ptrdiff_t(ost.crop_top) * source.linesize[0] + ost.crop_left;
        for (int i = 1; i < 3; ++i)
            out->data[i] += ptrdiff_t(ost.crop_top >> ch) * source.linesize[i] + (ost.crop_left >> cw);
        out->width = ost.encoder->width;
        out->height = ost.encoder->height;
        return true;
    }
    if (ost.video_pad) {
        RunPicture padded = scaling_target(ost, source);
        for (int i = 0; i < 3; ++i) {
            const int shift = i == 0 ? 0 : 1;
            const int rows = source.height >> shift;
            const int bytes = source.width >> shift;
            uint8_t* to = padded.data[i] + ptrdiff_t(ost.pad_top >> shift) * padded.linesize[i] +
                          (ost.pad_left >> shift);
            for (int y = 0; y < rows; ++y)
                std::memcpy(to + ptrdiff_t(y) * padded.linesize[i],
                            source.data[i] + ptrdiff_t(y) * source.linesize[i], size_t(bytes));
        }
        FillPadBorders(padded.data, padded.linesize, pad_yuv, ost.pad_right, ost.pad_left,
                       ost.pad_bottom, ost.pad_top, padded.width, padded.height);
        if (encoder_format == AV_PIX_FMT_YUV420P) {
            *out = padded;
            return true;
        }
        return convert_picture(ost, padded, encoder_format, out);
    }
    *out = source;
    return true;
}

// Halves go away from zero, as lrint does not.
int64_t round_half_away(double value) { return int64_t(std::llround(value)); }

}  // namespace

void EncodeVideoFrame(TranscodeRun& run, const RunPicture& picture, _OUTPUT_STREAM& ost)
{
    _JOB_OPTIONS& job = *run.job;
    AVCodecContext* c = ost.encoder;
    const double position = GetClockSeconds(run) / av_q2d(c->time_base);
    int64_t copies = 1;
    if (job.video_sync_method) {
        const double d = position - double(ost.sync_pts);
        if (d < -1.1) {
            copies = 0;
            ++job.frames_dropped;
        } else if (d > 1.1) {
            copies = round_half_away(d);
            if (copies > 1)
                job.frames_duplicated += int(copies);
        }
    } else {
        ost.sync_pts = round_half_away(position);
    }
    if (copies <= 0)
        return;
    RunPicture final;
    if (!final_picture(run, ost, picture, &final))
        return;
    AVFrame* frame = writable_encoder_frame(ost, final.format);
    if (!frame)
        return;
    // Scaled and padded pictures are already in the frame; the others are
    // copied into it.
    if (final.data[0] != frame->data[0])
        av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(final.data), final.linesize,
                      final.format, c->width, c->height);
    frame->interlaced_frame = picture.interlaced;
    frame->top_field_first =
        (c->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) ? picture.top_field_first : 0;
    frame->quality = int(ost.quality);
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    for (int64_t i = 0; i < copies && !run.failed; ++i) {
        frame->pts = ost.sync_pts;
        if (!SendToEncoder(run, ost, frame))
            break;
        ++ost.sync_pts;
        ++ost.frame_number;
    }
}
