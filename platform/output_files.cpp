#include "platform/output_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

FileFaultHook& place_fault_hook()
{
    static FileFaultHook hook;
    return hook;
}

FileFaultHook& write_fault_hook()
{
    static FileFaultHook hook;
    return hook;
}

std::function<void(const std::string&)>& created_hook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Which rename primitives behave as a file system that lacks them would
// (kRefuse...); 0 in the program.
std::atomic<unsigned> refused_renames{0};

// The primitive is refused as such a file system refuses it; true, errno
// EINVAL, when the test seam turned it off.
bool refused(unsigned primitive)
{
    if ((refused_renames.load(std::memory_order_relaxed) & primitive) == 0)
        return false;
    errno = EINVAL;
    return true;
}

// The hook's errno for this step, or 0 to go on.
int planted_fault(const FileFaultHook& hook, const std::string& target) { return hook ? hook(target) : 0; }

// Six letters or digits nobody can guess, as mkstemp uses.
std::string random_suffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return suffix;
}

// A new empty file ".NAME.KIND-XXXXXX" beside `target`: KIND says what a
// crash would leave there ("part": an output never finished, "earlier": a
// file that was being replaced). See CreateTemporaryBeside.
int create_beside(const std::string& target, const std::string& kind, std::string* created)
{
    const fs::path path(target);
    std::string name = path.filename().string();
    const std::string suffix_shape = "." + kind + "-XXXXXX";
    long longest = ::pathconf(FolderOfFile(target).c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    const size_t room = size_t(longest) > suffix_shape.size() + 1 ? size_t(longest) - suffix_shape.size() - 1 : 0;
    if (name.size() > room) {
        // Not in the middle of a UTF-8 character: a character the cut
        // would split goes whole.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    const std::string own = "." + name + "." + kind + "-";
    const std::string stem = path.has_parent_path() ? (fs::path(FolderOfFile(target)) / own).string() : own;
    // Created exclusively with the mode of any new file: the system takes
    // the umask off, so it is never read or changed here (it is the whole
    // process's, and other threads create files too).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + random_suffix();
        const int descriptor =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            *created = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool exists(const std::string& path)
{
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0;
}

// Exchanges the two names; false with errno set (see primitive_refused).
bool exchange(const std::string& a, const std::string& b)
{
    if (refused(kRefuseExchange))
        return false;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// The file system lacks the kind of rename or link asked for, rather than
// refusing these names: exFAT, vfat and ntfs3 answer an exchange with
// EINVAL, NFS and CIFS the no-replace rename too, older kernels ENOSYS,
// FAT a hard link with EPERM. The step then goes the longer way.
bool primitive_refused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP || error == ENOTSUP;
}

// False, errno set, when the test hook fails the rename to `to`.
bool hook_allows(const std::string& to)
{
    if (const int fault = planted_fault(place_fault_hook(), to)) {
        errno = fault;
        return false;
    }
    return true;
}

// A rename of an undo, which the test hook may fail as it fails a step:
// `from` to `to`, replacing (the new file) or not (`to` must be free).
bool rename_back(const std::string& from, const std::string& to, bool replacing)
{
    if (!hook_allows(to))
        return false;
    return replacing ? ::rename(from.c_str(), to.c_str()) == 0 : RenameWithoutReplacing(from, to);
}

// How one file was put in place, so that the step can be undone.
struct Placed {
    const FilePlacement* file = nullptr;
    // TakenAway: a removal's file moved aside; NothingThere: a removal
    // with nothing to remove.
    enum class How { Moved, Exchanged, MovedAside, TakenAway, NothingThere } how = How::Moved;
    std::string aside;  // MovedAside, TakenAway: where the earlier file waits
};

// Puts back what `placed` changed, last first; errno is kept for the
// caller's report. An earlier file that cannot be put back is never
// removed: `stranded` says where it is.
void undo(std::vector<Placed>& placed, std::vector<PlaceFailure::Stranded>* stranded)
{
    const int error = errno;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const FilePlacement& file = *it->file;
        switch (it->how) {
        case Placed::How::Moved: rename_back(file.target, file.temporary, false); break;
        case Placed::How::Exchanged:
            if (!hook_allows(file.target) || !exchange(file.temporary, file.target))
                stranded->push_back({file.target, file.temporary});
            break;
        case Placed::How::MovedAside:
            // The new file goes back to its name; should it not, the earlier
            // file takes the target over it all the same.
            if (!rename_back(file.target, file.temporary, false) && !exists(file.temporary)) {
                if (!rename_back(it->aside, file.target, true))
                    stranded->push_back({file.target, it->aside});
                break;
            }
            if (!rename_back(it->aside, file.target, false))
                stranded->push_back({file.target, it->aside});
            break;
        case Placed::How::TakenAway:
            if (!rename_back(it->aside, file.target, false))
                stranded->push_back({file.target, it->aside});
            break;
        case Placed::How::NothingThere: break;
        }
    }
    placed.clear();
    errno = error;
}

// Only a regular file is ever replaced or removed: never a folder, a link,
// a fifo or a device that came to the name. False with errno set for
// anything else at `target`; fills `there` (st_mode 0 when nothing is).
bool nothing_but_a_file_at(const std::string& target, struct stat* there)
{
    *there = {};
    if (::lstat(target.c_str(), there) != 0) {
        *there = {};
        return errno == ENOENT;
    }
    if (!S_ISREG(there->st_mode)) {
        errno = S_ISDIR(there->st_mode) ? EISDIR : EEXIST;
        return false;
    }
    return true;
}

// The file at `target` steps aside under a name of its own that says what
// it is, from where it comes back if the step fails; false with errno set.
bool move_aside(const std::string& target, std::string* aside)
{
    const int descriptor = create_beside(target, "earlier", aside);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    if (::rename(target.c_str(), aside->c_str()) != 0) {
        const int error = errno;
        ::unlink(aside->c_str());
        errno = error;
        return false;
    }
    return true;
}

// What is at a removal's target set aside; fills `placed` with how.
bool take_away(const FilePlacement& file, bool replace, Placed* placed)
{
    struct stat there {};
    if (!nothing_but_a_file_at(file.target, &there))
        return false;
    if (there.st_mode == 0) {
        placed->how = Placed::How::NothingThere;
        return true;
    }
    if (!replace) {
        errno = EEXIST;
        return false;
    }
    if (!move_aside(file.target, &placed->aside))
        return false;
    placed->how = Placed::How::TakenAway;
    return true;
}

// The new file made ready to take its name: the file at the temporary's
// name, opened without following a link, must be a regular file with no
// other name -- the very file written, when its writer holds it -- and
// goes to the disk before any name changes, with the permission bits of
// the file it replaces (`earlier`, null when none). False with errno set.
bool ready(const FilePlacement& file, const struct stat* earlier)
{
    const bool own = file.descriptor < 0;
    const int descriptor =
        own ? ::open(file.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : file.descriptor;
    if (descriptor < 0)
        return false;
    struct stat opened {}, named {};
    bool fine = ::fstat(descriptor, &opened) == 0 && ::lstat(file.temporary.c_str(), &named) == 0;
    if (fine && (!S_ISREG(opened.st_mode) || opened.st_nlink != 1 || opened.st_dev != named.st_dev ||
                 opened.st_ino != named.st_ino)) {
        // Not what was written (something came to its name): placing it
        // would put that at the target.
        errno = ESTALE;
        fine = false;
    }
    if (fine && earlier && (opened.st_mode & 0777) != (earlier->st_mode & 0777))
        fine = ::fchmod(descriptor, earlier->st_mode & 0777) == 0;
    // A file system that keeps nothing to flush says EINVAL.
    if (fine && ::fsync(descriptor) != 0 && errno != EINVAL)
        fine = false;
    const int error = errno;
    if (own)
        ::close(descriptor);
    errno = error;
    return fine;
}

// One file in place over what is at its target; fills `placed` with how.
bool replace_one(const FilePlacement& file, Placed* placed)
{
    struct stat there {};
    if (!nothing_but_a_file_at(file.target, &there))
        return false;
    if (there.st_mode == 0) {
        placed->how = Placed::How::Moved;
        return ready(file, nullptr) && RenameWithoutReplacing(file.temporary, file.target);
    }
    if (!ready(file, &there))
        return false;
    if (exchange(file.temporary, file.target)) {
        placed->how = Placed::How::Exchanged;
        return true;
    }
    if (!primitive_refused(errno))
        return false;
    // No exchange on this file system: the earlier file steps aside first,
    // and comes back if anything fails.
    std::string aside;
    if (!move_aside(file.target, &aside))
        return false;
    if (!RenameWithoutReplacing(file.temporary, file.target)) {
        const int error = errno;
        if (::rename(aside.c_str(), file.target.c_str()) != 0) {
            // Kept aside: the caller's undo of this step reports it.
            placed->how = Placed::How::TakenAway;
            placed->aside = std::move(aside);
        }
        errno = error;
        return false;
    }
    placed->how = Placed::How::MovedAside;
    placed->aside = std::move(aside);
    return true;
}

}  // namespace

std::string FolderOfFile(const std::string& path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

int CreateTemporaryBeside(const std::string& target, std::string* temporary)
{
    const int descriptor = create_beside(target, "part", temporary);
    if (descriptor >= 0 && created_hook())
        created_hook()(*temporary);
    return descriptor;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (!refused(kRefuseNoReplace) && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!primitive_refused(errno))
        return false;
    // File systems without the no-replace rename: a hard link, and where
    // there are none, a check just before a plain rename.
    if (!refused(kRefuseHardLink) && ::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (!primitive_refused(errno))
        return false;
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool WriteAll(int descriptor, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(descriptor, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

bool WriteWholeFileBeside(const std::string& target, const void* data, size_t size, std::string* temporary)
{
    const int descriptor = CreateTemporaryBeside(target, temporary);
    if (descriptor < 0)
        return false;
    int write_error = planted_fault(write_fault_hook(), target);
    if (!write_error && !WriteAll(descriptor, data, size))
        write_error = errno;
    const bool closed = ::close(descriptor) == 0;
    if (write_error || !closed) {
        const int error = write_error ? write_error : errno;
        ::unlink(temporary->c_str());
        temporary->clear();
        errno = error;
        return false;
    }
    return true;
}

bool KeepWrittenFileAtItsName(int descriptor, const std::string& target, std::string* temporary)
{
    struct stat written {}, named {};
    if (::fstat(descriptor, &written) != 0)
        return false;
    if (::lstat(temporary->c_str(), &named) == 0 && named.st_dev == written.st_dev && named.st_ino == written.st_ino)
        return true;
    // The written file lost its name: its bytes, read through the
    // descriptor, go into a new file.
    std::string fresh;
    const int copy = CreateTemporaryBeside(target, &fresh);
    if (copy < 0)
        return false;
    std::vector<unsigned char> block(1 << 16);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(descriptor, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !WriteAll(copy, block.data(), size_t(got))) {
            const int error = got == 0 ? 0 : errno;
            ::close(copy);
            if (error) {
                ::unlink(fresh.c_str());
                errno = error;
                return false;
            }
            break;
        }
        offset += got;
    }
    *temporary = std::move(fresh);
    return true;
}

bool PlaceFiles(const std::vector<FilePlacement>& files, bool replace, PlaceFailure* failure)
{
    std::vector<Placed> placed;
    for (const FilePlacement& file : files) {
        Placed step;
        step.file = &file;
        const bool may_replace = replace && file.replace;
        const bool done = hook_allows(file.target) && (file.temporary.empty() ? take_away(file, may_replace, &step)
                                     : may_replace          ? replace_one(file, &step)
                                                            : ready(file, nullptr) &&
                                                     RenameWithoutReplacing(file.temporary, file.target));
        if (!done) {
            std::vector<PlaceFailure::Stranded> stranded;
            // A step that failed half-way left its earlier file aside.
            if (step.how == Placed::How::TakenAway && !step.aside.empty())
                stranded.push_back({file.target, step.aside});
            undo(placed, &stranded);
            if (failure) {
                failure->target = file.target;
                failure->stranded = std::move(stranded);
            }
            return false;
        }
        placed.push_back(std::move(step));
    }
    // Every new file is in place: the earlier ones go.
    for (const Placed& step : placed) {
        if (step.how == Placed::How::Exchanged)
            ::unlink(step.file->temporary.c_str());
        else if (step.how == Placed::How::MovedAside || step.how == Placed::How::TakenAway)
            ::unlink(step.aside.c_str());
    }
    return true;
}

void SetPlaceFaultHookForTesting(FileFaultHook hook) { place_fault_hook() = std::move(hook); }

void SetWriteFaultHookForTesting(FileFaultHook hook) { write_fault_hook() = std::move(hook); }

void SetCreatedHookForTesting(std::function<void(const std::string& temporary)> hook)
{
    created_hook() = std::move(hook);
}

void SetRefusedRenamesForTesting(unsigned refused) { refused_renames.store(refused, std::memory_order_relaxed); }
