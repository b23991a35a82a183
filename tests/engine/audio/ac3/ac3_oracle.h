// Test-side helpers for the AC-3 decoder: streams made in-process by
// libavcodec's ac3 encoder, libavcodec's ac3 decoder as the oracle, a small
// bit rewriter for what the encoder never sets (block switching, dither
// off) and the downmix model applied to the oracle's channels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Ac3Frame = std::vector<uint8_t>;

struct Ac3EncodeRequest {
    std::string layout;   // ffmpeg channel layout name, e.g. "5.1"
    int sample_rate = 48000;
    int bit_rate = 448000;
    std::vector<std::pair<std::string, std::string>> options;   // encoder options
    double seconds = 1.0;
    double level = 0.25;  // peak of each channel's tone
};

// Encodes a synthetic signal (a different tone and noise per channel, with
// bursts so exponent strategies vary); one syncframe per entry.
std::vector<Ac3Frame> ac3_encode(const Ac3EncodeRequest& request);

std::vector<uint8_t> ac3_join(const std::vector<Ac3Frame>& frames);

// libavcodec's decode (drc_scale 0) with its channels rearranged into A/52
// slots: 0..4 the full-bandwidth channels in A/52 order, 5 the LFE.
struct OracleAudio {
    int acmod = -1;
    int lfeon = 0;
    std::vector<float> slot[6];
};
OracleAudio ac3_oracle_decode(const std::vector<Ac3Frame>& frames);

// The header fields the downmix needs, read straight from a frame.
struct Ac3HeaderFields {
    int fscod, frmsizecod, acmod, cmixlev, surmixlev, lfeon, nfchans;
};
Ac3HeaderFields ac3_read_header(const Ac3Frame& frame);

// The frame CRC by polynomial division, bit by bit (the decoder uses tables).
uint16_t ac3_reference_crc16(const uint8_t* bytes, size_t count);
// Sets crc1 and crc2 so the frame is valid again after an edit.
void ac3_fix_crcs(Ac3Frame& frame);

// Where our decoder saw each block's parts, in bits from the sync word.
struct Ac3BlockBits {
    uint32_t start, deltbaie, skiple;
};
// [frame][block], decoding `frames` with our decoder through its block hook.
std::vector<std::vector<Ac3BlockBits>> ac3_block_offsets(const std::vector<Ac3Frame>& frames);

// Bit access and insertion on a frame, most significant bit first.
uint32_t ac3_frame_bits(const Ac3Frame& frame, uint32_t at, int count);
void ac3_set_frame_bits(Ac3Frame& frame, uint32_t at, int count, uint32_t value);
// Inserts `count` bits of `value` at bit `at`; the frame keeps its size (the
// last bits fall off), so there must be room at its end.
void ac3_insert_frame_bits(Ac3Frame& frame, uint32_t at, int count, uint32_t value);
// Re-labels the frame with a larger frmsizecod and pads it with zeros:
// room for inserted fields. CRCs are not fixed.
void ac3_grow_frame(Ac3Frame& frame, int frmsizecod);

// Rewrites every block: dithflag cleared for all channels, blksw set where
// `short_blocks(frame, block, channel)` says so; then fixes the CRCs.
void ac3_rewrite(std::vector<Ac3Frame>& frames, bool (*short_blocks)(int, int, int));

// Our decoder's pre-downmix slots and 16-bit output over a whole stream.
// With `watch_channels` false no block hook is set, so the decoder mixes
// before the transform and the slots stay empty.
struct OursAudio {
    int acmod = -1;
    int lfeon = 0;
    std::vector<double> slot[6];
    std::vector<int16_t> pcm;   // interleaved stereo
};
OursAudio ac3_ours_decode(const std::vector<uint8_t>& stream, double gain, int dolby,
                          bool watch_channels = true);

// The downmix model in double precision over A/52 slots, rounded to 16
// bits: what our output must be when fed the same slots.
std::vector<int16_t> ac3_model_downmix(int acmod, int lfeon, const std::vector<double> (&slot)[6],
                                       int cmixlev, int surmixlev, double gain, int dolby);
std::vector<int16_t> ac3_model_downmix(const OracleAudio& audio, int cmixlev, int surmixlev,
                                       double gain, int dolby);

// 10 log10(signal energy / error energy); 200 when exact.
double ac3_snr_db(const std::vector<float>& reference, const std::vector<double>& test);
