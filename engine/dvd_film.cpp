// The source frame rate of a sequence, lengths in pictures at a rate, and
// film detection.
#include <cmath>

#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_headers.h"

namespace {

// frame_rate_code 1-8 of ISO/IEC 13818-2 Table 6-4 as exact ratios.
constexpr FrameRate kSequenceRates[9] = {
    {0, 1}, {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1},
};

}  // namespace

double dvd_sequence_frame_rate()
{
    const double decoded = g_mpeg2.frame_rate;
    const int32_t code = g_mpeg2.frame_rate_code;
    if (code >= 1 && code <= 8) {
        const double exact = kSequenceRates[code].value();
        // The decoder's value includes MPEG-2's frame_rate_extension; only
        // where that is 1:1 is the exact ratio the same rate.
        if (std::fabs(exact - decoded) < 0.01)
            return exact;
    }
    return decoded;
}

bool dvd_is_ntsc_video_rate(double rate)
{
    return std::fabs(rate - FrameRateTable[3].value()) < 0.01;
}

double dvd_frames_to_seconds(int64_t frames, double rate)
{
    if (frames <= 0 || !(rate > 0))
        return 0;
    for (const FrameRate& target : FrameRateTable) {
        if (std::fabs(target.value() - rate) >= 0.01)
            continue;
        double seconds = double(frames) * target.den / target.num;
        // The quotient is rounded to the nearest double, which may lie just
        // below the exact length; one step up at a time until it counts whole.
        while (std::floor(seconds * target.num / target.den) < double(frames))
            seconds = std::nextafter(seconds, HUGE_VAL);
        return seconds;
    }
    return double(frames) / rate;
}

double dvd_detect_film(double rate, int32_t detect_film, int32_t force_film, int32_t* film)
{
    int32_t flag = 0;
    if (dvd_is_ntsc_video_rate(rate) && detect_film) {
        flag = force_film ? 1 : 0;
        for (int32_t i = 0; i < kFilmDetectPictures && !flag; ++i) {
            if (!mpeg2_next_picture())
                break;
            flag = g_mpeg2.repeat_first_field ? 1 : 0;
        }
    }
    if (film)
        *film = flag;
    return flag ? FrameRateTable[0].value() : rate;
}
