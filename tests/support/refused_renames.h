// The rename primitives a file system may lack (exFAT, vfat and ntfs3 take
// no exchange; NFS and CIFS take no no-replace rename either; FAT has no
// hard links, nor files made without a name), turned off for the life of a
// scope, and the configurations a table of the writer's cases runs under.
// Header-only.
#pragma once

#include <array>
#include <cerrno>
#include <ostream>
#include <string_view>

#include "platform/output_files.h"

class RefusedRenames {
public:
    explicit RefusedRenames(unsigned refused, int error = EINVAL) { SetRefusedRenamesForTesting(refused, error); }
    ~RefusedRenames() { SetRefusedRenamesForTesting(0); }
    RefusedRenames(const RefusedRenames&) = delete;
    RefusedRenames& operator=(const RefusedRenames&) = delete;
};

struct RenameRefusalCase {
    unsigned refused;        // kRefuse... flags
    std::string_view name;   // printable, fit for a parameterised test's name
    int error = EINVAL;      // what the file system answers a refused primitive
};

// As a parameter's value in a test's listing: its name, not its bytes (a
// pointer among them would change the listing from run to run).
inline void PrintTo(const RenameRefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

// The four rename configurations, and every primitive but files made
// without a name (the writer's named private files).
inline constexpr std::array<RenameRefusalCase, 5> kRenameRefusalCases{{
    {0u, "AllPrimitives"},
    {kRefuseExchange, "NoExchange"},
    {kRefuseNoReplace, "NoNoReplace"},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLink"},
    {kRefuseUnnamedFile, "NoUnnamedFile"},
}};

// The same with each answer a real file system gives a refused primitive:
// EINVAL (exFAT, vfat, ntfs3), EPERM (FAT's links), ENOSYS (older kernels),
// EOPNOTSUPP (NFS, CIFS).
inline constexpr std::array<RenameRefusalCase, 14> kEveryRefusalAnswer{{
    {0u, "AllPrimitives"},
    {kRefuseUnnamedFile, "NoUnnamedFile", EOPNOTSUPP},
    {kRefuseExchange, "NoExchangeEINVAL", EINVAL},
    {kRefuseNoReplace, "NoNoReplaceEINVAL", EINVAL},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLinkEINVAL", EINVAL},
    {kRefuseExchange, "NoExchangeEPERM", EPERM},
    {kRefuseNoReplace, "NoNoReplaceEPERM", EPERM},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLinkEPERM", EPERM},
    {kRefuseExchange, "NoExchangeENOSYS", ENOSYS},
    {kRefuseNoReplace, "NoNoReplaceENOSYS", ENOSYS},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLinkENOSYS", ENOSYS},
    {kRefuseExchange, "NoExchangeEOPNOTSUPP", EOPNOTSUPP},
    {kRefuseNoReplace, "NoNoReplaceEOPNOTSUPP", EOPNOTSUPP},
    {kRefuseExchange | kRefuseNoReplace | kRefuseHardLink, "NoExchangeNoReplaceNoLinkEOPNOTSUPP", EOPNOTSUPP},
}};
