// Start codes and the headers above the slice layer (ISO/IEC 13818-2 6.2.2
// and 6.2.3; MPEG-1 streams simply lack the extensions).
#include "engine/video/mpeg2_headers.h"

#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"

namespace {

// A header can only be followed by this many start codes before a picture:
// the limit keeps a stream without pictures from being read to its end.
constexpr int kStartCodesPerPicture = 1000;

// 64 values of 8 bits in zigzag order into `matrix` in raster order.
void read_matrix(int32_t* matrix)
{
    for (int i = 0; i < 64; ++i)
        matrix[kZigzagScan[i]] = int32_t(ps_get_bits(8));
}

// Stores a frame rate. A forbidden or reserved frame_rate_code (rate 0 or
// below) in a header after the set-up keeps the session's rate: the title
// decoder divides by it. The set-up refuses such a code in the first header.
void set_frame_rate(long double rate)
{
    // Before initialisation even a zero or negative rate is stored, so that the set-up can see the
    // bad code in the first header and refuse it.
    if (rate > 0 || !g_mpeg2.initialised)
        g_mpeg2.frame_rate = float(rate);
}

void skip_extension_4()
{
    ps_get_bits(1);    // flag
    ps_get_bits(8);    // identifier
    ps_get_bits(1);    // flag
    ps_get_bits(7);    // reserved
    ps_get_bits(1);    // marker
    ps_get_bits(20);
    ps_get_bits(1);    // marker
    ps_get_bits(22);
    ps_get_bits(1);    // marker
    ps_get_bits(22);
}

}  // namespace

void mpeg2_copy_ints(int32_t* destination, const int32_t* source, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i];
}

void mpeg2_next_start_code()
{
    ps_align_bits();
    // The fault test ends the search when the reader has run out of data or failed, instead of
    // skipping forever.
    while (ps_show_bits(24) != 0x000001 && g_fault < kFaultFatal)
        ps_skip_toward_start_code();
}

int mpeg2_next_picture()
{
    // Each pass handles one start code. Sequence and GOP headers do not return, so a stream that
    // never reaches a picture stops after kStartCodesPerPicture codes.
    for (int n = 0; n < kStartCodesPerPicture && g_fault < kFaultFatal; ++n) {
        mpeg2_next_start_code();
        // Consumes the full 00 00 01 xx word that mpeg2_next_start_code left in the look-ahead.
        const uint32_t code = ps_get_bits32();
        // A fault here means the word was not really read, so it is not matched against the start
        // codes.
        if (g_fault >= kFaultFatal)
            break;
        switch (code) {
        case kPictureStartCode:
            // The stamp and pack clock are taken right after the start code and before the header
            // body moves the reader on.
            g_mpeg2.header_stamp = ps_picture_stamp();
            g_mpeg2.header_pack_clock = ps_picture_pack_clock();
            mpeg2_picture_header();
            return 1;
        case kSequenceHeaderCode:
            mpeg2_sequence_header();
            break;
        case kGroupStartCode:
            mpeg2_gop_header();
            break;
        default:
            break;   // its payload is skipped by the next search
        }
    }
    // A fault that ended the search keeps its number: the title decoder
    // ends at 101 (end of data) and runs its skip-ahead recovery at 102
    // (read error).
    if (g_fault < kFaultFatal) {
        // Only a search that ran out of passes gets kFaultNoPicture (100). A fatal reader fault is
        // left as it is.
        g_fault = kFaultNoPicture;
        EngineLogLine("No picture header found");
    }
    return 0;
}

void mpeg2_sequence_header()
{
    _MPEG2_STATE& s = g_mpeg2;
    s.horizontal_size = int32_t(ps_get_bits(12));
    s.vertical_size = int32_t(ps_get_bits(12));
    s.aspect_ratio_information = int32_t(ps_get_bits(4));
    s.frame_rate_code = int32_t(ps_get_bits(4));
    ps_get_bits(18);                                 // bit_rate_value
    ps_get_bits(1);                                  // marker_bit
    ps_get_bits(10);                                 // vbv_buffer_size_value
    ps_get_bits(1);                                  // constrained_parameters_flag
    // This is load_intra_quantiser_matrix. Without it the default intra matrix is copied in.
    if (ps_get_bits(1)) {
        read_matrix(s.intra_quantiser_matrix);
    } else {
        mpeg2_copy_ints(s.intra_quantiser_matrix, kDefaultIntraMatrix, 64);
    }
    // Without load_non_intra_quantiser_matrix, every one of the 64 entries takes the single
    // default value.
    if (ps_get_bits(1)) {
        read_matrix(s.non_intra_quantiser_matrix);
    } else {
        for (int32_t& v : s.non_intra_quantiser_matrix)
            v = kDefaultNonIntraValue;
    }
    // The chroma matrices follow the luma ones after every sequence header, until a quant matrix
    // extension sets them on their own.
    mpeg2_copy_ints(s.chroma_intra_quantiser_matrix, s.intra_quantiser_matrix, 64);
    mpeg2_copy_ints(s.chroma_non_intra_quantiser_matrix, s.non_intra_quantiser_matrix, 64);
    // Extensions are parsed before the rate is set. An MPEG-2 stream's sequence extension sets
    // mpeg2 and stores its own scaled rate, so the plain table rate below is used only when mpeg2
    // is still 0.
    mpeg2_extensions();
    if (s.mpeg2 == 0)
        set_frame_rate(kMpegFrameRateByCode[s.frame_rate_code & 15]);
}

