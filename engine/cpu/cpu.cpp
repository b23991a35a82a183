/*
 * Detects the processor's SIMD level once and lets the LUMADRA_CPU variable only lower it. It also
 * keeps a linked list of dispatch tables that are refilled whenever the mask changes. cpu_flags is
 * the cached detected flags ANDed with the registry mask, which starts with every bit set. Each
 * CpuTable pushes itself onto the list head and fills at once; cpu_set_mask stores a new mask and
 * refills every table.
 */
#include "engine/cpu/cpu.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kLevelNames[kCpuLevelCount] = {"plain", "sse2", "avx", "avx2"};
// Each level's flags include every lower level's, which lets cpu_level climb one step at a time.
constexpr uint32_t kLevelFlags[kCpuLevelCount] = {
    0, kCpuSse2, kCpuSse2 | kCpuAvx, kCpuSse2 | kCpuAvx | kCpuAvx2};

// Highest level the processor runs. GCC's model checks the OS support of
// the AVX registers (XGETBV) itself.
int32_t processor_level()
{
#if defined(LUMADRA_SCALAR_ONLY)
    return kCpuLevelPlain;
#elif defined(__x86_64__) || defined(__i386__)
    // Filled on demand: this may run among static initialisers, before
    // libgcc's own constructor has filled the model.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2"))
        return kCpuLevelPlain;
    if (!__builtin_cpu_supports("avx"))
        return kCpuLevelSse2;
    if (!__builtin_cpu_supports("avx2"))
        return kCpuLevelAvx;
    return kCpuLevelAvx2;
#else
    return kCpuLevelPlain;
#endif
}

uint32_t detect()
{
    int32_t level = processor_level();
    // The environment may only lower the level; an unknown name changes
    // nothing.
    if (const char* name = std::getenv("LUMADRA_CPU")) {
        const int32_t wanted = cpu_level_from_name(name);
        // Example: an avx2 processor (3) with LUMADRA_CPU=sse2 (1) drops to 1, while "avx2" on an
        // avx processor leaves level 2.
        if (wanted >= 0 && wanted < level)
            level = wanted;
    }
    return kLevelFlags[level];
}

struct Registry {
    uint32_t mask = ~0u;
    CpuTable* tables = nullptr;
};

// A function-local static, so tables constructed during other files' static initialisation find it
// ready.
Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

uint32_t cpu_level_flags(int32_t level)
{
    return level >= 0 && level < kCpuLevelCount ? kLevelFlags[level] : 0;
}

const char* cpu_level_name(int32_t level)
{
    return level >= 0 && level < kCpuLevelCount ? kLevelNames[level] : "";
}

int32_t cpu_level_from_name(const char* name)
{
    for (int32_t level = 0; name && level < kCpuLevelCount; ++level)
        if (std::strcmp(name, kLevelNames[level]) == 0)
            return level;
    return -1;
}

uint32_t cpu_detected_flags()
{
    static const uint32_t flags = detect();
    return flags;
}

uint32_t cpu_flags()
{
    return cpu_detected_flags() & registry().mask;
}

int32_t cpu_level()
{
    const uint32_t flags = cpu_flags();
    int32_t level = kCpuLevelPlain;
    // Example: flags Sse2|Avx2 without Avx stop at level 1, because level 2 needs Avx, even though
    // the Avx2 bit is set.
    while (level + 1 < kCpuLevelCount && (kLevelFlags[level + 1] & ~flags) == 0)
        ++level;
    return level;
}

void cpu_set_mask(uint32_t mask)
{
    registry().mask = mask;
    const uint32_t flags = cpu_flags();
    for (CpuTable* t = registry().tables; t; t = t->next)
        t->fill(flags);
}

CpuTable::CpuTable(const char* table_name, void (*table_fill)(uint32_t))
    : name(table_name), fill(table_fill)
{
    Registry& r = registry();
    next = r.tables;
    r.tables = this;
    fill(cpu_flags());
}

const CpuTable* cpu_tables()
{
    return registry().tables;
}
