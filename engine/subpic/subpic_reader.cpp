// Bounded nibble, byte and word readers over the unit buffer.
#include <cstddef>

#include "engine/subpic/subpic_internal.h"
#include "engine/subpic/subpic_state.h"

namespace {

// The byte at the read position, or 0 (and overrun) past the limit.
int current_byte()
{
    SubpicRender& r = g_subpic.render;
    // A negative position is refused like one at or past the limit; overrun stays set until
    // subpic_decode_field clears it for the next field.
    if (r.read_position < 0 || r.read_position >= r.read_limit) {
        r.overrun = true;
        return 0;
    }
    return g_subpic.buffer[static_cast<std::size_t>(r.read_position)];
}

}  // namespace

int subpic_get_nibble()
{
    SubpicRender& r = g_subpic.render;
    int byte = current_byte();
    // The first call on a byte gives its high half without advancing; the second gives the low
    // half and steps to the next byte.
    if (!r.low_nibble) {
        r.low_nibble = true;
        return byte >> 4;
    }
    r.low_nibble = false;
    ++r.read_position;
    return byte & 0x0F;
}

void subpic_align_nibble()
{
    SubpicRender& r = g_subpic.render;
    if (r.low_nibble) {
        r.low_nibble = false;
        ++r.read_position;
    }
}

int subpic_get_byte()
{
    subpic_align_nibble();
    int byte = current_byte();
    // The position advances even on an overrun, so later reads keep yielding 0.
    ++g_subpic.render.read_position;
    return byte;
}

int subpic_get_word()
{
    int high = subpic_get_byte();
    // The high byte is read first, before the second call; bytes 0x12, 0x34 give 0x1234.
    return (high << 8) | subpic_get_byte();
}

void subpic_copy_bytes(uint8_t* target, const uint8_t* source, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = source[i];
}
