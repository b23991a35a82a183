// A descriptor the program opened and must close: closed when its owner
// goes, handed on only by a move. A file written to take a name has its own
// owner, PrivateFile (platform/output_files.h), which also removes the file
// when it is dropped.
#pragma once

#include <unistd.h>

#include <utility>

class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    // Takes `descriptor`, which may be -1 (an open that failed).
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }
    void reset()
    {
        if (descriptor_ >= 0)
            ::close(std::exchange(descriptor_, -1));
    }

private:
    int descriptor_ = -1;
};
