// 48 kHz -> 44.1 kHz: our resampler (rows of modes 1, 2 and 4) against
// libswresample doing the same conversion with a filter of the same length
// as mode 4 (446 taps) and with its defaults, on 60 s of stereo. The ratio
// compares mode 4 with the equally long libswresample filter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "bench/audio-bench/audio_bench.h"
#include "engine/audio/resample.h"
#include "engine/audio/resample_state.h"
#include "engine/engine_globals.h"

namespace {

struct ResampleBench {
    std::vector<int16_t> input;
    std::vector<int16_t> output;
    long long produced = 0;
    int filter_size = 0;  // libswresample; 0 keeps its default
};

void count_output(int bytes, const int16_t*)
{
    (void)bytes;
}

void run_ours(void* context)
{
    auto* b = static_cast<ResampleBench*>(context);
    // Build the filter in every run, as swr_init does on the other side.
    g_resample.filter = ResampleFilter{};
    resample_init();
    // 4608 bytes: one Layer II frame's worth per push.
    for (size_t at = 0; at < b->input.size(); at += 2304) {
        const size_t n = std::min<size_t>(2304, b->input.size() - at);
        resample_push(static_cast<int>(n * 2), b->input.data() + at);
    }
    resample_flush();
}

void run_swr(void* context)
{
    auto* b = static_cast<ResampleBench*>(context);
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 44100, &stereo, AV_SAMPLE_FMT_S16, 48000, 0,
                        nullptr);
    if (b->filter_size > 0)
        av_opt_set_int(swr, "filter_size", b->filter_size, 0);
    swr_init(swr);
    b->output.resize(8192 * 2);
    for (size_t at = 0; at < b->input.size(); at += 2304) {
        const int n = static_cast<int>(std::min<size_t>(2304, b->input.size() - at) / 2);
        const uint8_t* in = reinterpret_cast<const uint8_t*>(b->input.data() + at);
        uint8_t* out = reinterpret_cast<uint8_t*>(b->output.data());
        b->produced += swr_convert(swr, &out, 8192, &in, n);
    }
    swr_free(&swr);
}

int bench_resample(int argc, char** argv)
{
    const int seconds = argc >= 1 ? std::atoi(argv[0]) : 60;
    if (seconds <= 0)
        return 1;
    ResampleBench b;
    b.input.resize(static_cast<size_t>(48000) * seconds * 2);
    for (size_t i = 0; i < b.input.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 48000;
        b.input[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 997 * t));
        b.input[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 5003 * t));
    }
    resample_set_sink(count_output);
    const int saved_mode = g_audio_out_mode;
    for (int mode : {1, 2}) {
        g_audio_out_mode = mode;
        std::printf("ours, mode %d: %.3f s\n", mode, bench_best_seconds(3, run_ours, &b));
    }
    b.filter_size = 0;
    std::printf("libswresample, defaults: %.3f s\n", bench_best_seconds(3, run_swr, &b));
    // Mode 4 and the equally long libswresample filter in alternating runs,
    // best of each: on a shared machine a burst of load then falls on both
    // sides alike.
    g_audio_out_mode = 4;
    b.filter_size = 446;
    double ours_row4 = 1e30, swr = 1e30;
    for (int round = 0; round < 7; ++round) {
        ours_row4 = std::min(ours_row4, bench_best_seconds(1, run_ours, &b));
        swr = std::min(swr, bench_best_seconds(1, run_swr, &b));
    }
    g_audio_out_mode = saved_mode;
    resample_set_sink(nullptr);
    std::printf("ours, mode 4: %.3f s\n", ours_row4);
    std::printf("libswresample, filter_size 446: %.3f s\n", swr);
    std::printf("%d s of 48 kHz stereo\n", seconds);
    std::printf("ratio=%.3f\n", swr / ours_row4);
    return 0;
}

const AudioBench kBench("resample", bench_resample);

}  // namespace
