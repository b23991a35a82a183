// The title decoder's input: the reading session's chunks, then one closing
// chunk. The bit reader reports the end of the data as soon as it cannot
// keep 32 bits of look-ahead, which would cut off the last slice of a final
// picture that no start code follows; a sequence end code after the data
// lets that picture finish. In a program stream the end code travels in a
// video packet of its own (MPEG-1 style header, readable in both systems
// layers). Data that stops at a read error (a bad block in bulk reading,
// files that end before the title's cells) is closed the same way before
// the error is passed on, so the picture it cut short is finished too.
#include <algorithm>
#include <cstring>

#include "engine/demux/ps_state.h"
#include "engine/dvd_internal.h"
#include "engine/io/reading_session.h"

namespace {

constexpr uint8_t kEndCodePacket[] = {
    0x00, 0x00, 0x01, 0xE0, 0x00, 0x0D,   // video packet, 13 bytes
    0x0F,                                 // no time stamps
    0x00, 0x00, 0x01, 0xB7,               // sequence end code
    0, 0, 0, 0, 0, 0, 0, 0,               // look-ahead behind it
};
constexpr uint8_t kEndCode[] = {0x00, 0x00, 0x01, 0xB7, 0, 0, 0, 0, 0, 0, 0, 0};

bool g_end_given = false;

}  // namespace

void dvd_input_restart()
{
    g_end_given = false;
}

int dvd_title_fill(uint8_t* buffer, int length)
{
    const int got = dvd_read_fill(buffer, length);
    if (got > 0 || g_end_given || length <= 0)
        return got;
    g_end_given = true;
    std::memset(buffer, 0, size_t(length));
    if (g_ps.session.program_stream)
        std::memcpy(buffer, kEndCodePacket, std::min(size_t(length), sizeof kEndCodePacket));
    else
        std::memcpy(buffer, kEndCode, std::min(size_t(length), sizeof kEndCode));
    return length;
}
