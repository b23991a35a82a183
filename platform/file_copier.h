// Copying one file with progress and cancel. The copy is written under a
// private name beside its target (CreateTemporaryBeside) and never at the
// target itself: the caller puts it in place with PlaceFiles, alone or with
// the files that belong with it, once the user's answer is known. A failed
// or cancelled copy leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyOutcome {
    CopyStatus status = CopyStatus::Failed;
    std::string error;      // the system's reason when Failed
    std::string temporary;  // Copied: the whole copy, beside the target, for the caller to place or remove
};

class FileCopier {
public:
    // Called before the first chunk and after every chunk with the bytes
    // copied so far; returning false cancels the copy.
    using Progress = std::function<bool(uint64_t done, uint64_t total)>;
    virtual ~FileCopier() = default;
    virtual CopyOutcome copy_beside(const std::string& source, const std::string& target,
                                    const Progress& progress) = 0;
};

class PosixFileCopier final : public FileCopier {
public:
    CopyOutcome copy_beside(const std::string& source, const std::string& target, const Progress& progress) override;
};
