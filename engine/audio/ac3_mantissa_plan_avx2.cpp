// AVX2 version of ac3_mantissa_plan_plain: eight bins at a time. Each
// bin's kind comes from its pointer by table; the grouped levels' ranks
// (one count per quantiser, packed ten bits apart) and the codes' bit
// positions (a bin's code length, or its group's when it opens one, packed
// with its dither draw) are prefix sums; a grouped level's code position is
// that of the last group of its quantiser opened so far, a prefix maximum.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_mantissa_plan.h"
#include "engine/audio/ac3_state.h"
#include "engine/audio/ac3_tables.h"

using namespace ac3_plan;

namespace {

// Per pointer 0..15 as 32-bit lanes.
struct BapTables {
    alignas(32) int32_t code[16];    // width | step shape << 8 (a grouped pointer's group code)
    alignas(32) int32_t level[16];   // base | last << 16
    alignas(32) int32_t group[16];   // 1 << (10 quantiser) for a grouped pointer, else 0
    alignas(32) int32_t kind[16];    // the quantiser 0..2, 3 for none
};

// A step's right, index and own shifts, one byte each (Ac3MantissaSteps).
constexpr int32_t shape(int right, int index_shift, int own_shift)
{
    return right | index_shift << 8 | own_shift << 16;
}
// The shape of a step that reads no code.
constexpr int32_t kNoCode = shape(32, 32, 32);

constexpr BapTables make_tables()
{
    BapTables t{};
    for (int bap = 0; bap < 16; ++bap) {
        const int kind = bap == 1 ? 0 : bap == 2 ? 1 : bap == 4 ? 2 : 3;
        t.kind[bap] = kind;
        if (kind < 3) {
            const GroupShape& g = kGroupShapes[kind];
            t.code[bap] = g.bits | shape(32 - g.bits, 2, 32) << 8;
            t.level[bap] = g.base | g.last << 16;
            t.group[bap] = 1 << (10 * kind);
        } else if (bap == 3) {
            t.code[bap] = 3 | shape(32 - 3, 0, 32) << 8;
            t.level[bap] = kLevels7Base | 6 << 16;
        } else if (bap == 5) {
            t.code[bap] = 4 | shape(32 - 4, 0, 32) << 8;
            t.level[bap] = kLevels15Base | 14 << 16;
        } else if (bap >= 6) {
            const int bits = ac3_tables::kMantissaBits[bap];
            t.code[bap] = bits | shape(32 - bits, 32, 32 - bits) << 8;
            t.level[bap] = kZeroBase | 0xFFFF << 16;
        } else {
            t.code[bap] = kNoCode << 8;
            t.level[bap] = kZeroBase | 0xFFFF << 16;
        }
    }
    return t;
}

constexpr BapTables kTables = make_tables();

[[gnu::target("avx2")]] inline __m256i lookup(const int32_t* table, __m256i bap, __m256 high)
{
    const __m256i low_half = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)), bap);
    const __m256i high_half =
        _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(table + 8)), bap);
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(low_half), _mm256_castsi256_ps(high_half), high));
}

// Lane 3 of the low half in every lane of the high half, zeros below.
[[gnu::target("avx2")]] inline __m256i low_total(__m256i x)
{
    return _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xFF);
}

// Inclusive prefix sum of the lanes plus `carry`.
[[gnu::target("avx2")]] inline __m256i prefix_sum(__m256i x, __m256i carry)
{
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
    return _mm256_add_epi32(_mm256_add_epi32(x, low_total(x)), carry);
}

// Inclusive prefix maximum of the lanes and `carry` (values >= 0).
[[gnu::target("avx2")]] inline __m256i prefix_max(__m256i x, __m256i carry)
{
    x = _mm256_max_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_max_epi32(x, _mm256_slli_si256(x, 8));
    return _mm256_max_epi32(_mm256_max_epi32(x, low_total(x)), carry);
}

