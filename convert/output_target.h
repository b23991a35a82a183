// The one place that decides about output files: whether a name is free,
// taken (and whether what is there may be replaced), one of the source's
// files, or not usable at all -- for the output alone or together with its
// PSP thumbnail. The convert window asks it before its question, the
// command-line tool before its refusal, and the run before its final
// rename, so the three cannot disagree. How the files are then written and
// put in place is platform/output_files.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files a source protects: no output may be one of them.
class ProtectedFiles {
public:
    // True when `path` is one of the files: the same file on disk (through
    // a hard link, or a symbolic link to it), the link itself, or, for a
    // file that is gone, the same absolute name.
    bool contains(const std::string& path) const;
    // The files as they were found, sorted (duplicates removed).
    const std::vector<std::string>& paths() const { return paths_; }

private:
    friend ProtectedFiles ProtectedFilesOf(const std::string&, const std::vector<std::string>&);
    struct FileId {
        uint64_t device;
        uint64_t inode;
    };
    std::vector<std::string> paths_;
    std::vector<std::string> absolute_;  // lexically normal, for files that are gone
    std::vector<FileId> ids_;            // of each file and of each link on the way
};

// Everything `source` and `also_read` (the files the window read: the VOB
// parts) protect. A file of a DVD folder (VIDEO_TS.IFO/.BUP/.VOB or any
// VTS_nn_*.IFO/.BUP/.VOB, in any letter case) protects every such file of
// its folder, every title set's; any other file protects itself. A file
// reached through a symbolic link protects the real file too, and the DVD
// folder the real file lies in.
ProtectedFiles ProtectedFilesOf(const std::string& source, const std::vector<std::string>& also_read = {});

enum class OutputState {
    Free,       // nothing there: the output takes the name
    Taken,      // a regular file is there; see `replaceable`
    Protected,  // one of the source's files: refused before the run
    Unusable,   // a folder, fifo, device, socket or symbolic link there, a
                // name too long, a folder missing, the output named as its
                // own thumbnail
};

struct OutputVerdict {
    OutputState state = OutputState::Free;
    // Taken: every file there is a writable regular file, not read-only;
    // a run the user agreed to may replace it.
    bool replaceable = false;
    // Something is at the name (Taken, or Unusable by what is there): the
    // run keeps its output beside it under the " (2)" name. False when no
    // name of this kind can be written (too long, no folder, the output as
    // its own thumbnail): the run is refused.
    bool occupied = false;
    // What the user reads; empty when Free.
    std::string reason;
    // The files already at the names (the output, then its thumbnail): what
    // a replacing run replaces.
    std::vector<std::string> existing;
};

// The verdict on one file name.
OutputVerdict JudgeOutputFile(const std::string& path, const ProtectedFiles& protect);

// The verdict on an output and, with `psp_thumbnail`, on the thumbnail that
// belongs to it (PspThumbnailPath) as one pair: the worse of the two
// (Protected, Unusable, Taken, Free), replaceable only when both are, and
// Unusable when the output would be its own thumbnail ("clip.thm").
OutputVerdict JudgeOutput(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail);
