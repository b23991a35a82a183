// Google Benchmark of the four inverse DCTs, per 8x8 block, on blocks like
// a decoder's (a few non-zero coefficients within -2048..2047) and on dense
// blocks. Run it from a Release build: idct-bench [--benchmark_filter=...].
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/video/idct.h"

namespace {

// Number of blocks cycled through in each benchmark: 1024 blocks of 128 bytes, 128 KiB of
// coefficients.
constexpr int kBlocks = 1024;

// Aligned so that each block starts on its own 64-byte boundary.
struct alignas(64) Block {
    int16_t v[64];
};

// The fixed seed 42 gives every benchmark the same blocks. A sparse block gets a DC value from the
// full range plus five small values among its first 20 positions; a repeated position overwrites
// the earlier value.
std::vector<Block> make_blocks(bool dense)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> value(-2048, 2047);
    std::uniform_int_distribution<int> small(-60, 60);
    std::uniform_int_distribution<int> position(0, 63);
    std::vector<Block> blocks(kBlocks);
    for (Block& b : blocks) {
        std::memset(b.v, 0, sizeof b.v);
        if (dense) {
            for (int16_t& v : b.v)
                v = int16_t(value(random));
        } else {
            b.v[0] = int16_t(value(random));
            for (int k = 0; k < 5; ++k)
                b.v[position(random) % 20] = int16_t(small(random));
        }
    }
    return blocks;
}

void run(benchmark::State& state, IdctFunction idct, bool dense)
{
    // Both init functions run before timing, whichever transform is measured.
    idct_float_init();
    idct_ref_init();
    const std::vector<Block> source = make_blocks(dense);
    std::vector<Block> work(source.size());
    size_t i = 0;
    // The IDCT works in place, so the blocks are copied back from source each time the index wraps
    // to 0; that copy is timed once per 1024 blocks.
    for (auto _ : state) {
        if (i == 0)
            std::memcpy(work.data(), source.data(), sizeof(Block) * work.size());
        idct(work[i].v);
        benchmark::DoNotOptimize(work[i].v);
        i = (i + 1) % work.size();
    }
    // One item per block, so the report shows blocks per second.
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(run, mmx_sse2_sparse, idct_mmx_sse2, false);
BENCHMARK_CAPTURE(run, mmx_model_sparse, idct_mmx_c, false);
BENCHMARK_CAPTURE(run, float_sparse, idct_float, false);
BENCHMARK_CAPTURE(run, reference_sparse, idct_ref, false);
BENCHMARK_CAPTURE(run, mmx_sse2_dense, idct_mmx_sse2, true);
BENCHMARK_CAPTURE(run, mmx_model_dense, idct_mmx_c, true);
BENCHMARK_CAPTURE(run, float_dense, idct_float, true);
BENCHMARK_CAPTURE(run, reference_dense, idct_ref, true);

BENCHMARK_MAIN();
