/*
 * Runs our decoder and libavcodec's on one elementary stream and returns both results as YuvFrame
 * values, with two ways to compare them. our_decode passes record as the per-picture callback.
 * record reaches the result's vector through g_recorded, which our_decode sets only for the length
 * of the call, so nested or concurrent use would mix results. record crops each store to the
 * displayed size with copy_planes, taking sizes and strides from g_mpeg2, while lavc_decode moves
 * libavcodec's planes into YuvFrame.
 */
#include "tests/engine/video/decode/decode_support.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/video/mpeg2_picture_stream.h"
#include "engine/video/mpeg2_state.h"
#include "tests/engine/video/support/avcodec_video.h"

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the callers check for.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

YuvFrame copy_planes(const uint8_t* const planes[3], const int strides[3], int width, int height)
{
    YuvFrame f;
    f.width = width;
    f.height = height;
    // Chroma sizes round up, so a width of 721 gives 361 chroma columns.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    f.y.resize(size_t(width) * height);
    f.u.resize(size_t(cw) * ch);
    f.v.resize(size_t(cw) * ch);
    // The copy goes row by row, so any padding past the width in each source row is left behind.
    for (int r = 0; r < height; ++r)
        std::memcpy(&f.y[size_t(r) * width], planes[0] + size_t(r) * strides[0], width);
    for (int r = 0; r < ch; ++r) {
        std::memcpy(&f.u[size_t(r) * cw], planes[1] + size_t(r) * strides[1], cw);
        std::memcpy(&f.v[size_t(r) * cw], planes[2] + size_t(r) * strides[2], cw);
    }
    return f;
}

std::vector<YuvFrame>* g_recorded = nullptr;

void record(const _FRAME_STORE& store, int32_t number)
{
    const uint8_t* planes[3] = {store.y, store.cb, store.cr};
    // Luma rows are coded_width apart and chroma rows chroma_width apart; only horizontal_size by
    // vertical_size is kept.
    const int strides[3] = {g_mpeg2.coded_width, g_mpeg2.chroma_width, g_mpeg2.chroma_width};
    YuvFrame f = copy_planes(planes, strides, g_mpeg2.horizontal_size, g_mpeg2.vertical_size);
    f.number = number;
    g_recorded->push_back(std::move(f));
}

}  // namespace

std::vector<YuvFrame> lavc_decode(const std::vector<uint8_t>& stream, const std::string& idct, bool fast)
{
    AvVideoOptions options;
    // "auto" is handed over as an empty option.
    options.idct = idct == "auto" ? "" : idct;
    options.fast = fast;
    std::vector<YuvFrame> out;
    for (AvVideoFrame& f : av_decode_video(stream, options)) {
        YuvFrame frame;
        frame.width = f.width;
        frame.height = f.height;
        frame.y = std::move(f.y);
        frame.u = std::move(f.cb);
        frame.v = std::move(f.cr);
        out.push_back(std::move(frame));
    }
    return out;
}

OurDecode our_decode(const std::vector<uint8_t>& stream, int32_t idct_choice)
{
    OurDecode result;
    g_recorded = &result.frames;
    const Mpeg2StreamResult r = mpeg2_decode_memory_stream(stream.data(), stream.size(), idct_choice, record);
    g_recorded = nullptr;
    result.set_up = r.set_up;
    result.fault = r.fault;
    return result;
}

double luma_psnr(const YuvFrame& a, const YuvFrame& b)
{
    if (a.y.size() != b.y.size() || a.y.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.y.size(); ++i) {
        const double d = double(a.y[i]) - double(b.y[i]);
        sum += d * d;
    }
    // Identical planes give 99 in place of an infinite value; a mean squared error of 1 gives 10 *
    // log10(65025), about 48.1 dB.
    if (sum == 0.0)
        return 99.0;
    const double mse = sum / double(a.y.size());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool same_picture(const YuvFrame& a, const YuvFrame& b)
{
    return a.y == b.y && a.u == b.u && a.v == b.v;
}
