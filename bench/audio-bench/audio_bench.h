// audio-bench's table: each bench_*.cpp registers one comparison. A
// comparison prints its timings and, as its last line, "ratio=X".
#pragma once

struct AudioBench {
    AudioBench(const char* name, int (*run)(int argc, char** argv));
    const char* name;
    int (*run)(int argc, char** argv);
};

// Seconds of wall-clock time for `repeat` runs of `body`; the best run counts.
double bench_best_seconds(int repeat, void (*body)(void*), void* context);
