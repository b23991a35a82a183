/*
 * Decodes the DVD LPCM format byte and turns sample groups into interleaved 16-bit stereo, keeping
 * only each sample's top 16 bits. lpcm_to_stereo16 uses lpcm_group_bytes to step from group to
 * group and lpcm_group_samples for the stereo samples each group yields, so the format must come
 * from lpcm_parse_format first.
 */
#include "engine/audio/lpcm.h"

bool lpcm_parse_format(uint8_t format_byte, LpcmFormat* format)
{
    const int32_t quantisation = format_byte >> 6;
    const int32_t rate_code = (format_byte >> 4) & 3;
    // Quantisation code 3 and rate codes 2 and 3 are refused.
    if (quantisation > 2 || rate_code > 1)
        return false;
    format->bits = 16 + 4 * quantisation;
    format->rate = rate_code ? 96000 : 48000;
    format->channels = (format_byte & 7) + 1;
    return true;
}

int32_t lpcm_group_bytes(const LpcmFormat& format)
{
    // Two samples per channel of bits each for 20 and 24 bits.
    if (format.bits == 16)
        return 2 * format.channels;
    // For example, 24-bit stereo gives 24 x 2 x 2 / 8 = 12 bytes, the first 8 of them the top
    // words.
    return format.bits * 2 * format.channels / 8;
}

int32_t lpcm_group_samples(const LpcmFormat& format)
{
    return format.bits == 16 ? 1 : 2;
}

static int16_t be16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

int32_t lpcm_to_stereo16(const LpcmFormat& format, const uint8_t* data,
                         int32_t groups, int16_t* out)
{
    const int32_t channels = format.channels;
    const int32_t per_group = lpcm_group_samples(format);
    const int32_t group_bytes = lpcm_group_bytes(format);
    int32_t written = 0;
    for (int32_t g = 0; g < groups; ++g) {
        // The top 16 bits of every sample lead the group, sample by sample.
        const uint8_t* top = data + g * group_bytes;
        for (int32_t s = 0; s < per_group; ++s) {
            // The top words of sample s start 2 x channels x s bytes into the group; channels past
            // the second are skipped.
            const uint8_t* frame = top + 2 * channels * s;
            const int16_t left = be16(frame);
            const int16_t right = channels > 1 ? be16(frame + 2) : left;
            out[2 * written] = left;
            out[2 * written + 1] = right;
            ++written;
        }
    }
    return written;
}
