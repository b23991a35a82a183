// Picture decoding: store selection, the slices, and display-order hand-over.
#include "engine/video/mpeg2_picture.h"

#include <utility>

#include "engine/engine_globals.h"
#include "engine/video/mpeg2_macroblock.h"
#include "engine/video/mpeg2_picture_state.h"
#include "engine/video/mpeg2_slice.h"

Mpeg2PictureState g_mpeg2_picture;

namespace {

void hand_over(const _FRAME_STORE& store, int32_t picture_number, const PictureTime& time)
{
    g_mpeg2_picture.handed = time;
    if (g_mpeg2_picture.sink)
        g_mpeg2_picture.sink(store, picture_number);
    clear_recoverable_fault();
}

// How long a picture is shown: a frame, or the fields its header repeats
// (a progressive sequence repeats whole frames).
double display_duration(const _MPEG2_STATE& m)
{
    const double frame = m.frame_rate > 0 ? 1.0 / double(m.frame_rate) : 0.04;
    if (!m.mpeg2 || m.picture_structure != kFramePicture || !m.repeat_first_field)
        return frame;
    if (m.progressive_sequence)
        return frame * (m.top_field_first ? 3 : 2);
    return frame * 1.5;
}

bool decodable(const _MPEG2_STATE& m)
{
    const bool known_structure = m.picture_structure >= kTopField && m.picture_structure <= kFramePicture;
    const bool known_type = m.picture_coding_type >= kPictureI && m.picture_coding_type <= kPictureB;
    // The planes and block buffers are 4:2:0 (the set-up accepts nothing
    // else); a later sequence header announcing another chroma format
    // leaves its pictures undecoded rather than written outside the planes.
    const bool planes_fit = m.chroma_format == 1 && m.block_count == 6;
    return known_structure && known_type && m.initialised && planes_fit;
}

}  // namespace

Mpeg2PictureSink mpeg2_set_picture_sink(Mpeg2PictureSink sink)
{
    return std::exchange(g_mpeg2_picture.sink, sink);
}

void mpeg2_select_frame_buffers()
{
    _MPEG2_STATE& m = g_mpeg2;
    if (m.picture_coding_type == kPictureB) {
        m.current_frame = m.auxiliary_frame;
    } else {
        if (!m.second_field)
            std::swap(m.forward_frame, m.backward_frame);
        m.current_frame = m.backward_frame;
    }
    if (m.picture_structure == kBottomField) {
        m.current_frame.y += m.coded_width;
        m.current_frame.cb += m.chroma_width;
        m.current_frame.cr += m.chroma_width;
    }
}

void mpeg2_decode_picture()
{
    _MPEG2_STATE& m = g_mpeg2;
    // Reserved structures and coding types (and MPEG-1 D pictures) have no
    // macroblock syntax here: the picture is left out altogether.
    if (!decodable(m))
        return;
    const bool frame_picture = m.picture_structure == kFramePicture;
    if (frame_picture && m.second_field)
        m.second_field = 0;
    // A field pair is one picture, stamped by its first field's header.
    if (!m.second_field)
        g_mpeg2_picture.current = PictureTime{m.header_stamp, display_duration(m), m.header_pack_clock, false};

    if (g_decode_mode != kDecodeAudioOnly) {
        // A recoverable fault left from before this picture must not end it.
        clear_recoverable_fault();
        mpeg2_clear_blocks(m.block_count);
        mpeg2_select_frame_buffers();
        mpeg2_decode_slices();
        if (g_fault >= kFaultFatal)
            return;
        const bool completes_frame = frame_picture || m.second_field;
        const bool reference = m.picture_coding_type != kPictureB;
        if (m.picture_count != 0 && completes_frame) {
            if (reference)
                hand_over(m.forward_frame, m.picture_count - 1, g_mpeg2_picture.waiting);
            else
                hand_over(m.auxiliary_frame, m.picture_count - 1, g_mpeg2_picture.current);
        }
        if (reference && completes_frame) {
            g_mpeg2_picture.waiting_reference = m.backward_frame.y;
            g_mpeg2_picture.waiting = g_mpeg2_picture.current;
            g_mpeg2_picture.waiting.reference = true;
        }
    }
    if (!frame_picture)
        m.second_field ^= 1;
    if (!m.second_field)
        m.picture_count += 1;
}

void mpeg2_flush_reference()
{
    _MPEG2_STATE& m = g_mpeg2;
    const uint8_t* waiting = g_mpeg2_picture.waiting_reference;
    if (!waiting || m.picture_count == 0)
        return;
    g_mpeg2_picture.waiting_reference = nullptr;
    // A picture cut short after the stores rotated leaves the waiting one
    // in forward_frame.
    if (m.backward_frame.y == waiting)
        hand_over(m.backward_frame, m.picture_count - 1, g_mpeg2_picture.waiting);
    else if (m.forward_frame.y == waiting)
        hand_over(m.forward_frame, m.picture_count - 1, g_mpeg2_picture.waiting);
}

void mpeg2_picture_reset()
{
    g_mpeg2_picture.waiting_reference = nullptr;
    g_mpeg2_picture.current = g_mpeg2_picture.waiting = g_mpeg2_picture.handed = PictureTime{};
}

PictureTime mpeg2_handed_time()
{
    return g_mpeg2_picture.handed;
}

const Mpeg2DecodeStats& mpeg2_decode_stats()
{
    return g_mpeg2_picture.stats;
}

void mpeg2_reset_decode_stats()
{
    g_mpeg2_picture.stats = Mpeg2DecodeStats{};
}
