/*
 * Measures an inverse DCT against the IEEE 1180 accuracy procedure. There are six runs, one per
 * value range and sign. Each run makes random sample blocks, transforms them forward in doubles,
 * and rounds and clamps the coefficients to -2048..2047. It then compares the transform under test
 * with a double-precision inverse of the same coefficients, collecting per-position error
 * statistics. g_cos is shared by both reference transforms and is filled by init_cos at the start
 * of each idct_ieee1180 call. Run::passes and Result::passes apply the thresholds, and
 * idct_ieee1180_json reports them.
 */
#include "engine/video/idct_ieee1180.h"

#include <cmath>
#include <cstdio>

namespace {

// The standard's random number generator (a 32-bit linear congruential
// generator), seeded with 1 at the start of each run.
struct Ieee1180Random {
    int64_t state = 1;
    int32_t next(int32_t low, int32_t high)
    {
        // Keeps the state within 32 bits, so the product never builds up beyond 64 bits.
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF;
        const int64_t i = state & 0x7FFFFFFE;
        double x = double(i) / double(0x7FFFFFFF);
        // i / 0x7FFFFFFF stays below 1, so the truncated value lies in 0..low + high. Example: low
        // 256, high 255 gives 0..511, which becomes -256..255 after subtracting low.
        x *= (low + high + 1);
        return int32_t(int64_t(x)) - low;
    }
};

double g_cos[8][8];   // c[u][x] = a(u) cos((2x + 1) u pi / 16)

void init_cos()
{
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            g_cos[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * pi / 16.0);
}

// out[v][u] = sum over y, x of c[v][y] c[u][x] in[y][x], separably.
void forward_dct(const int32_t* in, double* out)
{
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += g_cos[u][x] * in[8 * y + x];
            rows[8 * y + u] = sum;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += g_cos[v][y] * rows[8 * y + u];
            out[8 * v + u] = sum;
        }
}

// out[y][x] = sum over v, u of c[v][y] c[u][x] in[v][u], separably.
void inverse_dct(const int16_t* in, double* out)
{
    double rows[64];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int u = 0; u < 8; ++u)
                sum += g_cos[u][x] * in[8 * v + u];
            rows[8 * v + x] = sum;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                sum += g_cos[v][y] * rows[8 * v + x];
            out[8 * y + x] = sum;
        }
}

int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// Rounds to nearest, halves away from zero, as the standard's procedure does.
int32_t round_half_away(double v)
{
    // Example: 2.5 becomes 3 and -2.5 becomes -3.
    return int32_t(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5));
}

Idct1180Run run_once(IdctFunction idct, int blocks, int32_t low, int32_t high, int32_t sign)
{
    Idct1180Run run;
    run.low = low;
    run.high = high;
    run.sign = sign;
    // A new generator per run, so every run restarts from seed 1.
    Ieee1180Random random;
    double error_sum[64] = {};
    double square_sum[64] = {};
    for (int b = 0; b < blocks; ++b) {
        int32_t input[64];
        for (int i = 0; i < 64; ++i)
            input[i] = random.next(low, high) * sign;
        double coefficients[64];
        forward_dct(input, coefficients);
        alignas(64) int16_t block[64];
        for (int i = 0; i < 64; ++i)
            block[i] = int16_t(clamp(round_half_away(coefficients[i]), -2048, 2047));
        double reference[64];
        // The reference must be computed before idct runs, because idct overwrites block in place.
        inverse_dct(block, reference);
        idct(block);
        for (int i = 0; i < 64; ++i) {
            const int32_t expected = clamp(round_half_away(reference[i]), -256, 255);
            // The output is clamped as the reference is, so transforms that clamp and those that
            // don't are compared alike.
            const int32_t error = clamp(block[i], -256, 255) - expected;
            if (std::abs(error) > run.peak_error)
                run.peak_error = std::abs(error);
            error_sum[i] += error;
            square_sum[i] += double(error) * error;
        }
    }
    double total_error = 0, total_square = 0;
    for (int i = 0; i < 64; ++i) {
        total_error += error_sum[i];
        total_square += square_sum[i];
        // Per position: the mean of the squared errors and the magnitude of the mean error over
        // all blocks.
        run.worst_mse = std::fmax(run.worst_mse, square_sum[i] / blocks);
        run.worst_mean = std::fmax(run.worst_mean, std::fabs(error_sum[i] / blocks));
    }
    run.overall_mse = total_square / (64.0 * blocks);
    run.overall_mean = std::fabs(total_error / (64.0 * blocks));

    // Also checks that an all-zero block stays zero.
    alignas(64) int16_t zero[64] = {};
    idct(zero);
    for (int16_t v : zero)
        if (v != 0)
            run.zero_in_zero_out = false;
    return run;
}

}  // namespace

bool Idct1180Run::passes() const
{
    return peak_error <= 1 && worst_mse <= 0.06 && overall_mse <= 0.02 &&
           worst_mean <= 0.015 && overall_mean <= 0.0015 && zero_in_zero_out;
}

bool Idct1180Result::passes() const
{
    for (const Idct1180Run& r : runs)
        if (!r.passes())
            return false;
    return true;
}

Idct1180Result idct_ieee1180(IdctFunction idct, int blocks)
{
    init_cos();
    // Each pair is {low, high}, giving -256..255, -5..5 and -300..300.
    static constexpr int32_t kRanges[3][2] = {{256, 255}, {5, 5}, {300, 300}};
    Idct1180Result result;
    int n = 0;
    for (const auto& range : kRanges)
        for (int32_t sign : {1, -1})
            result.runs[n++] = run_once(idct, blocks, range[0], range[1], sign);
    return result;
}

std::string idct_ieee1180_json(const Idct1180Result& result, int32_t choice)
{
    std::string out = "{\"idct\":" + std::to_string(choice) + ",\"pass\":" +
                      (result.passes() ? "true" : "false") + ",\"runs\":[";
    for (int i = 0; i < 6; ++i) {
        const Idct1180Run& r = result.runs[i];
        char line[400];
        std::snprintf(line, sizeof line,
                      "%s{\"range\":[%d,%d],\"sign\":%d,\"peak_error\":%d,"
                      "\"worst_mse\":%.6f,\"worst_mean\":%.6f,\"overall_mse\":%.6f,"
                      "\"overall_mean\":%.6f,\"zero_in_zero_out\":%s,\"pass\":%s}",
                      i ? "," : "", -r.low, r.high, r.sign, r.peak_error, r.worst_mse,
                      r.worst_mean, r.overall_mse, r.overall_mean,
                      r.zero_in_zero_out ? "true" : "false", r.passes() ? "true" : "false");
        out += line;
    }
    out += "]}";
    return out;
}
