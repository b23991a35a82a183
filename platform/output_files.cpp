#include "platform/output_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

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

// Which rename primitives behave as a file system that lacks them would
// (kRefuse...); 0 in the program.
std::atomic<unsigned> refused_renames{0};

// The primitive is refused as such a file system refuses it; false with
// errno EINVAL when the test seam turned it off.
bool refused(unsigned primitive)
{
    if ((refused_renames.load(std::memory_order_relaxed) & primitive) == 0)
        return false;
    errno = EINVAL;
    return true;
}

// The hook's errno for this step, or 0 to go on.
int planted_fault(const FileFaultHook& hook, const std::string& target) { return hook ? hook(target) : 0; }

std::string folder_of(const std::string& path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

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

bool exists(const std::string& path)
{
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0;
}

// Exchanges the two names; false with errno set (EINVAL, ENOSYS or ENOTSUP
// where the file system cannot).
bool exchange(const std::string& a, const std::string& b)
{
    if (refused(kRefuseExchange))
        return false;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool cannot_exchange(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// How one file was put in place, so that the step can be undone.
struct Placed {
    const FilePlacement* file = nullptr;
    // TakenAway: a removal's file moved aside; NothingThere: a removal
    // with nothing to remove.
    enum class How { Moved, Exchanged, MovedAside, TakenAway, NothingThere } how = How::Moved;
    std::string aside;  // MovedAside, TakenAway: where the earlier file waits
};

// Puts back what `placed` changed, last first; errno is kept for the
// caller's report.
void undo(std::vector<Placed>& placed)
{
    const int error = errno;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const FilePlacement& file = *it->file;
        switch (it->how) {
        case Placed::How::Moved: ::rename(file.target.c_str(), file.temporary.c_str()); break;
        case Placed::How::Exchanged: exchange(file.temporary, file.target); break;
        case Placed::How::MovedAside:
            ::rename(file.target.c_str(), file.temporary.c_str());
            ::rename(it->aside.c_str(), file.target.c_str());
            break;
        case Placed::How::TakenAway: RenameWithoutReplacing(it->aside, file.target); break;
        case Placed::How::NothingThere: break;
        }
    }
    placed.clear();
    errno = error;
}

// Only a regular file is ever replaced or removed: never a folder, a link
// or a device that came to the name. False with errno set for anything
// else at `target`.
bool nothing_but_a_file_at(const std::string& target)
{
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        errno = S_ISDIR(there.st_mode) ? EISDIR : EEXIST;
        return false;
    }
    return true;
}

// The file at `target` steps aside under a private name of its own, from
// where it comes back if the step fails; false with errno set.
bool move_aside(const std::string& target, std::string* aside)
{
    const int descriptor = CreateTemporaryBeside(target, aside);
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
    placed->file = &file;
    struct stat there {};
    if (::lstat(file.target.c_str(), &there) != 0) {
        placed->how = Placed::How::NothingThere;
        return errno == ENOENT;
    }
    if (!replace) {
        errno = EEXIST;
        return false;
    }
    if (!nothing_but_a_file_at(file.target) || !move_aside(file.target, &placed->aside))
        return false;
    placed->how = Placed::How::TakenAway;
    return true;
}

// One file in place over what is at its target; fills `placed` with how.
bool replace_one(const FilePlacement& file, Placed* placed)
{
    placed->file = &file;
    if (!nothing_but_a_file_at(file.target))
        return false;
    if (exchange(file.temporary, file.target)) {
        placed->how = Placed::How::Exchanged;
        return true;
    }
    if (errno == ENOENT && !exists(file.target) && exists(file.temporary)) {
        placed->how = Placed::How::Moved;
        return RenameWithoutReplacing(file.temporary, file.target);
    }
    if (!cannot_exchange(errno))
        return false;
    // No exchange on this file system: the earlier file steps aside first,
    // and comes back if anything fails.
    std::string aside;
    if (!move_aside(file.target, &aside))
        return false;
    if (!RenameWithoutReplacing(file.temporary, file.target)) {
        const int error = errno;
        ::rename(aside.c_str(), file.target.c_str());
        errno = error;
        return false;
    }
    placed->how = Placed::How::MovedAside;
    placed->aside = std::move(aside);
    return true;
}

}  // namespace

int CreateTemporaryBeside(const std::string& target, std::string* temporary)
{
    const fs::path path(target);
    std::string name = path.filename().string();
    const std::string suffix_shape = ".part-XXXXXX";
    long longest = ::pathconf(folder_of(target).c_str(), _PC_NAME_MAX);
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
    const std::string stem =
        path.has_parent_path() ? (fs::path(folder_of(target)) / ("." + name + ".part-")).string() : "." + name + ".part-";
    // Created exclusively with the mode of any new file: the system takes
    // the umask off, so it is never read or changed here (it is the whole
    // process's, and other threads create files too).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + random_suffix();
        const int descriptor =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            *temporary = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (!refused(kRefuseNoReplace) && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!cannot_exchange(errno))
        return false;
    // File systems without the no-replace rename: a hard link, and where
    // there are none, a check just before a plain rename.
    if (!refused(kRefuseHardLink) && ::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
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

bool PlaceFiles(const std::vector<FilePlacement>& files, bool replace, std::string* failed_target)
{
    std::vector<Placed> placed;
    for (const FilePlacement& file : files) {
        Placed step;
        step.file = &file;
        const int fault = planted_fault(place_fault_hook(), file.target);
        if (fault)
            errno = fault;
        const bool done = !fault && (file.temporary.empty() ? take_away(file, replace, &step)
                                     : replace              ? replace_one(file, &step)
                                                            : RenameWithoutReplacing(file.temporary, file.target));
        if (!done) {
            if (failed_target)
                *failed_target = file.target;
            undo(placed);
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

void SetRefusedRenamesForTesting(unsigned refused) { refused_renames.store(refused, std::memory_order_relaxed); }
