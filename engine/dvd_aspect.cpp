// The display aspect of a sequence, from its header's aspect code.
#include "engine/dvd_internal.h"
#include "engine/video/mpeg2_state.h"

namespace {

// ISO/IEC 13818-2 Table 6-3: aspect_ratio_information 2-4 give the display
// aspect ratio (width / height); 1 means square samples.
constexpr int32_t kSquareSamples = 1;
constexpr double kMpeg2DisplayAspect[5] = {0, 0, 4.0 / 3.0, 16.0 / 9.0, 2.21};

// ISO/IEC 11172-2, 2.4.3.2, pel_aspect_ratio: the height / width of one
// sample (code 3 is 16:9 on 625 lines, 8 CCIR 601 on 625 lines, 12 CCIR
// 601 on 525 lines); 0 and 15 are forbidden or reserved.
constexpr double kMpeg1PelAspect[16] = {
    0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
    0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 0,
};

}  // namespace

double dvd_sequence_display_aspect()
{
    const Mpeg2SequenceFields& s = g_mpeg2;
    if (s.horizontal_size <= 0 || s.vertical_size <= 0)
        return 0;
    const int32_t code = s.aspect_ratio_information & 15;
    const double frame = double(s.horizontal_size) / s.vertical_size;
    if (!s.mpeg2) {
        const double pel = kMpeg1PelAspect[code];
        return pel > 0 ? frame / pel : 0;
    }
    if (code == kSquareSamples)
        return frame;
    return code < 5 ? kMpeg2DisplayAspect[code] : 0;
}