void mpeg2_gop_header()
{
    // Parses the 27-bit GOP time code and flags and discards them all. The header is still read so
    // that its extensions are handled.
    ps_get_bits(1);    // drop_frame_flag
    ps_get_bits(5);    // hours
    ps_get_bits(6);    // minutes
    ps_get_bits(1);    // marker
    ps_get_bits(6);    // seconds
    ps_get_bits(6);    // pictures
    ps_get_bits(1);    // closed_gop
    ps_get_bits(1);    // broken_link
    mpeg2_extensions();
}

void mpeg2_picture_header()
{
    _MPEG2_STATE& s = g_mpeg2;
    ps_get_bits(10);                                 // temporal_reference
    s.picture_coding_type = int32_t(ps_get_bits(3));
    ps_get_bits(16);                                 // vbv_delay
    if (s.picture_coding_type == kPictureP || s.picture_coding_type == kPictureB) {
        s.full_pel_forward_vector = int32_t(ps_get_bits(1));
        s.forward_f_code = int32_t(ps_get_bits(3));
    }
    if (s.picture_coding_type == kPictureB) {
        s.full_pel_backward_vector = int32_t(ps_get_bits(1));
        s.backward_f_code = int32_t(ps_get_bits(3));
    }
    // Extra information comes first because the extension loop begins with a search for a start
    // code.
    mpeg2_extra_information();
    mpeg2_extensions();
}

uint32_t mpeg2_extensions()
{
    mpeg2_next_start_code();
    for (;;) {
        const uint32_t code = ps_show_bits(32);
        // Any other start code, such as a slice or picture code, is left unconsumed. The caller
        // then reads it with its own search.
        if (g_fault >= kFaultFatal || (code != kExtensionStartCode && code != kUserDataStartCode))
            return code;
        // This drops the peeked start code word, so the next read is the 4-bit extension
        // identifier or the user data payload.
        ps_flush_bits32();
        if (code == kExtensionStartCode) {
            switch (ps_get_bits(4)) {
            case 1: mpeg2_sequence_extension(); break;
            case 2: mpeg2_sequence_display_extension(); break;
            case 3: mpeg2_quant_matrix_extension(); break;
            case 4: mpeg2_copyright_extension(); break;
            case 7: mpeg2_picture_display_extension(); break;
            case 8: mpeg2_picture_coding_extension(); break;
            default: break;   // scalable and reserved extensions: skipped
            }
        }
        // User data and skipped extensions end at the next start code.
        mpeg2_next_start_code();
    }
}

void mpeg2_sequence_extension()
{
    _MPEG2_STATE& s = g_mpeg2;
    s.mpeg2 = 1;
    ps_get_bits(8);                                  // profile_and_level_indication
    s.progressive_sequence = int32_t(ps_get_bits(1));
    s.chroma_format = int32_t(ps_get_bits(2));
    // The 2-bit extension becomes bits 12 and 13 of the size. For example, extension 1 with a
    // header size of 1920 gives 4096 + 1920 = 6016. The % 4096 keeps only the header's 12 bits, so
    // a repeated extension does not add twice.
    s.horizontal_size = int32_t(ps_get_bits(2)) * 4096 + s.horizontal_size % 4096;
    s.vertical_size = int32_t(ps_get_bits(2)) * 4096 + s.vertical_size % 4096;
    ps_get_bits(12);                                 // bit_rate_extension
    ps_get_bits(1);                                  // marker_bit
    ps_get_bits(8);                                  // vbv_buffer_size_extension
    ps_get_bits(1);                                  // low_delay
    const int32_t n = int32_t(ps_get_bits(2));
    const int32_t d = int32_t(ps_get_bits(5));
    // The rate is the table rate for frame_rate_code times (n+1)/(d+1), worked out in long double.
    // For example, n = 1 and d = 0 doubles the table rate, and n = d = 0 leaves it unchanged.
    set_frame_rate((n + 1) * static_cast<long double>(kMpegFrameRateByCode[s.frame_rate_code & 15]) /
                   (d + 1));
}

void mpeg2_sequence_display_extension()
{
    ps_get_bits(3);                                  // video_format
    if (ps_get_bits(1)) {                            // colour_description
        ps_get_bits(8);                              // colour_primaries
        ps_get_bits(8);                              // transfer_characteristics
        ps_get_bits(8);                              // matrix_coefficients
    }
    ps_get_bits(14);                                 // display_horizontal_size
    ps_get_bits(1);                                  // marker
    ps_get_bits(14);                                 // display_vertical_size
}

