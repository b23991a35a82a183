// Copying one file with progress and cancel. A copy goes to a scratch file
// beside the target that replaces the target only once it is whole, so a
// failed or cancelled copy leaves no partial file and an existing target
// untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyOutcome {
    CopyStatus status = CopyStatus::Failed;
    std::string error;  // the system's reason when Failed
};

class FileCopier {
public:
    // Called before the first chunk and after every chunk with the bytes
    // copied so far; returning false cancels the copy.
    using Progress = std::function<bool(uint64_t done, uint64_t total)>;
    virtual ~FileCopier() = default;
    virtual CopyOutcome copy(const std::string& source, const std::string& target, const Progress& progress) = 0;
};

class PosixFileCopier final : public FileCopier {
public:
    CopyOutcome copy(const std::string& source, const std::string& target, const Progress& progress) override;
};

// The scratch file a copy to `target` writes before it is renamed.
std::string CopyScratchPath(const std::string& target);
