// Layer I audio data (ISO/IEC 11172-3 2.4.1.5 and 2.4.3.2): allocation,
// scale factors and 12 blocks of one sample per sub-band.
#include <cstddef>

#include "engine/audio/mpa_internal.h"

// Reads the 4-bit allocations, checks the CRC, reads one 6-bit scale factor per allocated sub-band
// and channel, then reads 12 blocks of one sample per sub-band and synthesises each block as soon
// as it is read. A CRC mismatch returns before the output grows, so earlier frames of the call
// keep their samples.
bool mpa_decode_layer1(const uint8_t* frame)
{
    const _MPA_HEADER& header = g_mpa.stream.header;
    _MPA_BITS* bits = &g_mpa.bits;
    const int channels = header.channels;
    // In joint stereo, mode_extension 0 to 3 gives a bound of 4, 8, 12 or 16. For example,
    // extension 2 makes sub-bands 12 to 31 share one allocation and one code per block.
    const int bound = header.mode == 1 ? 4 + 4 * header.mode_extension : 32;

    // Allocation a: a + 1 bits per sample, 0 none; shared from the bound on.
    int allocation[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch)
                allocation[ch][sb] = static_cast<int>(mpa_get_bits(bits, 4));
        } else {
            allocation[0][sb] = allocation[1][sb] = static_cast<int>(mpa_get_bits(bits, 4));
        }
    }
    // The protected bits are exactly the allocation bits read so far. The position counts from the
    // start of the payload, which is already past the CRC word.
    if (header.crc_flag &&
        !mpa_crc_matches(frame, header.body_length + 4, bits->position))
        return false;

    float scale[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            const int a = allocation[ch][sb];
            if (a != 0) {
                // An allocation of a gives 2^(a+1) - 1 levels: a = 1 gives 3 and a = 14 gives
                // 32767. The 32767 * 2 / levels factor brings a requantised code into the 16-bit
                // range.
                const int levels = (2 << a) - 1;
                scale[ch][sb] = static_cast<float>(
                    mpa_scale_factor(static_cast<int>(mpa_get_bits(bits, 6))) *
                    (32767.0 * 2.0 / levels));
            }
        }
    }

    float samples[2][32];
    const std::size_t start = g_mpa.output.size();
    // 12 blocks of 32 stereo pairs make 768 values, appended after the samples already in the
    // output.
    g_mpa.output.resize(start + 12 * 32 * 2);
    int16_t* out = g_mpa.output.data() + start;
    for (int block = 0; block < 12; ++block) {
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    const int a = allocation[ch][sb];
                    float value = 0.0f;
                    if (a != 0) {
                        const int code = static_cast<int>(mpa_get_bits(bits, a + 1));
                        value = static_cast<float>(code - (1 << a) + 1) * scale[ch][sb];
                    }
                    samples[ch][sb] = value;
                }
            } else {
                const int a = allocation[0][sb];
                int fraction = 0;
                // The shared code is scaled by each channel's own factor. The second channel's
                // scale factor was read because its allocation was copied.
                if (a != 0)
                    fraction = static_cast<int>(mpa_get_bits(bits, a + 1)) - (1 << a) + 1;
                for (int ch = 0; ch < channels; ++ch)
                    samples[ch][sb] = static_cast<float>(fraction) * scale[ch][sb];
            }
        }
        // Block k fills out[64k] to out[64k + 63].
        mpa_synth_filter(samples, channels, out + block * 64);
    }
    return true;
}
