// A source whose reads stall, for the tests of how the tool ends while it
// waits: preloaded into the tool (LD_PRELOAD), it stands between the tool
// and the system's read(2). Reads of one file (by device and inode) go
// through until a given count; the next one first waits in a real
// blocking read of a pipe, as a read of a stalled drive or network file
// waits in the kernel, until the test writes a byte (the read then goes
// on) or a signal breaks the wait off (the read fails with EINTR, as the
// stalled read would, and a read tried again waits again; a signal taken
// with SA_RESTART restarts the wait, and the tool waits on for good). The tool itself is the one users get,
// unchanged.
//
// LUMADRA_STALL_FILE=DEV:INODE  the file whose reads stall
// LUMADRA_STALL_AFTER=N         reads of it that go through first
// LUMADRA_STALL_READY_FD=FD     written one byte when the wait begins
// LUMADRA_STALL_GO_FD=FD        the pipe the wait reads
//
// LUMADRA_REFUSE_UNNAMED_FILES=1 makes open(2) refuse files without a name
// (O_TMPFILE) as a file system without them does (EOPNOTSUPP), so that the
// tool writes under a private name.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction next_read()
{
    static const ReadFunction function = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return function;
}

int number_from(const char* name)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : -1;
}

bool is_stalled_file(int descriptor)
{
    const char* wanted = std::getenv("LUMADRA_STALL_FILE");
    struct stat file {};
    if (!wanted || fstat(descriptor, &file) != 0)
        return false;
    char identity[64];
    std::snprintf(identity, sizeof identity, "%llu:%llu", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    for (int i = 0; identity[i] || wanted[i]; ++i)
        if (identity[i] != wanted[i])
            return false;
    return true;
}

int reads_before_the_stall = -2;  // -2: not read from the environment yet
bool ready_said = false;

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t size)
{
    const ReadFunction real_read = next_read();
    if (reads_before_the_stall == -2)
        reads_before_the_stall = number_from("LUMADRA_STALL_AFTER");
    if (reads_before_the_stall >= 0 && is_stalled_file(descriptor)) {
        if (reads_before_the_stall > 0) {
            --reads_before_the_stall;
        } else {
            // Stalled until the test lets it go: a read tried again after a
            // signal waits again, as it would on the stalled drive.
            if (!ready_said) {
                ready_said = true;
                const char ready = 1;
                if (write(number_from("LUMADRA_STALL_READY_FD"), &ready, 1) != 1)
                    return -1;
            }
            char go = 0;
            if (real_read(number_from("LUMADRA_STALL_GO_FD"), &go, 1) < 0)
                return -1;  // errno from the wait: EINTR
            reads_before_the_stall = -1;
        }
    }
    return real_read(descriptor, buffer, size);
}

using OpenFunction = int (*)(const char*, int, ...);

extern "C" int open(const char* path, int flags, ...)
{
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const char* refuse = std::getenv("LUMADRA_REFUSE_UNNAMED_FILES");
    if (unnamed && refuse && refuse[0] == '1') {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The mode is there only when the call may make a file.
    mode_t mode = 0;
    if ((flags & O_CREAT) || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    static const auto real_open = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    return real_open(path, flags, mode);
}

// The large-file name of the same call (one function on 64-bit systems).
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
