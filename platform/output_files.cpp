#include "platform/output_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::function<void(WriterStep, const std::string&, const std::string&)>& step_hook()
{
    static std::function<void(WriterStep, const std::string&, const std::string&)> hook;
    return hook;
}

void at_step(WriterStep step, const std::string& temporary, const std::string& target)
{
    if (step_hook())
        step_hook()(step, temporary, target);
}

// Which primitives behave as a file system that lacks them would
// (kRefuse...), and the errno it answers; 0 in the program.
std::atomic<unsigned> refused_primitives{0};
std::atomic<int> refusal_error{EINVAL};

// True, errno set as such a file system sets it, when the test seam turned
// `primitive` off.
bool seam_refuses(unsigned primitive)
{
    if ((refused_primitives.load(std::memory_order_relaxed) & primitive) == 0)
        return false;
    errno = refusal_error.load(std::memory_order_relaxed);
    return true;
}

// The file system lacks the kind of rename or link asked for, rather than
// refusing these names: exFAT, vfat and ntfs3 answer an exchange with
// EINVAL, NFS and CIFS the no-replace rename with EOPNOTSUPP, older kernels
// ENOSYS, FAT a hard link with EPERM. The step then goes the longer way.
bool primitive_refused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP || error == ENOTSUP;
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

// ".NAME.KIND-" beside `target`, to which six random letters are added:
// KIND says what a crash would leave there ("part": an output never
// finished, "earlier": a file that was being replaced). NAME is shortened
// so that the whole fits the file system, never in the middle of a UTF-8
// character.
std::string private_stem(const std::string& target, const std::string& kind)
{
    const std::filesystem::path path(target);
    std::string name = path.filename().string();
    const std::string suffix_shape = "." + kind + "-XXXXXX";
    long longest = ::pathconf(FolderOfFile(target).c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    const size_t room = size_t(longest) > suffix_shape.size() + 1 ? size_t(longest) - suffix_shape.size() - 1 : 0;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    const std::string own = "." + name + "." + kind + "-";
    return path.has_parent_path() ? (std::filesystem::path(FolderOfFile(target)) / own).string() : own;
}

// Tries `take` on fresh private names beside `target` until one is free;
// fills `taken`. False with errno set.
template <typename Take>
bool on_a_free_name(const std::string& target, const std::string& kind, std::string* taken, Take take)
{
    const std::string stem = private_stem(target, kind);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + random_suffix();
        if (take(candidate)) {
            *taken = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Created exclusively with the mode of any new file: the system takes the
// umask off, so it is never read or changed here (it is the whole
// process's, and other threads create files too).
int create_named(const std::string& target, std::string* created)
{
    int descriptor = -1;
    on_a_free_name(target, "part", created, [&](const std::string& candidate) {
        descriptor = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return descriptor >= 0;
    });
    return descriptor;
}

// A file without a name in the target's folder: nothing can be swapped
// onto it, and a crash leaves nothing behind. It takes a name only by a
// link from its descriptor, so a file system without links has none.
int create_unnamed(const std::string& target)
{
    if (seam_refuses(kRefuseUnnamedFile | kRefuseHardLink))
        return -1;
    return ::open(FolderOfFile(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int create_private(const std::string& target, std::string* name)
{
    name->clear();
    int descriptor = create_unnamed(target);
    // Any refusal (a file system without such files answers EOPNOTSUPP,
    // an old kernel EISDIR) goes to a named file, which says why it
    // cannot be made if it cannot.
    if (descriptor < 0)
        descriptor = create_named(target, name);
    if (descriptor >= 0)
        at_step(WriterStep::Created, *name, target);
    return descriptor;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name leads to `file` itself (not through a link).
bool name_holds(const std::string& name, const struct stat& file)
{
    struct stat there {};
    return ::lstat(name.c_str(), &there) == 0 && same_file(there, file);
}

bool name_holds(const std::string& name, int descriptor)
{
    struct stat file {};
    return ::fstat(descriptor, &file) == 0 && name_holds(name, file);
}

// The name removed only while it leads to `file`: whatever else came to it
// is someone's and stays. (No system call removes a name by what it leads
// to; the check comes just before.)
void remove_if_holds(const std::string& name, const struct stat& file)
{
    if (!name.empty() && name_holds(name, file))
        ::unlink(name.c_str());
}

void remove_if_holds(const std::string& name, int descriptor)
{
    struct stat file {};
    if (::fstat(descriptor, &file) == 0)
        remove_if_holds(name, file);
}

// Whether this process may take the name `path` away: in a sticky folder
// (a shared /tmp, a group's folder) only the file's owner, the folder's or
// a process with CAP_FOWNER may. The link that stands in for a rename is
// made only then: one made where the old name cannot go would stay, a
// second name for another user's file.
bool may_take_name_away(const std::string& path)
{
    struct stat file {}, folder {};
    if (::lstat(path.c_str(), &file) != 0 || ::stat(FolderOfFile(path).c_str(), &folder) != 0)
        return true;  // the rename itself says why not
    const uid_t me = ::geteuid();
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == me || folder.st_uid == me)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// The file open at `descriptor` given the free `name` by a link made from
// the descriptor itself: never replacing, and nothing else can be linked.
bool link_descriptor(int descriptor, const std::string& name)
{
    if (seam_refuses(kRefuseHardLink))
        return false;
    const std::string own = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, the descriptor is named directly (which some kernels
    // allow only to a privileged process).
    if (errno == ENOENT && !PathExists("/proc/self/fd"))
        return ::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    return false;
}

// Exchanges the two names; false with errno set (see primitive_refused).
bool exchange_names(const std::string& a, const std::string& b)
{
    if (seam_refuses(kRefuseExchange))
        return false;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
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
    // The file as this step placed it: an unnamed file given a private
    // name for an exchange carries that name here (`named_here`).
    FilePlacement file;
    bool named_here = false;
    // Linked: an unnamed file linked at a free target; Moved: a named one
    // renamed there. TakenAway: a removal's file moved aside; NothingThere:
    // a removal with nothing to remove.
    enum class How { Linked, Moved, Exchanged, MovedAside, TakenAway, NothingThere } how = How::Moved;
    // Exchanged: the private name that now holds the earlier file;
    // MovedAside, TakenAway: the ".NAME.earlier-" name.
    std::string aside;
    struct stat earlier {};  // the file that was at the target
    // Moved, MovedAside: the target took a copy of the new file made there
    // by an exclusive create (a file system that can neither link nor
    // rename without replacing), this one.
    bool copied = false;
    struct stat copy {};
};

// The new file taken off its target again: an unnamed one or a copy
// unlinked, a named one back to its private name. False when it is still
// there.
bool take_off(const Placed& step)
{
    const FilePlacement& file = step.file;
    if (step.copied) {
        if (!name_holds(file.target, step.copy))
            return true;
        return ::unlink(file.target.c_str()) == 0;
    }
    if (!name_holds(file.target, file.descriptor))
        return true;
    if (file.temporary.empty())
        return ::unlink(file.target.c_str()) == 0;
    return rename_back(file.target, file.temporary, false);
}

// The earlier file at `aside` back at the target of `step`, with no
// moment at which the target is free: over the new file's copy while the
// target holds it (a file system that can neither link nor rename without
// replacing has no other way back that cannot replace another user's
// file), else by a rename that cannot replace. False with errno set.
bool put_back(const Placed& step, const std::string& aside)
{
    if (step.copied && name_holds(step.file.target, step.copy))
        return ::rename(aside.c_str(), step.file.target.c_str()) == 0;
    return RenameWithoutReplacing(aside, step.file.target);
}

// Puts back what `placed` changed, last first; errno is kept for the
// caller's report. An earlier file that cannot be put back is never
// removed: `stranded` says where it is and whether the new file holds the
// target.
void undo(std::vector<Placed>& placed, std::vector<PlaceFailure::Stranded>* stranded)
{
    const int error = errno;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const FilePlacement& file = it->file;
        switch (it->how) {
        case Placed::How::Linked:
        case Placed::How::Moved:
            if (!take_off(*it))
                stranded->push_back({file.target, {}, true});
            break;
        case Placed::How::Exchanged:
            if (!hook_allows(file.target) || !exchange_names(it->aside, file.target))
                stranded->push_back({file.target, it->aside, true});
            break;
        case Placed::How::MovedAside:
            // A copy: the earlier file goes back over it; should it not,
            // the copy goes all the same (as a new file taken off would).
            if (it->copied) {
                if (!hook_allows(file.target) || !put_back(*it, it->aside)) {
                    stranded->push_back({file.target, it->aside, false});
                    remove_if_holds(file.target, it->copy);
                }
                break;
            }
            // The new file goes back; should it not, the earlier file
            // takes the target over it all the same.
            if (!take_off(*it)) {
                if (!rename_back(it->aside, file.target, true))
                    stranded->push_back({file.target, it->aside, true});
                break;
            }
            if (!rename_back(it->aside, file.target, false))
                stranded->push_back({file.target, it->aside, false});
            break;
        case Placed::How::TakenAway:
            if (!rename_back(it->aside, file.target, false))
                stranded->push_back({file.target, it->aside, false});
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

// `from` moved to `fresh`, a name of six random letters drawn a moment ago.
// Where the file system can neither rename without replacing nor link, a
// plain rename follows a check that the name is free: unlike a target's
// name, nobody can know this one before the rename makes it, so nobody
// can have put a file there between the two.
bool move_to_fresh_name(const std::string& from, const std::string& fresh)
{
    if (RenameWithoutReplacing(from, fresh))
        return true;
    if (!primitive_refused(errno))
        return false;
    if (PathExists(fresh)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), fresh.c_str()) == 0;
}

// The file at `target` steps aside under a free name of its own that says
// what it is, from where it comes back if the step fails; false with errno
// set.
bool move_aside(const std::string& target, std::string* aside)
{
    return on_a_free_name(target, "earlier", aside,
                          [&](const std::string& candidate) { return move_to_fresh_name(target, candidate); });
}

// What is at a removal's target set aside; fills `placed` with how.
bool take_away(const FilePlacement& file, bool replace, Placed* placed)
{
    if (!nothing_but_a_file_at(file.target, &placed->earlier))
        return false;
    if (placed->earlier.st_mode == 0) {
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

// The new file made ready to take its name, through its descriptor only:
// a regular file still at its private name (when it has one), flushed to
// the disk before any name changes, with the permission bits and -- where
// the system lets it be given -- the group of the file it replaces
// (`earlier`, null when none). Where the group cannot be kept, the group's
// bits go: they would let in another group than the one the user chose.
// False with errno set.
bool ready(const FilePlacement& file, const struct stat* earlier)
{
    struct stat written {};
    if (file.descriptor < 0 || ::fstat(file.descriptor, &written) != 0 || !S_ISREG(written.st_mode)) {
        errno = EBADF;
        return false;
    }
    if (!file.temporary.empty() && !name_holds(file.temporary, written)) {
        // Something came to its name: placing that name would put it at
        // the target.
        errno = ESTALE;
        return false;
    }
    if (earlier) {
        mode_t mode = earlier->st_mode & 0777;
        if (written.st_gid != earlier->st_gid && ::fchown(file.descriptor, uid_t(-1), earlier->st_gid) != 0)
            mode &= ~mode_t(070);
        if ((written.st_mode & 07777) != mode && ::fchmod(file.descriptor, mode) != 0)
            return false;
    }
    // A file system that keeps nothing to flush says EINVAL.
    return ::fsync(file.descriptor) == 0 || errno == EINVAL;
}

// Where the file system can neither link nor rename without replacing, a
// free target is taken by an exclusive create -- never by a rename onto a
// name found free, which another user's file could reach between the
// check and the rename -- and the written bytes are copied into it through
// the two descriptors, with the written file's permission bits and group.
// The name shows the copy growing meanwhile. Fills `step` with the copy;
// false with errno set: EEXIST when something took the name first, ESTALE
// when something was moved onto it during the copy (it stays). A copy that
// failed stays at the name for the caller (`step->copied`): an earlier
// file goes back over it in one rename.
bool copy_to_free_name(Placed* step)
{
    const FilePlacement& file = step->file;
    struct stat written {};
    if (::fstat(file.descriptor, &written) != 0)
        return false;
    at_step(WriterStep::BeforeRename, file.temporary, file.target);
    const int copy = ::open(file.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0)
        return false;
    bool done = ::fstat(copy, &step->copy) == 0;
    if (done) {
        step->copied = true;
        mode_t mode = written.st_mode & 0777;
        if (step->copy.st_gid != written.st_gid && ::fchown(copy, uid_t(-1), written.st_gid) != 0)
            mode &= ~mode_t(070);
        done = CopyFileBytes(file.descriptor, copy) && ::fchmod(copy, mode) == 0 &&
               (::fsync(copy) == 0 || errno == EINVAL);
    }
    const int error = errno;
    ::close(copy);
    if (!done) {
        errno = error;
        return false;
    }
    if (name_holds(file.target, step->copy))
        return true;
    errno = ESTALE;
    return false;
}

// The new file at a target where nothing is: linked from its descriptor
// when it has no name, else renamed and then checked to be the file
// written (what came to its private name goes back there), or copied where
// the file system can do neither (copy_to_free_name). Fills `step`.
bool take_free_name(Placed* step)
{
    const FilePlacement& file = step->file;
    if (file.temporary.empty()) {
        step->how = Placed::How::Linked;
        at_step(WriterStep::BeforeRename, file.temporary, file.target);
        return link_descriptor(file.descriptor, file.target);
    }
    step->how = Placed::How::Moved;
    if (!RenameWithoutReplacing(file.temporary, file.target))
        return primitive_refused(errno) && copy_to_free_name(step);
    if (name_holds(file.target, file.descriptor))
        return true;
    RenameWithoutReplacing(file.target, file.temporary);
    errno = ESTALE;
    return false;
}

// One file in place over what is at its target; fills `placed` with how,
// and `stranded` with an earlier file a failed step could not put back.
bool replace_one(Placed* placed, std::vector<PlaceFailure::Stranded>* stranded)
{
    FilePlacement& file = placed->file;
    if (!nothing_but_a_file_at(file.target, &placed->earlier))
        return false;
    if (placed->earlier.st_mode == 0)
        return ready(file, nullptr) && take_free_name(placed);
    if (!ready(file, &placed->earlier))
        return false;
    // Names are exchanged, so an unnamed file first takes a private name
    // (by a link from its descriptor, which it can take only once): from
    // there on it is placed as a named file.
    if (file.temporary.empty()) {
        std::string name;
        if (!on_a_free_name(file.target, "part", &name, [&](const std::string& candidate) {
                return link_descriptor(file.descriptor, candidate);
            }))
            return false;
        file.temporary = name;
        placed->named_here = true;
    }
    at_step(WriterStep::BeforeRename, file.temporary, file.target);
    if (exchange_names(file.temporary, file.target)) {
        placed->how = Placed::How::Exchanged;
        placed->aside = file.temporary;
        if (name_holds(file.target, file.descriptor))
            return true;
        // Something else was swapped onto the private name before the
        // exchange: it goes back, and so does the earlier file.
        if (!exchange_names(file.temporary, file.target))
            stranded->push_back({file.target, file.temporary, false});
        placed->how = Placed::How::NothingThere;
        errno = ESTALE;
        return false;
    }
    if (!primitive_refused(errno))
        return false;
    // No exchange on this file system: the earlier file steps aside first,
    // and comes back if anything fails.
    std::string aside;
    if (!move_aside(file.target, &aside))
        return false;
    if (!take_free_name(placed)) {
        const int failed = errno;
        if (!put_back(*placed, aside))
            stranded->push_back({file.target, aside, false});
        errno = failed;
        return false;
    }
    placed->how = Placed::How::MovedAside;
    placed->aside = std::move(aside);
    return true;
}

// A file this step named that is back at its private name: its holder
// keeps the name (it can be linked from its descriptor no more), or,
// without one, the name goes.
void settle_name(const Placed& step)
{
    if (!step.named_here || !name_holds(step.file.temporary, step.file.descriptor))
        return;
    if (step.file.owner)
        step.file.owner->adopt_name(step.file.temporary);
    else
        ::unlink(step.file.temporary.c_str());
}

}  // namespace

PrivateFile::~PrivateFile() { discard(); }

PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), name_(std::move(other.name_))
{
    other.name_.clear();
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept
{
    if (this != &other) {
        discard();
        descriptor_ = std::exchange(other.descriptor_, -1);
        name_ = std::move(other.name_);
        other.name_.clear();
    }
    return *this;
}

PrivateFile PrivateFile::Beside(const std::string& target)
{
    std::string name;
    const int descriptor = create_private(target, &name);
    return descriptor < 0 ? PrivateFile() : PrivateFile(descriptor, std::move(name));
}

void PrivateFile::adopt_name(const std::string& name) { name_ = name; }

void PrivateFile::discard()
{
    if (descriptor_ >= 0)
        DiscardPrivateFile(descriptor_, name_);
    descriptor_ = -1;
    name_.clear();
}

void DiscardPrivateFile(int descriptor, const std::string& name)
{
    if (descriptor < 0)
        return;
    remove_if_holds(name, descriptor);
    ::close(descriptor);
}

int CreateTemporaryBeside(const std::string& target, std::string* temporary)
{
    return create_private(target, temporary);
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (!seam_refuses(kRefuseNoReplace)) {
        at_step(WriterStep::BeforeRename, from, to);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
    }
    if (!primitive_refused(errno))
        return false;
    // File systems without the no-replace rename: a hard link. Where there
    // are none either, nothing renames without replacing: a check that the
    // name is free followed by a plain rename would replace whatever
    // another user moved there in between (exFAT through FUSE with
    // allow_other lets another user write in the folder).
    if (!may_take_name_away(from)) {
        errno = EPERM;
        return false;
    }
    if (seam_refuses(kRefuseHardLink))
        return false;
    at_step(WriterStep::BeforeRename, from, to);
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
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

bool WriteWholeFileBeside(const std::string& target, const void* data, size_t size, PrivateFile* file)
{
    PrivateFile made = PrivateFile::Beside(target);
    if (!made.is_open())
        return false;
    if (const int fault = planted_fault(write_fault_hook(), target)) {
        errno = fault;
        return false;
    }
    if (!WriteAll(made.descriptor(), data, size))
        return false;
    *file = std::move(made);
    return true;
}

bool CopyFileBytes(int from, int to)
{
    std::vector<unsigned char> block(1 << 16);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !WriteAll(to, block.data(), size_t(got))))
            return false;
        if (got == 0)
            return true;
        offset += got;
    }
}

bool KeepWrittenFileAtItsName(PrivateFile* file, const std::string& target)
{
    if (file->name().empty() || name_holds(file->name(), file->descriptor()))
        return true;
    // The written file lost its name: its bytes, read through the
    // descriptor, go into a new file.
    PrivateFile copy = PrivateFile::Beside(target);
    if (!copy.is_open() || !CopyFileBytes(file->descriptor(), copy.descriptor()))
        return false;
    // What is at the old name is someone else's: it stays.
    *file = std::move(copy);
    return true;
}

bool PathExists(const std::string& path)
{
    struct stat there {};
    return ::lstat(path.c_str(), &there) == 0;
}

bool PlaceFailure::placed(const std::string& file) const
{
    for (const Stranded& left : stranded)
        if (left.target == file && left.new_file_in_place)
            return true;
    return false;
}

bool PlaceFiles(const std::vector<FilePlacement>& placements, bool replace, PlaceFailure* failure)
{
    // Removals come last: a step that fails before them leaves their files
    // where they are, with nothing to put back (a file system that can
    // neither link nor rename without replacing could put nothing back
    // onto a free name).
    std::vector<FilePlacement> files = placements;
    std::stable_partition(files.begin(), files.end(), [](const FilePlacement& file) { return file.descriptor >= 0; });
    std::vector<Placed> placed;
    std::vector<PlaceFailure::Stranded> stranded;
    for (const FilePlacement& file : files) {
        Placed step;
        step.file = file;
        const bool may_replace = replace && file.replace;
        bool done = hook_allows(file.target);
        if (done && file.descriptor < 0) {
            // Nothing is placed by name alone.
            done = file.temporary.empty() ? take_away(file, may_replace, &step) : (errno = EBADF, false);
        } else if (done) {
            at_step(WriterStep::Written, file.temporary, file.target);
            done = may_replace ? replace_one(&step, &stranded) : ready(file, nullptr) && take_free_name(&step);
            if (!done && step.copied && step.how != Placed::How::MovedAside) {
                const int error = errno;
                remove_if_holds(file.target, step.copy);
                errno = error;
            }
        }
        if (!done) {
            const int error = errno;
            placed.push_back(step);
            placed.back().how = Placed::How::NothingThere;  // its own step undid itself
            std::vector<Placed> settled = placed;
            undo(placed, &stranded);
            for (const Placed& each : settled)
                settle_name(each);
            if (failure) {
                failure->target = file.target;
                failure->stranded = std::move(stranded);
            }
            errno = error;
            return false;
        }
        placed.push_back(std::move(step));
    }
    // Every new file is in place: the earlier ones go -- only they, should
    // anything else have come to their names meanwhile.
    for (const Placed& step : placed) {
        if (step.how == Placed::How::Exchanged || step.how == Placed::How::MovedAside ||
            step.how == Placed::How::TakenAway)
            remove_if_holds(step.aside, step.earlier);
        // A file copied to its target leaves its private name.
        if (step.copied)
            remove_if_holds(step.file.temporary, step.file.descriptor);
    }
    return true;
}

void SetPlaceFaultHookForTesting(FileFaultHook hook) { place_fault_hook() = std::move(hook); }

void SetWriteFaultHookForTesting(FileFaultHook hook) { write_fault_hook() = std::move(hook); }

void SetStepHookForTesting(std::function<void(WriterStep, const std::string&, const std::string&)> hook)
{
    step_hook() = std::move(hook);
}

void SetRefusedRenamesForTesting(unsigned refused, int error)
{
    refusal_error.store(error, std::memory_order_relaxed);
    refused_primitives.store(refused, std::memory_order_relaxed);
}
