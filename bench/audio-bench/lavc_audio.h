// libavcodec's side of the audio comparisons: streams encoded in-process and
// the reference decode loop, shared by the benches.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

struct EncodedStream {
    std::vector<std::vector<uint8_t>> packets;  // one per encoded frame
    std::vector<uint8_t> bytes;                 // the same, back to back
};

// Encodes `seconds` of 48 kHz audio with the named encoder; `fill` writes the
// frame's samples, the first of which is sample `first` of the stream.
bool lavc_encode(const char* encoder, int bit_rate, const char* layout, AVSampleFormat format,
                 int seconds, void (*fill)(AVFrame* frame, int first), EncodedStream* out);

// Decodes every packet with the named decoder; `option`/`value` (may be
// null) is one decoder option.
void lavc_decode_all(const char* decoder, const EncodedStream& stream, const char* option,
                     const char* value);

// Times ours and libavcodec's in alternating rounds, best of each: on a
// shared machine a burst of load then falls on both sides alike.
void bench_alternating(int rounds, void (*ours)(void*), void (*lavc)(void*), void* context,
                       double* ours_seconds, double* lavc_seconds);
