// The resampler against a direct double-precision evaluation of its formula,
// analytic sines, a stopband tone, and its structural cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/audio/resample.h"
#include "engine/audio/resample_rows.h"
#include "engine/audio/resample_state.h"
#include "engine/engine_globals.h"

namespace {

// Collects what the resampler hands on, call by call.
struct Collected {
    // Every 16-bit value handed to the sink, in order, left and right interleaved as the tests
    // index them (2 k + channel).
    std::vector<int16_t> pcm;
    // Stereo pairs per sink call (bytes / 4), so the tests can check where the stream was cut.
    std::vector<int> call_pairs;
};
// Global because the sink is a plain function pointer with no context; each test empties it.
Collected g_collected;

// A call with 60112 bytes appends 30056 values and records 15028 pairs.
void collect(int bytes, const int16_t* data)
{
    g_collected.pcm.insert(g_collected.pcm.end(), data, data + bytes / 2);
    g_collected.call_pairs.push_back(bytes / 4);
}

class Resample : public ::testing::Test {
protected:
    // Saves the global output mode and the previous sink so that TearDown restores both and no
    // test leaks its settings.
    void SetUp() override
    {
        saved_mode_ = g_audio_out_mode;
        saved_sink_ = resample_set_sink(collect);
        g_collected = {};
    }
    void TearDown() override
    {
        resample_set_sink(saved_sink_);
        g_audio_out_mode = saved_mode_;
    }
    // The mode is set before resample_init, which chooses the filter from it (the tests pass row
    // numbers as modes); anything emitted before the first push is discarded.
    void start(int mode)
    {
        g_audio_out_mode = mode;
        resample_init();
        g_collected = {};
    }
    int saved_mode_ = 0;
    ResampleSink saved_sink_ = nullptr;
};

// The filter of a row evaluated independently: Kaiser window from the
// standard library's Bessel function.
double reference_tap_value(int row, int t)
{
    // 7056000 is 48000 × 147 = 44100 × 160, the common rate at which tap offsets t are counted.
    const double n = kResampleRows[row].half_length;
    const double fc = kResampleRows[row].cutoff_hz;
    t = std::abs(t);
    if (t > n)
        return 0.0;
    // The factor 147 restores unity gain, since each output sums only every 147th tap of the
    // filter.
    const double h0 = 2.0 * 147.0 * fc / 7056000.0;
    // The sinc's 0/0 at the centre is handled here, leaving x nonzero below.
    if (t == 0)
        return h0;
    const double x = 2.0 * M_PI * fc * t / 7056000.0;
    const double w = std::cyl_bessel_i(0.0, 10.0 * std::sqrt(1.0 - (t / n) * (t / n))) /
                     std::cyl_bessel_i(0.0, 10.0);
    return h0 * std::sin(x) / x * w;
}

double reference_tap(int row, int t)
{
    // One lazily filled cache per row (rows 0 to 4), indexed by |t| from 0 to half_length; offsets
    // past it give 0.
    static std::vector<double> taps[5];
    if (taps[row].empty())
        for (int i = 0; i <= kResampleRows[row].half_length; ++i)
            taps[row].push_back(reference_tap_value(row, i));
    t = std::abs(t);
    return t < static_cast<int>(taps[row].size()) ? taps[row][t] : 0.0;
}

// y[k] = sum_j x[j] h(147 j - 160 k), x zero outside the pushed input.
double reference_output(int row, const std::vector<int16_t>& input, int channel, long k)
{
    const long n = kResampleRows[row].half_length;
    // Only inputs j with |147 j − 160 k| ≤ n touch output k; for k = 0 that is ceil(−n / 147) to
    // floor(n / 147), and indices outside the input are skipped as silence.
    const long first = static_cast<long>(std::ceil((160.0 * k - n) / 147.0));
    const long last = static_cast<long>(std::floor((160.0 * k + n) / 147.0));
    double sum = 0.0;
    const long pairs = static_cast<long>(input.size() / 2);
    for (long j = first; j <= last; ++j)
        if (j >= 0 && j < pairs)
            sum += input[2 * j + channel] * reference_tap(row, static_cast<int>(147 * j - 160 * k));
    return sum;
}

// Deterministic per seed: pairs stereo pairs, uniform in ±amplitude.
std::vector<int16_t> noise(size_t pairs, unsigned seed, int amplitude)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-amplitude, amplitude);
    std::vector<int16_t> pcm(2 * pairs);
    for (auto& v : pcm)
        v = static_cast<int16_t>(value(random));
    return pcm;
}

