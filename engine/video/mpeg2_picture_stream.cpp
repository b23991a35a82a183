// The elementary-stream road: memory source, sequence header, set-up, then
// picture after picture until the data ends.
#include "engine/video/mpeg2_picture_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_setup.h"

namespace {

// The stream, then a sequence end code. The bit reader reports the end of
// the data as soon as it cannot keep 32 bits of look-ahead, which would cut
// off the last bits of a final picture that no start code follows; the
// appended end code keeps the real data ahead of that point.
constexpr uint8_t kEndSuffix[4] = {0x00, 0x00, 0x01, 0xB7};

// The road's state for one decode call.
struct StreamRoad {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;               // over data and then the suffix
    Mpeg2PictureSink sink = nullptr;   // the caller's
    int32_t pictures = 0;              // handed over so far
} g_road;

int stream_fill(uint8_t* buffer, int length)
{
    const size_t total = g_road.size + sizeof kEndSuffix;
    int given = 0;
    while (given < length && g_road.position < total) {
        if (g_road.position < g_road.size) {
            const size_t n = std::min(size_t(length - given), g_road.size - g_road.position);
            std::memcpy(buffer + given, g_road.data + g_road.position, n);
            given += int(n);
            g_road.position += n;
        } else {
            buffer[given++] = kEndSuffix[g_road.position++ - g_road.size];
        }
    }
    return given;
}

void count_and_forward(const _FRAME_STORE& planes, int32_t picture_number)
{
    ++g_road.pictures;
    if (g_road.sink)
        g_road.sink(planes, picture_number);
}

}  // namespace

Mpeg2StreamResult mpeg2_decode_memory_stream(const uint8_t* data, size_t size,
                                             int32_t idct_choice, Mpeg2PictureSink sink)
{
    Mpeg2StreamResult result;
    g_fault = kFaultNone;
    mpeg2_start_session();
    mpeg2_picture_reset();
    if (!mpeg2_select_idct(idct_choice))
        mpeg2_select_idct(IDCT_MMX);
    g_road = StreamRoad{data, size, 0, sink, 0};
    ps_set_chunk_source(stream_fill);
    ps_set_program_stream(0);
    ps_init_bits();

    // Every round consumes a start code, and the reader raises end of data.
    uint32_t code = 0;
    while (g_fault < kFaultFatal && code != kSequenceHeaderCode) {
        mpeg2_next_start_code();
        code = ps_get_bits32();
    }
    if (g_fault < kFaultFatal) {
        mpeg2_sequence_header();
        mpeg2_decoder_init();
    }
    if (g_fault < kFaultFatal && g_mpeg2.initialised) {
        result.set_up = 1;
        const Mpeg2PictureSink previous = mpeg2_set_picture_sink(count_and_forward);
        while (g_fault < kFaultFatal && mpeg2_next_picture())
            mpeg2_decode_picture();
        if (g_fault == kFaultEndOfData)
            mpeg2_flush_reference();
        mpeg2_set_picture_sink(previous);
        result.pictures = g_road.pictures;
    }
    result.fault = g_fault;
    mpeg2_decoder_free();
    ps_set_chunk_source(nullptr);
    return result;
}
