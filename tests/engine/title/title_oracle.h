// libavformat/libavcodec as the oracle of the title decoder's tests: the
// pictures and one audio track of a program-stream file, in display order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OraclePicture {
    std::vector<uint8_t> y, u, v;   // packed planes, 4:2:0
    int width = 0;                  // the luma plane's size
    int height = 0;
};

struct OracleMedia {
    int width = 0;
    int height = 0;
    int picture_count = 0;          // pictures decoded (also those not kept)
    std::vector<OraclePicture> pictures;
    int sample_rate = 0;
    std::vector<int16_t> pcm;       // interleaved stereo s16 of the chosen track
};

// Decodes the first video stream (at most max_pictures, -1: all) and the
// audio stream whose id is audio_id (-1: none) of the file.
OracleMedia oracle_decode(const std::string& path, int audio_id, int max_pictures = -1);

// The pictures libavcodec counts, as ffprobe -count_frames does.
int oracle_count_pictures(const std::string& path);

double plane_psnr(const uint8_t* a, const uint8_t* b, size_t count);

// Signal-to-noise ratio of `ours` against `reference` over their common
// part, after shifting `ours` by the lag (in stereo samples, within
// +-max_lag) that matches best.
double aligned_snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& ours,
                      int max_lag, int* lag_out = nullptr);
