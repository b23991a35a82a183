// The AC-3 decoder's steps, shared by its source files; callers outside
// the decoder use ac3.h.
#pragma once

#include <cstdint>

#include "engine/audio/ac3_state.h"

// Syncframe assembly (ac3_sync.cpp).
int ac3_sync_frame(_AC3_SYNCINFO* syncinfo, const uint8_t** position, const uint8_t* end,
                   int32_t* first_frame_flag);
// Decodes the byte after crc1; returns false for fscod 3 or an undefined
// frmsizecod (the header is then rejected like a CRC failure).
bool ac3_parse_syncinfo(_AC3_SYNCINFO* syncinfo, const uint8_t* bytes);
uint16_t ac3_crc16(const uint8_t* bytes, int32_t count);

// Bit reader over the frame (ac3_bits.cpp); reads past the frame give
// zeros and set the error flag.
void ac3_bits_init(const uint8_t* buffer, int32_t length);
void ac3_skip_bits(uint32_t count);

// Inline: the mantissa loop reads most of a frame's bits through it. The
// frame buffer carries 8 zero bytes past the longest frame, so a load of
// 5 bytes at any position inside the frame stays in the buffer.
inline uint32_t ac3_get_bits(uint32_t count)
{
    Ac3State::Frame& frame = g_ac3.frame;
    const uint32_t position = frame.bit_position;
    if (position + count > frame.bit_limit) [[unlikely]] {
        // A corrupt frame asks for more than it holds: zeros, and the frame is lost.
        frame.error = 1;
        frame.bit_position = frame.bit_limit;
        return 0;
    }
    // The frame buffer has 8 zero bytes past the frame, so an 8-byte load
    // at any byte inside it stays in the buffer.
    uint64_t word;
    __builtin_memcpy(&word, frame.bits + (position >> 3), 8);
    word = __builtin_bswap64(word) << (position & 7);
    frame.bit_position = position + count;
    return count ? static_cast<uint32_t>(word >> (64 - count)) : 0;
}

// Side information (ac3_parse.cpp).
void ac3_parse_bsi(_AC3_BSI* bsi);
void ac3_parse_audblk(const _AC3_BSI* bsi, _AC3_AUDBLK* audblk);

// Exponents (ac3_exponents.cpp).
enum Ac3ExponentKind { kAc3ExpFullBandwidth, kAc3ExpCoupling, kAc3ExpLfe };
void ac3_unpack_exponents(const _AC3_BSI* bsi, _AC3_AUDBLK* audblk);
void ac3_decode_exponent_set(Ac3ExponentKind kind, int strategy, int groups, int absolute,
                             const uint16_t* group_codes, uint16_t* destination);

// Parametric bit allocation (ac3_bit_allocation.cpp).
void ac3_bit_allocate(int fscod, const _AC3_BSI* bsi, _AC3_AUDBLK* audblk);
int ac3_log_add(int a, int b);
int ac3_calc_lowcomp(int lowcomp, int band_psd, int next_band_psd, int band);
void ac3_sanity_check(const _AC3_SYNCINFO* syncinfo, const _AC3_BSI* bsi,
                      const _AC3_AUDBLK* audblk);

// Mantissas, decoupling, rematrixing (ac3_mantissas.cpp).
void ac3_reset_mantissa_groups();
int16_t ac3_get_mantissa(int bap, int dither);
int16_t ac3_dither_value();
void ac3_unpack_mantissas(const _AC3_BSI* bsi, _AC3_AUDBLK* audblk, float (*coefficients)[256]);
void ac3_uncouple_channel(float* coefficients, const _AC3_BSI* bsi, const _AC3_AUDBLK* audblk,
                          int channel);
void ac3_rematrix(const _AC3_AUDBLK* audblk, float (*coefficients)[256]);

// Inverse transform (ac3_imdct.cpp).
void ac3_imdct_init();
void ac3_imdct(const _AC3_BSI* bsi, const uint16_t* blksw, float (*coefficients)[256]);
void ac3_imdct_512(float* coefficients, float* delay);
void ac3_imdct_256(float* coefficients, float* delay);
// The transforms up to the window: 512 windowed values, the first half to
// add to the delay, the second half the next delay.
void ac3_imdct_512_windowed(const float* coefficients, float* windowed);
void ac3_imdct_256_windowed(const float* coefficients, float* windowed);
// samples = 2 (first half + delay); delay = second half.
void ac3_overlap_add(float* samples, float* delay, const float* windowed);

// Downmix (ac3_downmix.cpp): one block to 256 interleaved stereo samples.
void ac3_downmix(const _AC3_AUDBLK* audblk, const _AC3_BSI* bsi,
                 const float (*coefficients)[256], int16_t* destination);
int16_t ac3_round_clip16(double value);

// The same downmix as a matrix, for mixing before the inverse transform
// (both are linear): each output signal is a weighted sum of the A/52 slots;
// the stereo pair is then g x (left - surround x y, right + surround x y),
// y being the Dolby low-pass of the third signal (or left = right = the
// first signal for mono and dual mono).
struct Ac3MixMatrix {
    int outputs;            // 1 (mono), 2 (left, right) or 3 (and the surround feed)
    float weight[3][6];     // by output and slot
    double gain;            // the downmix gain x 32767, or 32767 where nothing is mixed down
    double surround;        // weight of the filtered surround feed (3 outputs)
};
Ac3MixMatrix ac3_mix_matrix(const _AC3_BSI* bsi);
// The stereo block from the output signals' time samples (ac3_downmix.cpp).
void ac3_downmix_signals(const Ac3MixMatrix& matrix, const float (*signals)[256],
                         int16_t* destination);
// Mixes, transforms and overlap-adds one block in the mixed domain, two or
// three transforms in place of one per channel (ac3_downmix_frequency.cpp).
// The delays run on per output signal.
void ac3_downmix_in_frequency(const _AC3_AUDBLK* audblk, const _AC3_BSI* bsi,
                              const float (*coefficients)[256], int16_t* destination);

// Entry (ac3_decode.cpp): silences one frame block (1536 stereo samples)
// and clears the error flag, for a frame that could not be decoded.
void ac3_clear_output(int16_t* frame_block);
