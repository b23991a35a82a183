// How every file the program writes reaches its name: written first as a
// private file beside the target, held by the descriptor that made it, and
// put in place from that descriptor -- by a link that never replaces, or,
// where the user agreed, by an exchange of names that can be undone -- so
// that what takes the name is the very file written, and a file that cannot
// be put in place whole leaves what was there as it was. The video, its
// thumbnail, the two-pass log and the PSP window's copies all take these
// steps.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/path_names.h"

// A file being written beside `target`, held by its descriptor from its
// making until it has its name. Where the file system allows it, the file
// has no name at all until it is placed (nobody can swap anything onto it);
// elsewhere it is ".NAME.part-XXXXXX" (NAME shortened so that the name fits
// the file system; a UTF-8 character is never cut), created exclusively,
// never through a link. Either way it has the usual permissions of a new
// file (0666 less the process's umask, applied by the system).
//
// Dropped without being placed, the file goes: its private name is removed
// only while it still leads to this file (whatever else came to the name,
// an earlier file the writer left there included, stays).
class PrivateFile {
public:
    PrivateFile() = default;
    ~PrivateFile();
    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) noexcept;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // A new file beside `target`; !is_open() with errno set when none can
    // be made.
    static PrivateFile Beside(const std::string& target);

    bool is_open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // ".NAME.part-XXXXXX", or empty while the file has no name.
    const std::string& name() const { return name_; }
    // Closes the file and removes its private name as above.
    void discard();
    // The writer gave the unnamed file this private name (an exchange
    // that was undone): it is its name from now on.
    void adopt_name(const std::string& name);

private:
    PrivateFile(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {}
    int descriptor_ = -1;
    std::string name_;
};

// A private file's name removed only while it leads to the file open at
// `descriptor`; the descriptor is closed. For writers that keep the two
// apart (PrivateFile does this itself).
void DiscardPrivateFile(int descriptor, const std::string& name);

// The descriptor and name of a new PrivateFile, for writers that keep the
// two themselves: `temporary` is left empty when the file has no name.
// -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

// Renames `from` to `to` only when nothing is at `to`; false with errno
// EEXIST when something is, or another errno. Where the file system has no
// such rename, a hard link does it; where it has none either, false with
// the file system's refusal (EINVAL, EPERM, ENOSYS or EOPNOTSUPP): a check
// that the name is free before a plain rename could replace another
// user's file moved there in between.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Whether anything is at the name itself (a symbolic link is not
// followed: a link to nothing is something).
bool PathExists(const std::string& path);

// Every byte of the file open at `from`, read from its start whatever its
// offset, written to `to`; false with errno set.
bool CopyFileBytes(int from, int to);

// The whole of `size` bytes to `descriptor`, going on after a signal;
// false with errno set (ENOSPC when the system wrote nothing).
bool WriteAll(int descriptor, const void* data, size_t size);

// `size` bytes in a new PrivateFile beside `target`, into `file`; false
// with errno set and nothing left on failure.
bool WriteWholeFileBeside(const std::string& target, const void* data, size_t size, PrivateFile* file);

// Makes sure `file` can still be placed as the file written: when its
// private name no longer leads to it (something was moved onto the name,
// or the file moved away), the written bytes, read through its
// descriptor, go into a new PrivateFile beside `target` that replaces it,
// and what came to the name is left alone. False with errno set when they
// cannot.
bool KeepWrittenFileAtItsName(PrivateFile* file, const std::string& target);

// One written file and the name it is to take; without a descriptor, the
// file at `target` is to go (a thumbnail whose video is replaced by one
// that has none).
struct FilePlacement {
    std::string temporary;  // the private file's name; empty when it has none
    std::string target;
    // The private file's descriptor, or -1 for a removal. A file is only
    // ever placed from its descriptor: a name without one is refused.
    int descriptor = -1;
    // Its holder, told of a private name the writer gave an unnamed file
    // that stays its own (a failed step); null: such a name goes.
    PrivateFile* owner = nullptr;
    // False for a target that was free when its file was begun: it is
    // then never replaced, whatever the call's `replace` allows the others.
    bool replace = true;
};