// Eight 32-bit values below 65536 as 16-bit ones; below 256 as bytes (the
// low eight).
[[gnu::target("avx2")]] inline __m128i narrow16(__m256i v)
{
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

[[gnu::target("avx2")]] inline __m128i narrow8(__m256i v)
{
    const __m128i w = narrow16(v);
    return _mm_packus_epi16(w, w);
}

[[gnu::target("avx2")]] inline void store16(uint16_t* to, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), narrow16(v));
}

[[gnu::target("avx2")]] inline void store8(uint8_t* to, __m256i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), narrow8(_mm256_and_si256(v, _mm256_set1_epi32(0xFF))));
}

// The eight steps from i on.
[[gnu::target("avx2")]] inline void store_steps(Ac3MantissaSteps& steps, int i, __m256i position,
                                                __m256i base_last, __m256i shape)
{
    store16(steps.position + i, position);
    store16(steps.base + i, _mm256_and_si256(base_last, _mm256_set1_epi32(0xFFFF)));
    store16(steps.last + i, _mm256_srli_epi32(base_last, 16));
    store8(steps.right + i, shape);
    store8(steps.index_shift + i, _mm256_srli_epi32(shape, 8));
    store8(steps.own_shift + i, _mm256_srli_epi32(shape, 16));
}

[[gnu::target("avx2")]] inline __m256i last_lane(__m256i x)
{
    return _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
}

}  // namespace

