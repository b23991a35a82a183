// Sequential input over one file or a list of files read as one stream.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "engine/io/block_file_raw.h"

namespace {

void close_current(_FIO_FILE* file)
{
    if (file->fd >= 0)
        ::close(file->fd);
    file->fd = -1;
    file->extent.reset();
}

bool has_current(const _FIO_FILE* file) { return file->fd >= 0 || file->extent; }

// Reads until n bytes, the end of the file or a read error (*failed): a
// regular file may still give short reads (signals, network file systems),
// and the stream must only end at the real end. What was read before a
// read error is returned.
int32_t read_full(_FIO_FILE* file, uint8_t* buffer, int32_t n, bool* failed)
{
    *failed = false;
    int32_t total = 0;
    while (total < n) {
        int32_t got = fio_read(file, buffer + total, n - total);
        if (got < 0) {
            *failed = true;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// Opens the next name of a list that opens; false when none is left.
bool open_next_listed(_FIO_FILE* file)
{
    while (file->list_next < file->list_count) {
        const std::string& next = file->list_names[size_t(file->list_next)];
        ++file->list_next;
        if (fio_open_file(next.c_str(), file))
            return true;
    }
    return false;
}

void report_unopenable_name(const char* name)
{
    std::string text = GetEngineMessage(kMsgCannotRead);
    text += "\n \"";
    text += name;
    text += "\"";
    ShowErrorOnce(text.c_str());
}

}  // namespace

int32_t fio_open_file(const char* name, _FIO_FILE* file)
{
    close_current(file);
    file->sector = 0;
    file->at_end = 0;
    if (g_use_aspi && fio_open_udf(name, file))
        return 1;
    // Opened without waiting: a fifo (or a device that waits for a medium)
    // would block the open itself, where no stop reaches it. Only a
    // regular file or a disc's block device is a source; anything else
    // would never end or never hold a stream.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The system refusing the name itself (too long) is reported here;
        // a missing file is the caller's to report with its own message.
        if (errno == ENAMETOOLONG)
            report_unopenable_name(name);
        return 0;
    }
    struct stat kind {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &kind) != 0 || !(S_ISREG(kind.st_mode) || S_ISBLK(kind.st_mode)) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return 0;
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return 0;
    }
    file->fd = fd;
    file->file_size = int64_t(size);
    return 1;
}

_FIO_FILE* fio_open(const char* name)
{
    if (!name)
        return nullptr;
    auto* file = new _FIO_FILE;
    if (name[0] == ':') {
        for (const char* p = name + 1; *p; p += std::strlen(p) + 1)
            file->list_names.emplace_back(p);
        file->name.assign(1, ':');  // the list marker (name[0])
        for (const auto& listed : file->list_names)
            file->name.append(listed).push_back('\0');
        file->list_count = int32_t(file->list_names.size());
        file->list_next = 0;
        if (file->list_count == 0) {
            delete file;
            return nullptr;
        }
        return file;
    }
    file->name = name;
    if (!fio_open_file(name, file)) {
        delete file;
        return nullptr;
    }
    return file;
}

void fio_close(_FIO_FILE* file)
{
    if (!file)
        return;
    close_current(file);
    delete file;
}

int32_t fio_read(_FIO_FILE* file, void* buffer, int32_t n)
{
    if (!file || !buffer || n < 0)
        return -2;
    int32_t result = 0;
    if (file->extent) {
        result = fio_raw_read(file, buffer, n);
    } else if (file->fd >= 0) {
        // Once reading was asked to stop, no read begins: on a stalled
        // drive it would wait again, and no signal may come to break it
        // off (the one that asked for the stop broke off the read it met).
        if (g_abort_read)
            return -2;
        ssize_t got;
        // A signal breaks off a read that waits (a stalled drive or
        // network file); it is read again unless reading was asked to stop.
        do {
            got = ::read(file->fd, buffer, size_t(n));
        } while (got < 0 && errno == EINTR && !g_abort_read);
        result = got < 0 ? -2 : int32_t(got);
    } else {
        return -2;
    }
    if (result > 0)
        file->sector += result / kFioSectorSize;
    return result;
}

int64_t fio_seek(_FIO_FILE* file, int64_t offset, int whence)
{
    if (!file || !has_current(file))
        return -1;
    int64_t position;
    if (file->extent) {
        position = fio_raw_seek(file, offset, whence);
    } else {
        static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (whence < 0 || whence > 2)
            return -1;
        position = ::lseek(file->fd, off_t(offset), kWhence[whence]);
    }
    if (position < 0)
        return -1;
    file->sector = int32_t(position / kFioSectorSize);
    // A seek starts reading afresh: what the buffer held and the end seen
    // before no longer apply.
    file->at_end = 0;
    file->buffer_pos = file->buffer_len;
    return position;
}

int32_t fio_next_buffer(_FIO_FILE* file)
{
    if (!file)
        return -1;
    for (;;) {
        if (has_current(file) && !file->at_end) {
            bool failed = false;
            int32_t got = read_full(file, file->buffer, kFioBufferSize, &failed);
            if (got == 0 && failed) {
                file->buffer_len = 0;
                file->buffer_pos = 0;
                file->at_end = 1;
                return -2;
            }
            if (got > 0) {
                file->buffer_len = uint32_t(got);
                file->buffer_pos = 0;
                // A short read met the end: the next refill moves on. One
                // cut short by a read error hands out the sectors before it,
                // and the next refill meets the error.
                if (got < kFioBufferSize && !failed)
                    file->at_end = 1;
                return 0;
            }
            file->at_end = 1;
        }
        // The current file is used up (or none is open): on to the next
        // name of a list, skipping names that do not open. The last file
        // stays open, so that a seek can still go back into it.
        bool more = file->list_count >= 0 && file->list_next < file->list_count;
        if (more) {
            close_current(file);
            file->at_end = 0;
            more = open_next_listed(file);
        }
        if (!more) {
            file->at_end = 1;
            file->buffer_len = 0;
            file->buffer_pos = 0;
            return -1;
        }
    }
}

int32_t fio_get_data(uint8_t** data, int32_t n, int32_t* count, _FIO_FILE* file)
{
    *count = 0;
    *data = file ? file->buffer : nullptr;
    if (!file || n < 0)
        return -1;
    if (file->buffer_pos >= file->buffer_len) {
        int32_t refill = fio_next_buffer(file);
        if (refill != 0)
            return refill;
    }
    uint32_t available = file->buffer_len - file->buffer_pos;
    uint32_t taken = uint32_t(n) < available ? uint32_t(n) : available;
    *data = file->buffer + file->buffer_pos;
    *count = int32_t(taken);
    file->buffer_pos += taken;
    return 0;
}
