// The rename primitives a file system may lack (exFAT, vfat and ntfs3 take
// no exchange; NFS and CIFS take no no-replace rename either; FAT has no
// hard links), turned off for the life of a scope, and the configurations a
// table of the writer's cases runs under. Header-only.
#pragma once

#include <array>
#include <string_view>

#include "platform/output_files.h"

class RefusedRenames {
public:
    explicit RefusedRenames(unsigned refused) { SetRefusedRenamesForTesting(refused); }
    ~RefusedRenames() { SetRefusedRenamesForTesting(0); }
    RefusedRenames(const RefusedRenames&) = delete;
    RefusedRenames& operator=(const RefusedRenames&) = delete;
};

struct RenameRefusalCase {
    unsigned refused;        // kRefuse... flags
    std::string_view name;   // printable, fit for a parameterised test's name
};

inline constexpr std::array<RenameRefusalCase, 4> kRenameRefusalCases{{
    {0u, "AllPrimitives"},
    {kRefuseExchange, "NoExchange"},
    {kRefuseNoReplace, "NoNoReplace"},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLink"},
}};