[[gnu::target("avx2")]] void ac3_mantissa_plan_avx2(Ac3MantissaPlan* plan)
{
    const int count = plan->count;
    // The pointers, padded to whole vectors (the padding masked out below).
    alignas(32) uint16_t bap[256 + 8] = {};
    __builtin_memcpy(bap, plan->bap, static_cast<size_t>(count) * sizeof bap[0]);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i three = _mm256_set1_epi32(3), ten_bits = _mm256_set1_epi32(1023);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), low8 = _mm256_set1_epi32(0xFF);
    const __m256i pending = _mm256_setr_epi32(plan->entry_pending[0], plan->entry_pending[1],
                                              plan->entry_pending[2], 0, 0, 0, 0, 0);
    const __m256i carried_level = _mm256_set1_epi32(kCarriedBase | 0xFFFF << 16);
    const __m256i dither_base = _mm256_set1_epi32(kDitherBase);
    const __m256i dither = plan->dither ? _mm256_set1_epi32(-1) : zero;
    __m256i seen = zero;          // grouped levels before the vector, packed
    __m256i position = zero;      // bits | dither draws << 16 before the vector
    __m256i opened[3] = {zero, zero, zero};   // last group start + 1 by quantiser, 0 for none
    for (int i = 0; i < count; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
        const __m256i b = _mm256_and_si256(
            _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bap + i))), _mm256_set1_epi32(15));
        const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(b, 28));
        const __m256i code = lookup(kTables.code, b, high);
        __m256i level = lookup(kTables.level, b, high);
        const __m256i group = _mm256_and_si256(lookup(kTables.group, b, high), valid);
        const __m256i kind = lookup(kTables.kind, b, high);
        // Rank among the run's levels of the same quantiser.
        const __m256i seen_after = prefix_sum(group, seen);
        const __m256i before = _mm256_sub_epi32(seen_after, group);
        const __m256i grouped = _mm256_cmpgt_epi32(three, kind);
        const __m256i shift = _mm256_mullo_epi16(_mm256_and_si256(kind, three), _mm256_set1_epi32(10));
        const __m256i rank = _mm256_and_si256(_mm256_srlv_epi32(before, shift), ten_bits);
        // Past the carried levels: member of its group, opener of one.
        const __m256i j = _mm256_sub_epi32(rank, _mm256_permutevar8x32_epi32(pending, kind));
        const __m256i carried = _mm256_and_si256(grouped, _mm256_cmpgt_epi32(zero, j));
        const __m256i size3 = _mm256_cmpgt_epi32(_mm256_set1_epi32(2), kind);
        // j / 3 as (171 j) >> 9, exact below 512; j / 2.
        const __m256i third = _mm256_srli_epi32(_mm256_mullo_epi16(j, _mm256_set1_epi32(171)), 9);
        const __m256i half = _mm256_srli_epi32(j, 1);
        const __m256i whole = _mm256_blendv_epi8(_mm256_add_epi32(half, half),
                                                 _mm256_add_epi32(third, _mm256_add_epi32(third, third)), size3);
        const __m256i member = _mm256_and_si256(_mm256_andnot_si256(carried, grouped), _mm256_sub_epi32(j, whole));
        const __m256i joins = _mm256_andnot_si256(_mm256_cmpeq_epi32(member, zero), grouped);
        const __m256i opens = _mm256_andnot_si256(_mm256_or_si256(carried, joins), grouped);
        // Code lengths: every single code, a grouped level's only where it
        // opens a group; dither draws above.
        const __m256i is_zero = _mm256_and_si256(_mm256_cmpeq_epi32(b, zero), valid);
        const __m256i length = _mm256_andnot_si256(_mm256_or_si256(carried, joins), _mm256_and_si256(code, low8));
        const __m256i draws = _mm256_and_si256(_mm256_and_si256(is_zero, dither), _mm256_set1_epi32(1 << 16));
        const __m256i step_in = _mm256_and_si256(_mm256_or_si256(length, draws), valid);
        const __m256i position_after = prefix_sum(step_in, position);
        const __m256i at = _mm256_sub_epi32(position_after, step_in);
        const __m256i bit_at = _mm256_and_si256(at, low16);
        // The start of each lane's group: the last opener of its quantiser.
        const __m256i mark = _mm256_and_si256(opens, _mm256_add_epi32(bit_at, one));
        __m256i group_at = zero;
        for (int k = 0; k < 3; ++k) {
            const __m256i mine = _mm256_cmpeq_epi32(kind, _mm256_set1_epi32(k));
            const __m256i last = prefix_max(_mm256_and_si256(mark, mine), opened[k]);
            group_at = _mm256_or_si256(group_at, _mm256_and_si256(mine, last));
            opened[k] = last_lane(last);
        }
        group_at = _mm256_sub_epi32(group_at, one);
        // The steps: a carried level reads no code and takes its entry.
        const __m256i where = _mm256_blendv_epi8(_mm256_andnot_si256(is_zero, bit_at), group_at, grouped);
        // Lanes past the run read nothing at position 0.
        const __m256i step_at = _mm256_and_si256(
            valid, _mm256_andnot_si256(carried, _mm256_and_si256(where, low16)));
        const __m256i shape = _mm256_blendv_epi8(_mm256_srli_epi32(code, 8), _mm256_set1_epi32(kNoCode), carried);
        level = _mm256_add_epi32(level, member);
        level = _mm256_add_epi32(level, _mm256_and_si256(_mm256_and_si256(is_zero, dither),
                                                         _mm256_add_epi32(dither_base, _mm256_srli_epi32(at, 16))));
        const __m256i carried_at = _mm256_add_epi32(carried_level, _mm256_add_epi32(_mm256_slli_epi32(kind, 2), rank));
        const __m256i base_last = _mm256_blendv_epi8(level, carried_at, carried);
        store_steps(plan->steps, i, step_at, base_last, shape);
        seen = last_lane(seen_after);
        position = last_lane(position_after);
    }
    const uint32_t totals = static_cast<uint32_t>(_mm256_cvtsi256_si32(position));
    const uint32_t levels = static_cast<uint32_t>(_mm256_cvtsi256_si32(seen));
    int seen_by_kind[3], opened_at[3];
    for (int k = 0; k < 3; ++k) {
        seen_by_kind[k] = static_cast<int>((levels >> (10 * k)) & 1023);
        opened_at[k] = _mm256_cvtsi256_si32(opened[k]) - 1;
    }
    finish_plan(plan, seen_by_kind, opened_at, totals & 0xFFFF, static_cast<int>(totals >> 16));
}
