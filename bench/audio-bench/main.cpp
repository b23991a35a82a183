// audio-bench [NAME] [ARGS...]: runs every registered comparison, or the named one.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/audio-bench/audio_bench.h"

namespace {

// A function-local static, so the table exists before any AudioBench object in another file
// registers itself during static initialisation.
std::vector<const AudioBench*>& bench_table()
{
    static std::vector<const AudioBench*> table;
    return table;
}

}  // namespace

AudioBench::AudioBench(const char* bench_name, int (*bench_run)(int, char**))
    : name(bench_name), run(bench_run)
{
    // The order of the table is the order the kBench objects are constructed in, which is not
    // fixed across files.
    bench_table().push_back(this);
}

double bench_best_seconds(int repeat, void (*body)(void*), void* context)
{
    // With repeat 0 no run happens and 1e30 comes back.
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        auto start = std::chrono::steady_clock::now();
        body(context);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best)
            best = took.count();
    }
    return best;
}

int main(int argc, char** argv)
{
    const char* only = argc >= 2 ? argv[1] : nullptr;
    int status = 0;
    bool ran = false;
    for (const AudioBench* bench : bench_table()) {
        if (only && std::strcmp(only, bench->name) != 0)
            continue;
        std::printf("== %s\n", bench->name);
        // Flushed so the header is out before a long bench starts.
        std::fflush(stdout);
        // Given a name, the bench gets the arguments after it; otherwise it gets none and uses its
        // defaults. Exit codes are ORed, so any failing bench makes the status nonzero.
        status |= bench->run(only ? argc - 2 : 0, only ? argv + 2 : nullptr);
        ran = true;
    }
    // Reached when a name matches no bench.
    if (!ran) {
        std::fprintf(stderr, "usage: audio-bench [NAME [ARGS...]]\nbenches:");
        for (const AudioBench* bench : bench_table())
            std::fprintf(stderr, " %s", bench->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    return status;
}
