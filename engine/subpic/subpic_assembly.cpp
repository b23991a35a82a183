// Settings, overlay planes and the assembly of units from payload pieces.
#include <algorithm>
#include <cstring>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_internal.h"
#include "engine/subpic/subpic_state.h"

namespace {

// Largest picture side the planes are made for (the video decoder's limit).
constexpr int32_t kMaxPictureSide = 4096;
// Unit header: 2 bytes unit size, 2 bytes control offset.
constexpr int32_t kUnitHeaderSize = 4;

void allocate_planes()
{
    const SubpicSettings& s = g_subpic.settings;
    SubpicPlanes& p = g_subpic.planes;
    if (s.width <= 0 || s.height <= 0) {
        p = SubpicPlanes{};
        return;
    }
    // assign keeps the vectors' memory when the size allows.
    size_t size = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    p.y.assign(size, 0);
    p.cb.assign(size, 128);
    p.cr.assign(size, 128);
    p.alpha.assign(size, 0);
}

// Drops the buffered bytes of a broken or unfinished unit. Assembly waits
// for a packet that begins a unit, when the caller tells packets apart.
void drop_unit()
{
    ++g_subpic.counters.units_dropped;
    g_subpic.assembly = SubpicAssembly{};
    g_subpic.packets.may_start_unit = !g_subpic.packets.marked;
}

}  // namespace

void subpic_set_options(int32_t stream, int32_t colour_flag, int32_t vertical_shift)
{
    SubpicSettings& s = g_subpic.settings;
    s.stream = subpic_stream_is_chosen(stream) ? stream : -1;
    s.colour_flag = colour_flag;
    s.vertical_shift = vertical_shift;
}

int32_t subpic_selected_stream()
{
    return g_subpic.settings.stream;
}

void subpic_set_palette(const uint8_t palette[16][3])
{
    std::memcpy(g_subpic.settings.title_palette, palette, sizeof g_subpic.settings.title_palette);
}

void subpic_set_picture_geometry(int32_t width, int32_t height, int32_t chroma_format)
{
    SubpicSettings& s = g_subpic.settings;
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide)
        width = height = 0;
    if (width == s.width && height == s.height && chroma_format == s.chroma_format)
        return;
    s.width = width;
    s.height = height;
    s.chroma_format = chroma_format;
    // Planes of the old size would be read and written with the new one.
    if (!g_subpic.planes.alpha.empty() || width == 0) {
        allocate_planes();
        g_subpic.unit = SubpicUnit{};
        g_subpic.history = SubpicHistory{};
    }
}

void subpic_init()
{
    allocate_planes();
    g_subpic.assembly = SubpicAssembly{};
    g_subpic.packets = SubpicPackets{};
    g_subpic.counters = SubpicCounters{};
    g_subpic.unit = SubpicUnit{};
    g_subpic.history = SubpicHistory{};
}

void subpic_free_planes()
{
    g_subpic.planes = SubpicPlanes{};
    g_subpic.unit.on_hand = false;
    g_subpic.history = SubpicHistory{};
}

void subpic_begin_packet(int32_t has_time_stamp, double time_base_seconds)
{
    SubpicPackets& k = g_subpic.packets;
    k.marked = true;
    k.may_start_unit = has_time_stamp != 0;
    if (has_time_stamp) {
        k.time_base = time_base_seconds;
        // The unit in progress lost its tail; this packet begins another.
        if (g_subpic.assembly.fill > 0) {
            g_subpic.assembly = SubpicAssembly{};
            ++g_subpic.counters.units_dropped;
        }
    }
}

int subpic_add_data(const uint8_t* payload, int length)
{
    SubpicAssembly& a = g_subpic.assembly;
    if (payload == nullptr || length <= 0)
        return 1;
    // The middle of a unit (after a seek or a dropped unit) is useless.
    if (a.fill == 0 && !g_subpic.packets.may_start_unit)
        return 1;
    while (length > 0) {
        if (a.fill == 0)
            a.unit_time_base = g_subpic.packets.time_base;
        // Take no more than the header or the rest of the unit, so the
        // buffer never holds more than one unit (at most 65535 bytes).
        int need = a.header_read ? a.unit_size - a.fill : kUnitHeaderSize - a.fill;
        int take = std::min(need, length);
        subpic_copy_bytes(g_subpic.buffer.data() + a.fill, payload, take);
        a.fill += take;
        payload += take;
        length -= take;
        if (!a.header_read) {
            if (a.fill < kUnitHeaderSize)
                break;
            const uint8_t* b = g_subpic.buffer.data();
            a.unit_size = b[0] << 8 | b[1];
            a.control_offset = b[2] << 8 | b[3];
            // The control data lies after the header and inside the unit;
            // anything else (size 0, padding, a unit's middle) is dropped
            // with the rest of this payload.
            if (a.control_offset <= kUnitHeaderSize || a.control_offset >= a.unit_size) {
                drop_unit();
                return 1;
            }
            a.header_read = true;
        }
        if (a.fill == a.unit_size) {
            subpic_parse_control();
            ++g_subpic.counters.units_parsed;
            a = SubpicAssembly{};
        }
    }
    return 1;
}

bool subpic_is_shown_at(double seconds)
{
    const SubpicUnit& u = g_subpic.unit;
    return u.on_hand && !g_subpic.planes.alpha.empty() && u.display_start <= seconds &&
           seconds <= u.display_stop;
}
