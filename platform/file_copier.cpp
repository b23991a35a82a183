#include "platform/file_copier.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/output_files.h"
#include "platform/owned_descriptor.h"

namespace {

// Chunk size: large enough that the progress calls cost nothing, small
// enough that Cancel answers at once even on a slow memory stick.
constexpr size_t kChunk = 1 << 20;

// The reason for a source that is neither a file nor a folder (a fifo, a
// device), said as the system says its reasons.
constexpr const char* kNotARegularFile = "Not a regular file";

FileFaultHook& write_fault_hook()
{
    static FileFaultHook hook;
    return hook;
}

// One chunk written whole to the copy of `target`; false with errno set.
bool write_chunk(int descriptor, const std::string& target, const void* data, size_t size)
{
    if (const int fault = write_fault_hook() ? write_fault_hook()(target) : 0) {
        errno = fault;
        return false;
    }
    return WriteAll(descriptor, data, size);
}

// A copy that failed for the system's `error`.
CopyOutcome copy_failure(int error)
{
    return {CopyStatus::Failed, std::strerror(error), {}};
}

}  // namespace

CopyOutcome PosixFileCopier::copy_beside(const std::string& source, const std::string& target, const Progress& progress)
{
    // Opened without waiting: a fifo put at the name (a thumbnail's, or a
    // video's after the list was read) would hold the window until some
    // writer came. Only a regular file is read, so the flag changes no read.
    const OwnedDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.is_open())
        return copy_failure(errno);
    struct stat status;
    if (::fstat(in.get(), &status) != 0)
        return copy_failure(errno);
    if (S_ISDIR(status.st_mode))
        return copy_failure(EISDIR);
    if (!S_ISREG(status.st_mode))
        return {CopyStatus::Failed, kNotARegularFile, {}};
    const uint64_t total = uint64_t(status.st_size);
    auto file = std::make_shared<PrivateFile>(PrivateFile::Beside(target));
    if (!file->is_open())
        return copy_failure(errno);
    const int out = file->descriptor();
    CopyOutcome outcome{CopyStatus::Copied, {}, {}};
    std::vector<uint8_t> buffer(kChunk);
    uint64_t done = 0;
    bool go_on = !progress || progress(done, total);
    while (go_on) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !write_chunk(out, target, buffer.data(), size_t(got)))) {
            outcome = copy_failure(errno);
            break;
        }
        if (got == 0)
            break;
        done += uint64_t(got);
        go_on = !progress || progress(done, total);
    }
    if (!go_on)
        outcome = {CopyStatus::Cancelled, {}, {}};
    // Some file systems (network ones, a stick's) say that they are full
    // only when the bytes reach the disk: a copy is whole once they have.
    if (outcome.status == CopyStatus::Copied && ::fsync(out) != 0)
        outcome = copy_failure(errno);
    // Kept open until placed; a copy not kept goes with its last holder.
    if (outcome.status == CopyStatus::Copied)
        outcome.file = std::move(file);
    return outcome;
}

void SetCopyWriteFaultHookForTesting(FileFaultHook hook) { write_fault_hook() = std::move(hook); }