void push_all(const std::vector<int16_t>& pcm)
{
    // Two bytes per 16-bit value.
    resample_push(static_cast<int>(pcm.size() * 2), pcm.data());
}

TEST(ResampleBessel, MatchesTheStandardLibrary)
{
    // Compared as a ratio so large and small values get the same relative tolerance.
    for (double x : {0.0, 0.3, 1.0, 2.5, 7.0, 10.0})
        EXPECT_NEAR(bessel_i0(x) / std::cyl_bessel_i(0.0, x), 1.0, 1e-12) << x;
}

// Output k lies 160 k / 147 input samples in, so its filter phase is
// 160 k mod 147. The longest row is compared on every fourth output: 4 is
// prime to 147, so the sampled outputs still visit all 147 phases.
TEST_F(Resample, MatchesDirectEvaluation)
{
    for (int row : {1, 2, 4}) {
        start(row);
        const auto input = noise(40000, 11u + row, 16000);
        push_all(input);
        resample_flush();
        // 40000 input pairs map to 40000 × 147 / 160 = 36750 outputs, so more than 36000 must have
        // come out.
        ASSERT_GT(g_collected.pcm.size(), 2u * 36000) << row;
        const long step = row == 4 ? 4 : 1;
        std::vector<int> compared_per_phase(147, 0);
        int worst = 0;
        for (long k = 0; k < static_cast<long>(g_collected.pcm.size() / 2); k += step) {
            ++compared_per_phase[static_cast<size_t>(160 * k % 147)];
            for (int ch = 0; ch < 2; ++ch) {
                const double expected = reference_output(row, input, ch, k);
                // The resampler saturates to 16 bits, so the reference is clamped alike before the
                // difference, rounded to the nearest integer, is taken.
                const double clipped = std::clamp(expected, -32768.0, 32767.0);
                const int diff = static_cast<int>(std::abs(g_collected.pcm[2 * k + ch] - clipped) + 0.5);
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LE(worst, 1) << "row " << row;
        EXPECT_GE(*std::min_element(compared_per_phase.begin(), compared_per_phase.end()), 50)
            << "row " << row;
    }
}

TEST_F(Resample, PassbandSinesKeepTheirShape)
{
    struct Row {
        int row;
        double hz[3];
    } const rows[] = {{1, {1000, 10000, 15000}}, {2, {1000, 10000, 20000}}, {4, {1000, 10000, 21000}}};
    for (const Row& r : rows) {
        for (double hz : r.hz) {
            start(r.row);
            const int count = 48000;
            std::vector<int16_t> input(2 * count);
            for (int i = 0; i < count; ++i) {
                // Half full scale, and the right channel negated, so both channels are checked
                // with opposite signs.
                const double v = std::lrint(0.5 * 32767 * std::sin(2 * M_PI * hz * i / 48000.0));
                input[2 * i] = static_cast<int16_t>(v);
                input[2 * i + 1] = static_cast<int16_t>(-v);
            }
            push_all(input);
            resample_flush();
            // Output k is centred on t = k / 44100; skip the filter's reach
            // into the silence at both ends.
            const int skip = kResampleRows[r.row].half_length / 147 + 2;
            // 48000 × 147 / 160 = 44100 outputs span the input.
            const int end = count * 147 / 160 - skip;
            double signal = 0, error = 0;
            for (int k = skip; k < end; ++k) {
                const double ideal = 0.5 * 32767 * std::sin(2 * M_PI * hz * k / 44100.0);
                for (int ch = 0; ch < 2; ++ch) {
                    const double e = g_collected.pcm[2 * k + ch] - (ch ? -ideal : ideal);
                    signal += ideal * ideal;
                    error += e * e;
                }
            }
            // Signal and error are summed over both channels; the error must stay at least 84 dB
            // below the signal.
            EXPECT_GE(10 * std::log10(signal / error), 84.0) << "row " << r.row << " " << hz << " Hz";
        }
    }
}

TEST_F(Resample, StopbandToneStaysWithinOneUnit)
{
    for (int row : {1, 2, 4}) {
        start(row);
        const int count = 48000;
        std::vector<int16_t> input(2 * count);
        for (int i = 0; i < count; ++i)
            input[2 * i] = input[2 * i + 1] =
                static_cast<int16_t>(std::lrint(0.5 * 32767 * std::sin(2 * M_PI * 23000.0 * i / 48000.0)));
        push_all(input);
        resample_flush();
        const int skip = kResampleRows[row].half_length / 147 + 2;
        int peak = 0;
        for (int k = skip; k < count * 147 / 160 - skip; ++k)
            peak = std::max({peak, std::abs(g_collected.pcm[2 * k]), std::abs(g_collected.pcm[2 * k + 1])});
        EXPECT_LE(peak, 1) << "row " << row;
    }
}

TEST_F(Resample, ChunkingDoesNotChangeTheOutput)
{
    // The same input is pushed whole and then in random chunks of up to 7, 16384 and 70000 pairs;
    // the output must be identical value for value.
    const auto input = noise(120000, 5, 30000);
    for (int row : {1, 4}) {
        start(row);
        push_all(input);
        resample_flush();
        const auto whole = g_collected.pcm;
        std::mt19937 random(row);
        for (int max_chunk : {7, 16384, 70000}) {
            start(row);
            std::uniform_int_distribution<int> size(1, max_chunk);
            for (size_t at = 0; at < input.size() / 2;) {
                // The last chunk is cut to the pairs that remain.
                const size_t n = std::min<size_t>(static_cast<size_t>(size(random)), input.size() / 2 - at);
                resample_push(static_cast<int>(n * 4), input.data() + 2 * at);
                at += n;
            }
            resample_flush();
            EXPECT_EQ(g_collected.pcm, whole) << "row " << row << " chunks up to " << max_chunk;
        }
    }
}

TEST_F(Resample, OutputCountsPerHalf)
{
    struct Row {
        int row;
        int first;
    } const rows[] = {{1, 15028}, {4, 14849}};
    for (const Row& r : rows) {
        start(r.row);
        // Six halves of 16384 pairs give six sink calls; 16384 × 147 / 160 = 15052.8 outputs per
        // half, so later calls alternate between 15052 and 15053, while the first is shorter by a
        // row-dependent amount.
        push_all(noise(16384 * 6, 2, 1000));
        ASSERT_EQ(g_collected.call_pairs.size(), 6u);
        EXPECT_EQ(g_collected.call_pairs[0], r.first);
        for (size_t i = 1; i < 6; ++i)
            EXPECT_TRUE(g_collected.call_pairs[i] == 15052 || g_collected.call_pairs[i] == 15053)
                << g_collected.call_pairs[i];
    }
}

TEST_F(Resample, PushCrossingAHalfBoundaryIsSplit)
{
    start(1);
    // 15000 pairs stay below the first half boundary at 16384, so nothing is handed on yet.
    push_all(noise(15000, 3, 1000));
    EXPECT_TRUE(g_collected.call_pairs.empty());
    push_all(noise(1536, 4, 1000));  // 6144 bytes
    EXPECT_EQ(g_collected.call_pairs, std::vector<int>{15028});
    // 16536 pairs in total cross 16384 by 152; the ring fill is counted in pairs.
    EXPECT_EQ(g_resample.stream.fill, 16384 + 152);
    // A push of more than a whole ring crosses several boundaries.
    push_all(noise(40000, 5, 1000));
    EXPECT_EQ(g_collected.call_pairs.size(), 3u);  // at 32768 and 49152
    // 16536 + 40000 = 56536 pairs, which wraps the 32768-pair ring to a fill of 23768.
    EXPECT_EQ(g_resample.stream.fill, (16384 + 152 + 40000) % 32768);
}

TEST_F(Resample, FlushFiltersTheRestAndPadsWithSilence)
{
    start(1);
    const auto input = noise(5000, 6, 8000);
    push_all(input);
    resample_flush();
    // The flush filters what is buffered and pads to the end of the first half, giving one call of
    // 15028 pairs.
    ASSERT_EQ(g_collected.call_pairs, std::vector<int>{15028});
    // Outputs whose span lies past the input are silence.
    const long last_touching = (5000L * 147 + 4095) / 160;
    bool any = false;
    for (long k = 0; k < 15028; ++k) {
        if (k > last_touching) {
            ASSERT_EQ(g_collected.pcm[2 * k], 0) << k;
            ASSERT_EQ(g_collected.pcm[2 * k + 1], 0) << k;
        } else {
            // Guards against a pass where the whole output is silence.
            any = any || g_collected.pcm[2 * k] != 0;
        }
    }
    EXPECT_TRUE(any);
}

TEST_F(Resample, PushAfterFlushContinuesAfterThePaddedHalf)
{
    // Without a resample_init between them, the input after a flush follows
    // the silence that padded the flushed half.
    start(1);
    const auto first = noise(5000, 9, 9000);
    const auto second = noise(30000, 10, 9000);
    push_all(first);
    resample_flush();
    push_all(second);
    resample_flush();
    // The reference stream: the first input padded with zeros to 16384 pairs, then the second
    // input.
    std::vector<int16_t> joined = first;
    joined.resize(2 * 16384, 0);
    joined.insert(joined.end(), second.begin(), second.end());
    int worst = 0;
    for (long k = 0; k < static_cast<long>(g_collected.pcm.size() / 2); ++k)
        for (int ch = 0; ch < 2; ++ch)
            worst = std::max(worst, static_cast<int>(std::abs(g_collected.pcm[2 * k + ch] -
                                                              reference_output(1, joined, ch, k)) + 0.5));
    EXPECT_GT(g_collected.pcm.size(), 2u * 40000);
    EXPECT_LE(worst, 1);
}

TEST_F(Resample, ConstantInputComesOutWithinOneUnit)
{
    for (int row : {1, 2, 4}) {
        for (int v : {12345, -20000, 32767}) {
            start(row);
            // No flush, so only the two whole halves within 40000 pairs come out; the first skip
            // outputs ramp up from the silence before the input and are not checked.
            std::vector<int16_t> input(2 * 40000, static_cast<int16_t>(v));
            push_all(input);
            const int skip = kResampleRows[row].half_length / 147 + 2;
            const size_t outputs = g_collected.pcm.size() / 2;
            for (size_t k = static_cast<size_t>(skip); k < outputs; ++k)
                ASSERT_LE(std::abs(g_collected.pcm[2 * k] - v), 1) << row << " " << v << " " << k;
        }
    }
}

TEST_F(Resample, ModesWithoutARowGiveSilence)
{
    // None of these modes selects a filter: half_length stays 0 and any value that comes out must
    // be zero.
    for (int mode : {0, 5, -1, 99}) {
        start(mode);
        push_all(noise(40000, 7, 20000));
        resample_flush();
        EXPECT_EQ(g_resample.filter.half_length, 0);
        for (int16_t v : g_collected.pcm)
            ASSERT_EQ(v, 0) << mode;
    }
}

TEST_F(Resample, NoSinkDropsTheOutput)
{
    // Cleared before start, so the resampler runs with no sink; TearDown restores the saved one.
    resample_set_sink(nullptr);
    start(1);
    push_all(noise(40000, 8, 20000));
    resample_flush();
    EXPECT_TRUE(g_collected.pcm.empty());
}

}  // namespace
