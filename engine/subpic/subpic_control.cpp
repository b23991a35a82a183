// Display control sequences of a completed unit, then the bitmap.
//
// Each sequence: 2 bytes delay (1/88 s ticks), 2 bytes offset of the next
// sequence, commands up to 0xFF. The sequences are read in storage order;
// the next-sequence offsets are only compared, never followed, so a chain
// pointing backwards cannot loop.
#include <algorithm>
#include <limits>

#include "engine/subpic/subpic_internal.h"
#include "engine/subpic/subpic_state.h"

namespace {

constexpr double kTicksPerSecond = 88.0;
// The stop time is held a little longer than the stream says.
constexpr double kStopExtraSeconds = 0.3;

enum : int {
    kCommandColour = 0x03,
    kCommandContrast = 0x04,
    kCommandArea = 0x05,
    kCommandFieldOffsets = 0x06,
    kCommandEnd = 0xFF,
};

// Reads one sequence's commands up to 0xFF into `u`. Returns false when the
// unit ends first.
bool read_commands(SubpicUnit& u)
{
    SubpicRender& r = g_subpic.render;
    for (;;) {
        int command = subpic_get_byte();
        if (r.overrun)
            return false;
        switch (command) {
        case kCommandEnd:
            return true;
        case kCommandColour:
            u.colour_word = static_cast<uint16_t>(subpic_get_word());
            break;
        case kCommandContrast:
            u.contrast_word = static_cast<uint16_t>(subpic_get_word());
            break;
        case kCommandArea: {
            int b[6];
            for (int& byte : b)
                byte = subpic_get_byte();
            u.x1 = b[0] << 4 | b[1] >> 4;
            u.x2 = (b[1] & 0x0F) << 8 | b[2];
            u.y1 = b[3] << 4 | b[4] >> 4;
            u.y2 = (b[4] & 0x0F) << 8 | b[5];
            break;
        }
        case kCommandFieldOffsets:
            u.top_offset = subpic_get_word();
            u.bottom_offset = subpic_get_word();
            break;
        default:
            // 0x00-0x02 (forced start, start, stop) and unknown commands
            // carry no parameters that matter here.
            break;
        }
        if (r.overrun)
            return false;
    }
}

// End of the run-length data that begins at `start`: the other field's
// offset when it lies beyond, else the control offset, so each field is
// decoded up to the true end of its data and never into the control data.
int field_end(int start, const SubpicUnit& u, int control_offset)
{
    int end = control_offset;
    for (int bound : {u.top_offset, u.bottom_offset})
        if (bound > start)
            end = std::min(end, bound);
    return end;
}

}  // namespace

void subpic_parse_control()
{
    const SubpicAssembly& a = g_subpic.assembly;
    SubpicRender& r = g_subpic.render;
    SubpicUnit u;
    const double base = a.unit_time_base;

    r.read_position = a.control_offset;
    r.read_limit = a.unit_size;
    r.low_nibble = false;
    r.overrun = false;

    int sequence = a.control_offset;
    u.start_delay = subpic_get_word();
    int next = subpic_get_word();
    if (r.overrun) {
        // Not even one whole sequence header: nothing to show.
        g_subpic.unit = SubpicUnit{};
        return;
    }
    u.display_start = base + u.start_delay / kTicksPerSecond;
    u.display_stop = std::numeric_limits<double>::infinity();
    for (;;) {
        if (!read_commands(u))
            break;
        // A sequence that points to itself is the last; whatever follows its
        // 0xFF is not a sequence. With no stop sequence read the overlay
        // stays until the next unit.
        if (next == sequence)
            break;
        int following = r.read_position;
        if (following + 4 > a.unit_size)
            break;
        int delay = subpic_get_word();
        int following_next = subpic_get_word();
        u.stop_delay = delay;
        u.display_stop = base + delay / kTicksPerSecond + kStopExtraSeconds;
        if (following_next == next)
            break;
        next = following_next;
        sequence = following;
    }

    // An inverted area has no pixels; the unit shows nothing.
    if (u.x2 < u.x1 || u.y2 < u.y1) {
        g_subpic.unit = SubpicUnit{};
        std::fill(g_subpic.planes.alpha.begin(), g_subpic.planes.alpha.end(), uint8_t{0});
        // It still ends the display of the unit before it.
        g_subpic.unit.display_start = u.display_start;
        g_subpic.unit.display_stop = u.display_stop;
        subpic_keep_unit();
        return;
    }

    g_subpic.unit = u;
    subpic_begin_render(u.x1, u.y1, u.x2 - u.x1 + 1, u.y2 - u.y1 + 1,
                        u.contrast_word, u.colour_word);
    // Field data lies between the unit header and the control data; a field
    // whose offset does not is left undrawn.
    const SubpicUnit& parsed = g_subpic.unit;
    const int control = a.control_offset;
    if (parsed.top_offset >= 4 && parsed.top_offset < control)
        subpic_decode_field(parsed.top_offset, field_end(parsed.top_offset, parsed, control), 0);
    if (parsed.bottom_offset >= 4 && parsed.bottom_offset < control)
        subpic_decode_field(parsed.bottom_offset, field_end(parsed.bottom_offset, parsed, control), 1);
    g_subpic.unit.on_hand = !g_subpic.planes.alpha.empty();
    subpic_keep_unit();
}
