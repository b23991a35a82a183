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

// A new empty file ".NAME.part-XXXXXX" in the folder of `target` (NAME
// shortened so that the name fits the file system; a UTF-8 character is
// never cut), created exclusively (never through a link), with the usual
// permissions of a new file (0666 less the process's umask, applied by the
// system). Returns its descriptor and fills `temporary`; -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

// Renames `from` to `to` only when nothing is at `to`; false with errno
// EEXIST when something is, or another errno.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// The whole of `size` bytes to `descriptor`, going on after a signal;
// false with errno set (ENOSPC when the system wrote nothing).
bool WriteAll(int descriptor, const void* data, size_t size);

// `size` bytes in a new file beside `target` (CreateTemporaryBeside), named
// in `temporary`; false with errno set and nothing left on failure.
bool WriteWholeFileBeside(const std::string& target, const void* data, size_t size, std::string* temporary);

// One written file and the name it is to take; without a temporary, the
// file at `target` is to go (a thumbnail whose video is replaced by one
// that has none).
struct FilePlacement {
    std::string temporary;  // the finished file, beside `target`; empty: remove
    std::string target;
};

// Puts every temporary at its target as one step. Without `replace`, a
// target that holds anything fails the step. With it, a file at a target
// is replaced (its name exchanged with the temporary's, then removed), and
// a file at a target without a temporary is removed (nothing to do when
// nothing is there). Either every target now holds its new file (or none),
// or -- on failure, errno set and `failed_target` (may be null) naming the
// target that could not be taken -- every target holds what it held before
// and every temporary is still at its own name for the caller to keep or
// remove.
bool PlaceFiles(const std::vector<FilePlacement>& files, bool replace, std::string* failed_target = nullptr);

// A test's hook on what the writer does to a target: called with the
// target before each step; a non-zero return is taken as that step's
// errno. Empty (the default) in the program.
using FileFaultHook = std::function<int(const std::string& target)>;
// Before each rename PlaceFiles makes.
void SetPlaceFaultHookForTesting(FileFaultHook hook);
// Before WriteWholeFileBeside writes (as a full disk or a quota would
// refuse the bytes of a small file after a large one).
void SetWriteFaultHookForTesting(FileFaultHook hook);

// The rename primitives a file system may refuse, for tests to turn off.
enum : unsigned { kRefuseExchange = 1u, kRefuseNoReplace = 2u, kRefuseHardLink = 4u };
void SetRefusedRenamesForTesting(unsigned refused);  // the primitives to behave as refused (EINVAL), as on exFAT, vfat, NFS
