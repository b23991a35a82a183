// Milliseconds since an arbitrary start, like the platform's tick count;
// tests supply fixed ticks.
#pragma once

#include <cstdint>

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t ticks() = 0;
};

// The monotonic clock in milliseconds, cut to 32 bits as a tick count is.
class SteadyTickSource final : public TickSource {
public:
    uint32_t ticks() override;
};
