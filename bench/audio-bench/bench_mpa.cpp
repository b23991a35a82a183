// Layer II decoding: our decoder against libavcodec's mp2float on the same
// 60 s of 48 kHz stereo at 384 kbit/s, encoded in-process by libavcodec's
// mp2. Ours takes 2048-byte payloads, as the demultiplexer hands them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/audio-bench/audio_bench.h"
#include "bench/audio-bench/lavc_audio.h"
#include "engine/audio/mpa.h"

namespace {

// Holds the encoded stream that both decoders read, and the checksum that run_ours fills with one
// sample from each payload that produced output.
struct MpaBench {
    EncodedStream stream;
    long long checksum = 0;
};

// Writes packed S16 stereo into data[0], left and right samples interleaved, each channel the sum
// of two tones; the peak sum is 9000 + 4000 = 13000, inside the int16_t range, so the cast never
// wraps.
void fill_tones(AVFrame* frame, int first)
{
    auto* pcm = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double t = (first + i) / 48000.0;
        pcm[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * 6100 * t));
        pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1250 * t) + 3000 * std::sin(2 * M_PI * 11000 * t));
    }
}

void run_ours(void* context)
{
    auto* b = static_cast<MpaBench*>(context);
    const auto& bytes = b->stream.bytes;
    mpa_init();
    long long sum = 0;
    // The stream is cut into 2048-byte slices without regard to frame edges, and the last slice
    // may be shorter: 10000 bytes give slices at 0, 2048, 4096, 6144 and 8192, the last of 1808
    // bytes.
    for (size_t at = 0; at < bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, bytes.size() - at));
        int rate = 0;
        const int produced = mpa_decode_buffer(bytes.data() + at, n, &rate, nullptr);
        if (produced > 0)
            sum += mpa_output()[produced / 4];
    }
    b->checksum = sum;
}

void run_lavc(void* context)
{
    lavc_decode_all("mp2float", static_cast<MpaBench*>(context)->stream, nullptr, nullptr);
}

int bench_mpa(int argc, char** argv)
{
    // The first argument after the name gives the length in seconds; a non-number gives 0 and
    // fails the check below.
    const int seconds = argc >= 1 ? std::atoi(argv[0]) : 60;
    MpaBench b;
    if (seconds <= 0 ||
        !lavc_encode("mp2", 384000, "stereo", AV_SAMPLE_FMT_S16, seconds, fill_tones, &b.stream)) {
        std::printf("could not encode the input\n");
        return 1;
    }
    double ours = 0, lavc = 0;
    bench_alternating(7, run_ours, run_lavc, &b, &ours, &lavc);
    std::printf("%d s of 48 kHz stereo Layer II at 384 kbit/s (%zu frames)\n", seconds, b.stream.packets.size());
    std::printf("ours (mpa_decode_buffer): %.3f s\n", ours);
    std::printf("libavcodec mp2float:      %.3f s\n", lavc);
    // FFmpeg's time over ours: above 1 when ours was faster.
    std::printf("ratio=%.3f\n", lavc / ours);
    return 0;
}

const AudioBench kBench("mpa", bench_mpa);

}  // namespace
