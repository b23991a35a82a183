// How every file the program writes reaches its name: written first under a
// private name beside the target, then put in place by a rename that never
// replaces, or -- where the user agreed -- by an exchange of names that can
// be undone, so a file that cannot be put in place whole leaves what was
// there as it was. The video, its thumbnail, the two-pass log and the PSP
// window's copies all take these steps.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The folder a path names a file in ("." for a bare name).
std::string FolderOfFile(const std::string& path);

// A new empty file ".NAME.part-XXXXXX" in the folder of `target` (NAME
// shortened so that the name fits the file system; a UTF-8 character is
// never cut), created exclusively (never through a link), with the usual
// permissions of a new file (0666 less the process's umask, applied by the
// system). Returns its descriptor and fills `temporary`; -1 with errno set.
// Left by a crash, such a name is an output that was never finished.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

// Renames `from` to `to` only when nothing is at `to`; false with errno
// EEXIST when something is, or another errno. Where the file system has no
// such rename, a hard link does it, and where it has none either, a check
// just before a plain rename.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// The whole of `size` bytes to `descriptor`, going on after a signal;
// false with errno set (ENOSPC when the system wrote nothing).
bool WriteAll(int descriptor, const void* data, size_t size);

// `size` bytes in a new file beside `target` (CreateTemporaryBeside), named
// in `temporary`; false with errno set and nothing left on failure.
bool WriteWholeFileBeside(const std::string& target, const void* data, size_t size, std::string* temporary);

// Makes sure the file written through `descriptor` is the one at
// `*temporary`: when another file (a link, anything) came to that name
// during the writing, the written bytes go into a new temporary beside
// `target`, named in `*temporary`, and what came is left alone. False with
// errno set when they cannot.
bool KeepWrittenFileAtItsName(int descriptor, const std::string& target, std::string* temporary);

// One written file and the name it is to take; without a temporary, the
// file at `target` is to go (a thumbnail whose video is replaced by one
// that has none).
struct FilePlacement {
    std::string temporary;  // the finished file, beside `target`; empty: remove
    std::string target;
    // The temporary's descriptor while its writer holds it, or -1: the file
    // placed must then be the one written through it.
    int descriptor = -1;
    // False for a target that was free when its file was begun: it is
    // then never replaced, whatever the call's `replace` allows the others.
    bool replace = true;
};

// Why PlaceFiles failed, beyond errno.
struct PlaceFailure {
    std::string target;  // the target that could not be taken
    // An earlier file that the undo could not put back at `target`: it
    // waits, whole, under `now_at` (a ".NAME.earlier-XXXXXX" name, or a
    // temporary's name), which the caller must neither remove nor reuse.
    struct Stranded {
        std::string target;
        std::string now_at;
    };
    std::vector<Stranded> stranded;
};

// Puts every temporary at its target as one step. Each new file is first
// flushed to the disk (fsync), and one that replaces another takes the
// earlier file's permission bits. Only a regular file is ever replaced or
// removed: a folder, a link, a fifo or a device at a target fails the
// step (EISDIR for a folder, EEXIST otherwise). Without `replace`, a
// target that holds anything fails the step (EEXIST). With it, a file at a
// target is replaced (its name exchanged with the temporary's, then
// removed; where the file system cannot exchange names, moved aside to
// ".NAME.earlier-XXXXXX" first), and a file at a target without a
// temporary is removed (nothing to do when nothing is there). Either every
// target now holds its new file (or none), or -- on failure, errno set and
// `failure` (may be null) saying which target could not be taken -- every
// target holds what it held before and every temporary is still at its own
// name for the caller to keep or remove, except an earlier file the undo
// could not put back, listed in `failure->stranded`.
bool PlaceFiles(const std::vector<FilePlacement>& files, bool replace, PlaceFailure* failure = nullptr);

// A test's hook on what the writer does to a target: called with the
// target before each step; a non-zero return is taken as that step's
// errno. Empty (the default) in the program.
using FileFaultHook = std::function<int(const std::string& target)>;
// Before each rename PlaceFiles makes, its undo's included.
void SetPlaceFaultHookForTesting(FileFaultHook hook);
// Before WriteWholeFileBeside writes (as a full disk or a quota would
// refuse the bytes of a small file after a large one).
void SetWriteFaultHookForTesting(FileFaultHook hook);

// Called with a temporary's name as soon as CreateTemporaryBeside has made
// it (a test's race between the making and the first write). Empty in the
// program.
void SetCreatedHookForTesting(std::function<void(const std::string& temporary)> hook);

// The rename primitives a file system may refuse, for tests to turn off.
enum : unsigned { kRefuseExchange = 1u, kRefuseNoReplace = 2u, kRefuseHardLink = 4u };
void SetRefusedRenamesForTesting(unsigned refused);  // the primitives to behave as refused (EINVAL), as on exFAT, vfat, NFS
