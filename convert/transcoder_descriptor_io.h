// FFmpeg reading or writing a file through a descriptor the program holds,
// never through a name: the output a run writes (the descriptor of its
// PrivateFile), and a video read for its thumbnail. One owner frees the
// I/O context, its buffer and -- when it owns it -- the descriptor.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

class DescriptorIo {
public:
    // Writing through `descriptor`, which its holder keeps, in blocks of
    // `buffer_size` bytes. Null when there is no memory for it.
    static std::unique_ptr<DescriptorIo> ForWriting(int descriptor, int buffer_size);
    // Reading the file at `descriptor` from its start, at a position of its
    // own (the descriptor's offset is left alone); the descriptor is closed
    // with this when `owned`. Null when there is no memory for it (an owned
    // descriptor is closed then too).
    static std::unique_ptr<DescriptorIo> ForReading(int descriptor, bool owned, int buffer_size);
    ~DescriptorIo();
    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    AVIOContext* context() const { return io_; }
    int descriptor() const { return descriptor_; }

private:
    DescriptorIo(int descriptor, bool owned, bool writing) : descriptor_(descriptor), owned_(owned), writing_(writing) {}
    static std::unique_ptr<DescriptorIo> Make(int descriptor, bool owned, bool writing, int buffer_size);
    static int read(void* opaque, uint8_t* data, int size);
    static int write(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    int descriptor_;
    bool owned_;
    bool writing_;
    int64_t position_ = 0;  // reading: where the next read starts
    AVIOContext* io_ = nullptr;
};
