// Copying one file with progress and cancel. The copy is written into a
// private file beside its target (PrivateFile) and never at the target
// itself: the caller puts it in place from its descriptor with PlaceFiles,
// alone or with the files that belong with it, once the user's answer is
// known. A failed or cancelled copy leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/output_files.h"

// Copied: every byte of the source is in the private file. A copy whose
// target fills up (ENOSPC, a file-size limit, a write that takes only part
// of a chunk and then nothing) Failed with the system's reason.
enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyOutcome {
    CopyStatus status = CopyStatus::Failed;
    std::string error;      // the system's reason when Failed
    // Copied: the whole copy, beside the target, held until the caller
    // places it (PlacementOf) or drops it.
    std::shared_ptr<PrivateFile> file;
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

// A test's hook on the copier's writes: called with the target before each
// chunk is written to its copy; a non-zero return is taken as that write's
// errno (as a full player refuses the bytes after the first megabyte).
// Empty (the default) in the program.
void SetCopyWriteFaultHookForTesting(FileFaultHook hook);