// The placement of a PrivateFile at `target`.
inline FilePlacement PlacementOf(PrivateFile& file, const std::string& target)
{
    return {file.name(), target, file.descriptor(), &file};
}

// Why PlaceFiles failed, beyond errno, and what its undo could not put
// back: decided here, once, for every caller.
struct PlaceFailure {
    std::string target;  // the target that could not be taken
    // An earlier file that the undo could not put back at `target`: it
    // waits, whole, under `now_at` (a ".NAME.earlier-XXXXXX" or
    // ".NAME.part-XXXXXX" name), which the caller must neither remove nor
    // reuse. With `new_file_in_place` the target holds its new file all
    // the same (an exchange that could not be undone): that file is placed.
    struct Stranded {
        std::string target;
        std::string now_at;
        bool new_file_in_place = false;
    };
    std::vector<Stranded> stranded;
    // Whether `target` holds the new file written for it despite the failure.
    bool placed(const std::string& target) const;
};

// Puts every file at its target as one step. Each new file is first
// flushed to the disk (fsync); one that replaces another takes the earlier
// file's permission bits and, where the system lets the writer give it,
// its group (where not, the group's bits are dropped, never widened). Only
// a regular file is ever replaced or removed: a folder, a link, a fifo or a
// device at a target fails the step (EISDIR for a folder, EEXIST
// otherwise). Without `replace`, a target that holds anything fails the
// step (EEXIST). Where the file system can neither link nor rename
// without replacing, a free target is taken by an exclusive create and the
// new file copied into it. With it, a file at a target is replaced (its name
// exchanged with the new file's, then removed; where the file system
// cannot exchange names, moved aside to ".NAME.earlier-XXXXXX" first), and
// a file at a target without a new file is removed (nothing to do when
// nothing is there). After each rename the target is checked to hold the
// file written; when it does not (something was swapped onto a private
// name), the step is undone and fails with ESTALE. Either every target now
// holds its new file (or none), or -- on failure, errno set and `failure`
// (may be null) saying which target could not be taken -- every target
// holds what it held before, except what `failure->stranded` lists.
bool PlaceFiles(const std::vector<FilePlacement>& files, bool replace, PlaceFailure* failure = nullptr);

// A test's hook on what the writer does to a target: called with the
// target before each step; a non-zero return is taken as that step's
// errno. Empty (the default) in the program.
using FileFaultHook = std::function<int(const std::string& target)>;
// Before each rename PlaceFiles makes, its undo's included.
void SetPlaceFaultHookForTesting(FileFaultHook hook);
// Before WriteWholeFileBeside writes (as a full disk or a quota would
// refuse the bytes of a small file after a large one). The PSP window's
// copier has its own (SetCopyWriteFaultHookForTesting).
void SetWriteFaultHookForTesting(FileFaultHook hook);

// The moments a test may race another user's file onto a name the writer
// uses: right after a private file is made (before its first write),
// once its last byte is written (as PlaceFiles takes it), and just before
// each system call that gives a name (an exchange, a rename, a link, or
// the exclusive create of a copy at its target), and once such a copy is
// whole, before it is checked to be still at its target. Called with the
// private file's name (empty when it has none; for a rename, the name
// renamed) and the target. Empty in the program.
enum class WriterStep { Created, Written, BeforeRename, Copied };
void SetStepHookForTesting(std::function<void(WriterStep step, const std::string& temporary,
                                              const std::string& target)> hook);

// What a file system may refuse, for tests to turn off: the exchange, the
// no-replace rename, hard links (and with them files made without a name,
// which take their name by a link), and files made without a name alone.
enum : unsigned {
    kRefuseExchange = 1u,
    kRefuseNoReplace = 2u,
    kRefuseHardLink = 4u,
    kRefuseUnnamedFile = 8u,
};
// The primitives to behave as refused, answered with `error` as a real file
// system answers: EINVAL (exFAT, vfat, ntfs3), EPERM (FAT's links),
// ENOSYS (older kernels), EOPNOTSUPP (NFS, CIFS).
void SetRefusedRenamesForTesting(unsigned refused, int error = EINVAL);
