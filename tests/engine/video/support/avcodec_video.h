// libavcodec as the reference MPEG-1/MPEG-2 video decoder of the tests:
// decodes an elementary stream held in memory into frames in display order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AvVideoFrame {
    int width = 0;
    int height = 0;
    int pict_type = 0;           // 1 I, 2 P, 3 B
    bool interlaced = false;
    bool top_field_first = false;
    int repeat_pict = 0;
    std::vector<uint8_t> y, cb, cr;   // packed planes: width x height, chroma halved
};

struct AvVideoOptions {
    bool mpeg1 = false;          // mpeg1video decoder instead of mpeg2video
    std::string idct;            // libavcodec "idct" option ("" = default)
    bool fast = false;           // flags2 +fast
};

// Decodes the whole stream (flushing at the end). `error` receives a
// description when the decoder refused something; frames decoded up to then
// are returned.
std::vector<AvVideoFrame> av_decode_video(const std::vector<uint8_t>& stream,
                                          const AvVideoOptions& options, std::string* error = nullptr);

// Peak signal-to-noise ratio of two 8-bit planes (infinity when equal).
double av_plane_psnr(const uint8_t* a, const uint8_t* b, size_t count);
