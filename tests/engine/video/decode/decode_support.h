// Helpers of the picture decoder's tests: our decoder and libavcodec's on
// the same elementary stream, frames cropped to the displayed size, PSNR.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One 4:2:0 picture, visible area only, rows without gaps.
struct YuvFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
    int number = -1;   // our decoder's picture number
};

std::vector<uint8_t> read_file(const std::filesystem::path& path);

// libavcodec's MPEG-1/2 decoder on one thread. `idct`: the value of its
// "idct" option ("auto", "simple", "int", ...); `fast`: flags2 +fast.
std::vector<YuvFrame> lavc_decode(const std::vector<uint8_t>& stream, const std::string& idct = "auto",
                                  bool fast = false);

struct OurDecode {
    std::vector<YuvFrame> frames;
    int32_t set_up = 0;
    int32_t fault = 0;
};
// Our decoder through the elementary-stream road with an IDCT choice.
OurDecode our_decode(const std::vector<uint8_t>& stream, int32_t idct_choice);

// Y-plane PSNR in dB (99 for identical planes).
double luma_psnr(const YuvFrame& a, const YuvFrame& b);
// All three planes identical.
bool same_picture(const YuvFrame& a, const YuvFrame& b);