void mpeg2_quant_matrix_extension()
{
    _MPEG2_STATE& s = g_mpeg2;
    if (ps_get_bits(1)) {
        read_matrix(s.intra_quantiser_matrix);
        mpeg2_copy_ints(s.chroma_intra_quantiser_matrix, s.intra_quantiser_matrix, 64);
    }
    if (ps_get_bits(1)) {
        read_matrix(s.non_intra_quantiser_matrix);
        mpeg2_copy_ints(s.chroma_non_intra_quantiser_matrix, s.non_intra_quantiser_matrix, 64);
    }
    if (ps_get_bits(1))
        read_matrix(s.chroma_intra_quantiser_matrix);
    if (ps_get_bits(1))
        read_matrix(s.chroma_non_intra_quantiser_matrix);
}

void mpeg2_copyright_extension()
{
    skip_extension_4();
}

void mpeg2_picture_display_extension()
{
    const _MPEG2_STATE& s = g_mpeg2;
    int offsets;
    // The offset count depends on repeat_first_field, top_field_first and picture_structure as the
    // picture coding extension left them. For example, a progressive sequence with both flags set
    // gives 3 offsets, and a field picture gives 1.
    if (s.progressive_sequence) {
        offsets = s.repeat_first_field ? (s.top_field_first ? 3 : 2) : 1;
    } else if (s.picture_structure != kFramePicture) {
        offsets = 1;
    } else {
        offsets = s.repeat_first_field ? 3 : 2;
    }
    // Each offset is 34 bits: a signed 16-bit horizontal value, a marker, a signed 16-bit vertical
    // value, and a marker. All of it is discarded.
    for (int i = 0; i < offsets; ++i) {
        ps_get_bits(16);                             // frame_centre_horizontal_offset
        ps_get_bits(1);
        ps_get_bits(16);                             // frame_centre_vertical_offset
        ps_get_bits(1);
    }
}

void mpeg2_picture_coding_extension()
{
    _MPEG2_STATE& s = g_mpeg2;
    // The first index is the direction (0 forward, 1 backward) and the second is the component (0
    // horizontal, 1 vertical), in stream order.
    s.f_code[0][0] = int32_t(ps_get_bits(4));
    s.f_code[0][1] = int32_t(ps_get_bits(4));
    s.f_code[1][0] = int32_t(ps_get_bits(4));
    s.f_code[1][1] = int32_t(ps_get_bits(4));
    s.intra_dc_precision = int32_t(ps_get_bits(2));
    s.picture_structure = int32_t(ps_get_bits(2));
    s.top_field_first = int32_t(ps_get_bits(1));
    s.frame_pred_frame_dct = int32_t(ps_get_bits(1));
    s.concealment_motion_vectors = int32_t(ps_get_bits(1));
    s.q_scale_type = int32_t(ps_get_bits(1));
    s.intra_vlc_format = int32_t(ps_get_bits(1));
    s.alternate_scan = int32_t(ps_get_bits(1));
    s.repeat_first_field = int32_t(ps_get_bits(1));
    ps_get_bits(1);                                  // chroma_420_type
    s.progressive_frame = int32_t(ps_get_bits(1));
    // The composite display fields, 20 bits in all, are read only when the flag is set, and they
    // are discarded.
    if (ps_get_bits(1)) {                            // composite_display_flag
        ps_get_bits(1);                              // v_axis
        ps_get_bits(3);                              // field_sequence
        ps_get_bits(1);                              // sub_carrier
        ps_get_bits(7);                              // burst_amplitude
        ps_get_bits(8);                              // sub_carrier_phase
    }
}

int mpeg2_extra_information()
{
    int bytes = 0;
    // Each set flag is followed by one byte. The fault test stops the loop once the reader has
    // failed, whatever the flag bit reads as.
    while (ps_get_bits(1) && g_fault < kFaultFatal) {
        ps_get_bits(8);
        ++bytes;
    }
    return bytes;
}

int32_t mpeg2_quantiser_scale(int32_t code)
{
    const _MPEG2_STATE& s = g_mpeg2;
    // Only the 5-bit code is used. MPEG-1 uses the code itself as the scale. MPEG-2 uses the
    // linear scale 2 × code (code 10 gives 20), or the nonlinear table when q_scale_type is set.
    code &= 31;
    if (!s.mpeg2)
        return code;
    return s.q_scale_type ? kNonLinearQuantiserScale[code] : 2 * code;
}

int mpeg2_slice_header()
{
    _MPEG2_STATE& s = g_mpeg2;
    // The 3-bit vertical position extension comes before the quantiser code, and only in MPEG-2
    // pictures taller than 2800 lines.
    const int extension = (s.mpeg2 && s.vertical_size > 2800) ? int(ps_get_bits(3)) : 0;
    s.quantiser_scale = mpeg2_quantiser_scale(int32_t(ps_get_bits(5)));
    // The 8 bits after this flag are intra_slice, slice_picture_id_enable and the 6-bit
    // slice_picture_id in MPEG-2. In MPEG-1 the same 8 bits are the first extra byte. In both, the
    // loop that follows reads the next flag and any further bytes.
    if (ps_get_bits(1)) {
        ps_get_bits(1);    // intra_slice (MPEG-1: first extra byte)
        ps_get_bits(1);
        ps_get_bits(6);
        mpeg2_extra_information();
    }
    return extension;
}
