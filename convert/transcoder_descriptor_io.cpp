/*
 * Wraps a descriptor in an FFmpeg AVIOContext whose callbacks find this object through the
 * context's opaque pointer. Reading uses pread at a position kept in position_ and never moves the
 * descriptor's offset. Writing hands each block to WriteAll and seeks with lseek on the descriptor
 * itself. Make allocates the buffer and the context, and the destructor frees both and closes the
 * descriptor only when it is owned.
 */
#include "convert/transcoder_descriptor_io.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "platform/output_files.h"

std::unique_ptr<DescriptorIo> DescriptorIo::Make(int descriptor, bool owned, bool writing, int buffer_size)
{
    std::unique_ptr<DescriptorIo> io(new DescriptorIo(descriptor, owned, writing));
    auto* buffer = static_cast<unsigned char*>(av_malloc(size_t(buffer_size)));
    // A writing context gets only the write callback and a reading one only the read callback.
    // Both get seek.
    io->io_ = buffer ? avio_alloc_context(buffer, buffer_size, writing ? 1 : 0, io.get(), writing ? nullptr : read,
                                          writing ? write : nullptr, seek)
                     : nullptr;
    if (!io->io_) {
        av_free(buffer);
        // Dropping `io` here runs the destructor, which skips the null context but still closes an
        // owned descriptor.
        return nullptr;
    }
    return io;
}

std::unique_ptr<DescriptorIo> DescriptorIo::ForWriting(int descriptor, int buffer_size)
{
    return Make(descriptor, false, true, buffer_size);
}

std::unique_ptr<DescriptorIo> DescriptorIo::ForReading(int descriptor, bool owned, int buffer_size)
{
    return Make(descriptor, owned, false, buffer_size);
}

DescriptorIo::~DescriptorIo()
{
    if (io_) {
        // The buffer is freed through the context because the context may have replaced the one
        // allocated in Make.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (owned_ && descriptor_ >= 0)
        ::close(descriptor_);
}

int DescriptorIo::read(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<DescriptorIo*>(opaque);
    for (;;) {
        // A short read is returned as it is. The position advances only by the bytes actually
        // read.
        const ssize_t got = ::pread(self->descriptor_, data, size_t(size), off_t(self->position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        // Reading at or past the end gives EOF, including after a seek beyond the file's size.
        if (got == 0)
            return AVERROR_EOF;
        self->position_ += got;
        return int(got);
    }
}

// Every byte or the system's reason.
int DescriptorIo::write(void* opaque, uint8_t* data, int size)
{
    const auto* self = static_cast<const DescriptorIo*>(opaque);
    if (size > 0 && !WriteAll(self->descriptor_, data, size_t(size)))
        return AVERROR(errno);
    return size;
}

// The containers that go back to write sizes and indexes (MP4, MOV, AVI,
// ASF, RM, WAV, the MP3 header) seek; a reader asks the size with
// AVSEEK_SIZE (the MP4 reader takes it as the end of its top-level boxes).
int64_t DescriptorIo::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<DescriptorIo*>(opaque);
    // AVSEEK_FORCE is stripped so that the flagged value still matches SEEK_SET, SEEK_CUR,
    // SEEK_END or AVSEEK_SIZE.
    whence &= ~AVSEEK_FORCE;
    struct stat file {};
    // A reader's SEEK_END is computed here from the file size, so it also needs fstat.
    if (whence == AVSEEK_SIZE || (!self->writing_ && whence == SEEK_END)) {
        if (::fstat(self->descriptor_, &file) != 0)
            return AVERROR(errno);
        if (whence == AVSEEK_SIZE)
            return int64_t(file.st_size);
    }
    if (self->writing_) {
        const off_t at = ::lseek(self->descriptor_, off_t(offset), whence);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }
    // For example, with position_ 100, SEEK_CUR and -40 give 60. With a size of 1000, SEEK_END and
    // -8 give 992.
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->position_ : int64_t(file.st_size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    // Only a target before the start is refused. A target past the end is accepted.
    if (base + offset < 0)
        return AVERROR(EINVAL);
    self->position_ = base + offset;
    return self->position_;
}
