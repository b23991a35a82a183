// The processor's SIMD extensions, detected once, and the one way the
// engine chooses its SIMD routines. Each module with SIMD keeps one table of
// function pointers, filled with the plain versions and then overridden by
// what `cpu_flags()` allows; the table registers itself here so that
// lowering the flags (tests, or LUMADRA_CPU in the environment) refills it.
#pragma once

#include <cstdint>

// Extensions, one bit each; a level includes every level below it.
enum CpuFlag : uint32_t {
    kCpuSse2 = 1u << 0,
    kCpuAvx = 1u << 1,
    kCpuAvx2 = 1u << 2,
};

enum CpuLevel : int32_t {
    kCpuLevelPlain = 0,
    kCpuLevelSse2 = 1,
    kCpuLevelAvx = 2,
    kCpuLevelAvx2 = 3,
};
inline constexpr int32_t kCpuLevelCount = 4;

// The flags of a level and its name ("plain", "sse2", "avx", "avx2").
uint32_t cpu_level_flags(int32_t level);
const char* cpu_level_name(int32_t level);
// The level named by `name`, or -1 for a name that is none.
int32_t cpu_level_from_name(const char* name);

// What the processor and the operating system support (levels are cut at
// the first missing extension), limited by LUMADRA_CPU=plain|sse2|avx|avx2
// in the environment and by a LUMADRA_SCALAR_ONLY build.
uint32_t cpu_detected_flags();
// The flags the tables are filled with: the detected flags under the mask.
uint32_t cpu_flags();
// The highest level whose flags all lie in cpu_flags().
int32_t cpu_level();

// Lowers (or restores) the flags in use to detected & mask and refills every
// registered table. Not for use while another thread decodes.
void cpu_set_mask(uint32_t mask);

// A module's table: `fill` sets it for the given flags. Constructing one
// (a static object beside the table) registers it and fills it at once with
// cpu_flags(); the table itself should be constant-initialised with the
// plain versions so that it is usable even before that.
struct CpuTable {
    CpuTable(const char* name, void (*fill)(uint32_t flags));
    const char* name;
    void (*fill)(uint32_t flags);
    CpuTable* next = nullptr;
};

// The registered tables, in no particular order (a list ending in null).
const CpuTable* cpu_tables();
