// Test-side helpers: MPEG audio made by libavcodec's encoders in-process,
// libavcodec's decoders as the reference, and PCM comparison.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Packets = std::vector<std::vector<uint8_t>>;

// Encodes interleaved 16-bit PCM with the named libavcodec encoder ("mp2",
// "libtwolame", "libmp3lame"); one packet per frame. Private options as
// name -> value. Empty on failure (the test reports it).
Packets encode_audio(const std::string& encoder, int rate, int channels, int bit_rate,
                     const std::vector<int16_t>& pcm,
                     const std::map<std::string, std::string>& options = {});

// Decodes frame packets with the named libavcodec decoder ("mp2float",
// "mp1float"): float output x 32767, rounded and clipped, as interleaved
// stereo (mono duplicated), the scale of our decoder's output.
std::vector<int16_t> reference_decode(const std::string& decoder, const Packets& packets);

std::vector<uint8_t> concatenate(const Packets& packets);

// Interleaved test signal: per channel a few sines and a little noise,
// peaking near -6 dBFS; `variant` changes the tones of the right channel.
std::vector<int16_t> test_signal(int rate, int channels, int seconds_tenths, int variant = 0);

struct PcmComparison {
    size_t count = 0;
    int max_diff = 0;
    double within_one = 0.0;  // fraction of values within 1 LSB
    double snr_db = 0.0;      // reference power over difference power
};
PcmComparison compare_pcm(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference);

// Runs our decoder over the bytes in payload-sized chunks (mpa_init first)
// and gathers its output.
std::vector<int16_t> decode_ours(const std::vector<uint8_t>& bytes, size_t chunk = 2048,
                                 int* rate_out = nullptr);
