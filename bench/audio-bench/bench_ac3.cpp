// AC-3 decoding: our decoder against libavcodec's ac3 (float) decoder on the
// same 5.1 stream at 448 kbit/s, encoded in-process by libavcodec's ac3
// encoder. Ours takes 2048-byte payloads, as the demultiplexer hands them,
// and mixes down to stereo; libavcodec gives the six channels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/audio-bench/audio_bench.h"
#include "bench/audio-bench/lavc_audio.h"
#include "engine/audio/ac3.h"

namespace {

struct Ac3Bench {
    EncodedStream stream;
    long long checksum = 0;
};

// A tone per channel with a little noise, so every band carries bits.
void fill_tones_and_noise(AVFrame* frame, int first)
{
    uint32_t noise = 1u + static_cast<uint32_t>(first);
    for (int ch = 0; ch < 6; ++ch) {
        auto* pcm = reinterpret_cast<float*>(frame->data[ch]);
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double t = (first + i) / 48000.0;
            noise = noise * 1664525u + 1013904223u;
            pcm[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * (300.0 + 450.0 * ch) * t) +
                                        0.02 * ((noise >> 8) / double(1 << 24) - 0.5));
        }
    }
}

void run_ours(void* context)
{
    auto* b = static_cast<Ac3Bench*>(context);
    const auto& bytes = b->stream.bytes;
    ac3_init();
    long long sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, bytes.size() - at));
        int32_t flag = 1;
        const int produced = ac3_decode_buffer(bytes.data() + at, n, &flag);
        if (produced > 0)
            sum += reinterpret_cast<const int16_t*>(ac3_output_area())[produced / 4];
    }
    b->checksum = sum;
}

void run_lavc(void* context)
{
    lavc_decode_all("ac3", static_cast<Ac3Bench*>(context)->stream, "drc_scale", "0");
}

int bench_ac3(int argc, char** argv)
{
    const int seconds = argc >= 1 ? std::atoi(argv[0]) : 60;
    Ac3Bench b;
    if (seconds <= 0 || !lavc_encode("ac3", 448000, "5.1", AV_SAMPLE_FMT_FLTP, seconds,
                                     fill_tones_and_noise, &b.stream)) {
        std::printf("could not encode the input\n");
        return 1;
    }
    double ours = 0, lavc = 0;
    bench_alternating(7, run_ours, run_lavc, &b, &ours, &lavc);
    std::printf("%d s of 48 kHz 5.1 AC-3 at 448 kbit/s (%zu frames)\n", seconds, b.stream.packets.size());
    std::printf("ours (ac3_decode_buffer, to stereo): %.3f s\n", ours);
    std::printf("libavcodec ac3 (six channels):       %.3f s\n", lavc);
    std::printf("ratio=%.3f\n", lavc / ours);
    return 0;
}

const AudioBench kBench("ac3", bench_ac3);

}  // namespace
