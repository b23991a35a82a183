/*
 * Builds MPEG-1 and MPEG-2 video elementary streams bit by bit for the decoder tests.
 * Mpeg2BitWriter appends bits, most significant first, and byte-aligns before each start code.
 * Mpeg2StreamWriter emits headers, extensions, slices and macroblocks through it, using the
 * engine's variable-length code tables. sequence_header and picture_header store their specs, and
 * the later writers read them to choose between MPEG-1 and MPEG-2 syntax and between tables. So a
 * sequence header must precede pictures, and a picture header must precede its slices.
 */
#include "tests/engine/video/support/mpeg2_writer.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/video/mpeg2_macroblock_tables.h"
#include "engine/video/mpeg2_tables.h"
#include "engine/video/mpeg2_vlc_tables.h"

namespace {

// Flag bits of a macroblock_type value, matched against the value field of the P and B code
// tables.
constexpr int kIntra = 1, kPattern = 2, kBackward = 4, kForward = 8, kQuant = 16;

// Linear search in which the first matching entry wins; a missing value throws
// std::invalid_argument naming the table and the value.
const Mpeg2Code& find_code(const Mpeg2Code* codes, size_t count, int value, const char* what)
{
    for (size_t i = 0; i < count; ++i)
        if (codes[i].value == value)
            return codes[i];
    throw std::invalid_argument(std::string("mpeg2_writer: no ") + what + " code for " +
                                std::to_string(value));
}

template <size_t N>
const Mpeg2Code& find_code(const Mpeg2Code (&codes)[N], int value, const char* what)
{
    return find_code(codes, N, value, what);
}

}  // namespace

// A zero byte is appended whenever the bit count reaches a byte boundary, so put(0b101, 3) on an
// empty writer gives one byte 0xA0.
void Mpeg2BitWriter::put(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        if (bit_count_ % 8 == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1)
            bytes_.back() |= uint8_t(0x80 >> (bit_count_ % 8));
        ++bit_count_;
    }
}

void Mpeg2BitWriter::align()
{
    // Pads with zero bits so that the 00 00 01 prefix of a start code lands on a byte boundary.
    while (bit_count_ % 8)
        put(0, 1);
}

void Mpeg2BitWriter::start_code(uint32_t code)
{
    align();
    put(code, 32);
}

// Counts the bits of the magnitude: 0 gives 0, 5 or -5 give 3, and 255 gives 8.
int mpeg2_dc_size_for(int differential)
{
    int magnitude = std::abs(differential);
    int size = 0;
    while (magnitude) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

void Mpeg2StreamWriter::write_matrix(const std::vector<int>& raster)
{
    // Matrices are given in raster order and written in zigzag order; raster.at throws if there
    // are fewer than 64 entries.
    for (int i = 0; i < 64; ++i)
        bits_.put(uint32_t(raster.at(kZigzagScan[i])), 8);
}

void Mpeg2StreamWriter::sequence_header(const Mpeg2SequenceSpec& spec)
{
    sequence = spec;
    bits_.start_code(0x1B3);
    // Only the low 12 bits of width and height go here; MPEG-2 puts the higher bits in the
    // extension, so width 4200 gives 104 here and 1 there.
    bits_.put(uint32_t(spec.width) & 0xFFF, 12);
    bits_.put(uint32_t(spec.height) & 0xFFF, 12);
    bits_.put(uint32_t(spec.aspect_ratio), 4);
    bits_.put(uint32_t(spec.frame_rate_code), 4);
    bits_.put(uint32_t(spec.bit_rate_value), 18);
    bits_.put(1, 1);
    bits_.put(uint32_t(spec.vbv_buffer_size), 10);
    bits_.put(0, 1);
    bits_.put(!spec.intra_matrix.empty(), 1);
    if (!spec.intra_matrix.empty())
        write_matrix(spec.intra_matrix);
    bits_.put(!spec.non_intra_matrix.empty(), 1);
    if (!spec.non_intra_matrix.empty())
        write_matrix(spec.non_intra_matrix);
    if (!spec.mpeg2)
        return;
    bits_.start_code(0x1B5);
    bits_.put(1, 4);
    bits_.put(uint32_t(spec.profile_and_level), 8);
    bits_.put(spec.progressive_sequence, 1);
    bits_.put(uint32_t(spec.chroma_format), 2);
    bits_.put(uint32_t(spec.width >> 12), 2);
    bits_.put(uint32_t(spec.height >> 12), 2);
    // A zero 12-bit bit_rate_extension, a marker bit, then a zero 8-bit vbv_buffer_size_extension.
    bits_.put(0, 12);
    bits_.put(1, 1);
    bits_.put(0, 8);
    bits_.put(spec.low_delay, 1);
    bits_.put(uint32_t(spec.frame_rate_extension_n), 2);
    bits_.put(uint32_t(spec.frame_rate_extension_d), 5);
}

void Mpeg2StreamWriter::sequence_display_extension(int video_format, bool colour_description)
{
    bits_.start_code(0x1B5);
    bits_.put(2, 4);
    bits_.put(uint32_t(video_format), 3);
    bits_.put(colour_description, 1);
    if (colour_description) {
        bits_.put(1, 8);
        bits_.put(1, 8);
        bits_.put(1, 8);
    }
    // Display size comes from the stored sequence spec, so sequence_header must have run first.
    bits_.put(uint32_t(sequence.width), 14);
    bits_.put(1, 1);
    bits_.put(uint32_t(sequence.height), 14);
}

void Mpeg2StreamWriter::quant_matrix_extension(const std::vector<int>& intra,
                                               const std::vector<int>& non_intra,
                                               const std::vector<int>& chroma_intra,
                                               const std::vector<int>& chroma_non_intra)
{
    bits_.start_code(0x1B5);
    bits_.put(3, 4);
    // A load flag precedes each of the four matrices; an empty vector sends a 0 flag and no
    // matrix.
    for (const std::vector<int>* m : {&intra, &non_intra, &chroma_intra, &chroma_non_intra}) {
        bits_.put(!m->empty(), 1);
        if (!m->empty())
            write_matrix(*m);
    }
}

void Mpeg2StreamWriter::copyright_extension()
{
    bits_.start_code(0x1B5);
    bits_.put(4, 4);
    bits_.put(1, 1);
    bits_.put(0x55, 8);
    bits_.put(1, 1);
    bits_.put(0, 7);
    bits_.put(1, 1);
    bits_.put(0x12345, 20);
    bits_.put(1, 1);
    bits_.put(0x2ABCDE, 22);
    bits_.put(1, 1);
    bits_.put(0x1FFFFF, 22);
}

void Mpeg2StreamWriter::extension(int identifier, int payload_bytes)
{
    bits_.start_code(0x1B5);
    bits_.put(uint32_t(identifier), 4);
    bits_.put(0xF, 4);
    for (int i = 0; i < payload_bytes; ++i)
        bits_.put(0xA5, 8);
}

void Mpeg2StreamWriter::user_data(const std::vector<uint8_t>& data)
{
    bits_.start_code(0x1B2);
    for (uint8_t b : data)
        bits_.put(b, 8);
}

void Mpeg2StreamWriter::gop_header(bool closed_gop)
{
    // An all-zero time code with its marker bit, then closed_gop and a cleared broken_link.
    bits_.start_code(0x1B8);
    bits_.put(0, 1);
    bits_.put(0, 5);
    bits_.put(0, 6);
    bits_.put(1, 1);
    bits_.put(0, 6);
    bits_.put(0, 6);
    bits_.put(closed_gop, 1);
    bits_.put(0, 1);
}

void Mpeg2StreamWriter::picture_header(const Mpeg2PictureSpec& spec)
{
    picture = spec;
    bits_.start_code(0x100);
    bits_.put(uint32_t(spec.temporal_reference), 10);
    bits_.put(uint32_t(spec.picture_coding_type), 3);
    // vbv_delay is 0xFFFF. MPEG-2 puts a fixed full_pel of 0 and an f_code of 7 in these fields
    // and carries the real f_codes in the coding extension.
    bits_.put(0xFFFF, 16);
    const int type = spec.picture_coding_type;
    if (type == 2 || type == 3) {
        bits_.put(sequence.mpeg2 ? 0 : spec.full_pel_forward_vector, 1);
        bits_.put(sequence.mpeg2 ? 7 : uint32_t(spec.forward_f_code), 3);
    }
    if (type == 3) {
        bits_.put(sequence.mpeg2 ? 0 : spec.full_pel_backward_vector, 1);
        bits_.put(sequence.mpeg2 ? 7 : uint32_t(spec.backward_f_code), 3);
    }
    // A 1 bit precedes each extra_information byte; the 0 after the loop ends the list.
    for (uint8_t b : spec.extra_information) {
        bits_.put(1, 1);
        bits_.put(b, 8);
    }
    bits_.put(0, 1);
    if (!sequence.mpeg2)
        return;
    bits_.start_code(0x1B5);
    // Picture coding extension, identifier 8. The f_codes are written forward then backward, each
    // as horizontal then vertical.
    bits_.put(8, 4);
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            bits_.put(uint32_t(spec.f_code[s][t]), 4);
    bits_.put(uint32_t(spec.intra_dc_precision), 2);
    bits_.put(uint32_t(spec.picture_structure), 2);
    bits_.put(spec.top_field_first, 1);
    bits_.put(spec.frame_pred_frame_dct, 1);
    bits_.put(spec.concealment_motion_vectors, 1);
    bits_.put(spec.q_scale_type, 1);
    bits_.put(spec.intra_vlc_format, 1);
    bits_.put(spec.alternate_scan, 1);
    bits_.put(spec.repeat_first_field, 1);
    bits_.put(spec.progressive_frame, 1);   // chroma_420_type
    bits_.put(spec.progressive_frame, 1);
    bits_.put(spec.composite_display, 1);
    if (spec.composite_display)
        bits_.put(0, 20);
}

void Mpeg2StreamWriter::picture_display_extension(int offsets)
{
    bits_.start_code(0x1B5);
    bits_.put(7, 4);
    // Each offset is a horizontal and a vertical 16-bit value, each followed by a marker bit.
    for (int i = 0; i < offsets; ++i) {
        bits_.put(0x1234, 16);
        bits_.put(1, 1);
        bits_.put(0x4321, 16);
        bits_.put(1, 1);
    }
}

void Mpeg2StreamWriter::slice_header(int vertical_position, int quantiser_scale_code, int extension,
                                     bool intra_slice)
{
    // The start code carries the low 8 bits of the row. The 3-bit row extension is sent only in
    // MPEG-2 pictures taller than 2800 lines.
    bits_.start_code(0x100 + uint32_t(vertical_position & 0xFF));
    if (sequence.mpeg2 && sequence.height > 2800)
        bits_.put(uint32_t(extension), 3);
    bits_.put(uint32_t(quantiser_scale_code), 5);
    if (intra_slice) {
        bits_.put(1, 1);   // intra_slice_flag
        bits_.put(1, 1);   // intra_slice
        bits_.put(0, 7);   // reserved_bits
    }
    bits_.put(0, 1);       // extra_bit_slice
}

void Mpeg2StreamWriter::write_address_increment(int increment)
{
    // Each 11-bit escape adds 33, so an increment of 40 becomes one escape plus the table code for
    // 7; an increment of exactly 33 uses the table.
    while (increment > 33) {
        bits_.put(0b00000001000, 11);
        increment -= 33;
    }
    const Mpeg2Code& c = find_code(kMbaCodes, increment, "address increment");
    bits_.put(c.bits, c.length);
}

void Mpeg2StreamWriter::write_motion_code(int code)
{
    const Mpeg2Code& c = find_code(kMotionCodes, std::abs(code), "motion_code");
    bits_.put(c.bits, c.length);
    // The table is searched by magnitude; a sign bit, 1 for negative, follows every code except 0.
    if (code != 0)
        bits_.put(code < 0, 1);
}

void Mpeg2StreamWriter::write_dc(int component, int differential, int size)
{
    if (size < 0)
        size = mpeg2_dc_size_for(differential);
    const DcSizeCode& c = component == 0 ? kDcSizeLuma[size] : kDcSizeChroma[size];
    bits_.put(c.code, c.length);
    // A negative differential is sent as differential + 2^size - 1, so with size 3, +5 gives 101
    // and -5 gives 010.
    if (size > 0)
        bits_.put(uint32_t(differential > 0 ? differential : differential + (1 << size) - 1), size);
}

void Mpeg2StreamWriter::write_dct_coefficient(const Mpeg2Coefficient& c, bool intra, bool first)
{
    const int magnitude = std::abs(c.level);
    if (!c.escape) {
        // The first coefficient of a non-intra block, with run 0 and level ±1, uses the short code
        // 1 followed by the sign.
        if (!intra && first && c.run == 0 && magnitude == 1) {
            bits_.put(1, 1);
            bits_.put(c.level < 0, 1);
            return;
        }
        // Table one applies only to intra blocks of MPEG-2 pictures with intra_vlc_format set. It
        // then falls back to table-zero entries longer than 10 bits. Both loops keep the last
        // match.
        const bool table_one = intra && picture.intra_vlc_format && sequence.mpeg2;
        const DctCode* found = nullptr;
        if (table_one)
            for (const DctCode& d : kDctTableOne)
                if (d.run == c.run && d.level == magnitude)
                    found = &d;
        if (!found)
            for (const DctCode& d : kDctTableZero)
                if (d.run == c.run && d.level == magnitude && d.run < 64 &&
                    (!table_one || d.length > 10))
                    found = &d;
        if (found) {
            bits_.put(found->code, found->length);
            bits_.put(c.level < 0, 1);
            return;
        }
    }
    // Escape, used for any run/level pair with no table code: a 6-bit escape and a 6-bit run, then
    // the level.
    bits_.put(1, 6);   // escape
    bits_.put(uint32_t(c.run), 6);
    // MPEG-2 sends a 12-bit two's complement level, so -200 becomes 0xF38. MPEG-1 uses 8 bits with
    // a 0x00 or 0x80 prefix outside -127..127, so -200 becomes 0x80 then 56.
    if (sequence.mpeg2) {
        bits_.put(uint32_t(c.level) & 0xFFF, 12);
    } else if (c.level >= 128) {
        bits_.put(0, 8);
        bits_.put(uint32_t(c.level), 8);
    } else if (c.level < -127) {
        bits_.put(0x80, 8);
        bits_.put(uint32_t(c.level + 256), 8);
    } else {
        bits_.put(uint32_t(c.level) & 0xFF, 8);
    }
}

void Mpeg2StreamWriter::write_end_of_block(bool intra)
{
    // The end-of-block code follows the same table choice as write_dct_coefficient.
    if (intra && picture.intra_vlc_format && sequence.mpeg2)
        bits_.put(0b0110, 4);
    else
        bits_.put(0b10, 2);
}

void Mpeg2StreamWriter::write_block(const Mpeg2BlockSpec& block, bool intra, int component)
{
    if (intra)
        write_dc(component, block.dc_differential, block.dc_size);
    // Only non-intra blocks can use the short first-coefficient code; intra blocks start with the
    // DC differential.
    bool first = !intra;
    for (const Mpeg2Coefficient& c : block.coefficients) {
        write_dct_coefficient(c, intra, first);
        first = false;
    }
    write_end_of_block(intra);
}

void Mpeg2StreamWriter::write_vectors(const Mpeg2MacroblockSpec& mb, int s, int count, int mv_format,
                                      bool dmv)
{
    for (int r = 0; r < count; ++r) {
        // A field-select bit precedes each vector when two are sent, or when field-format vectors
        // are not dual prime.
        if (count == 2 || (mv_format == 0 && !dmv))
            bits_.put(uint32_t(mb.motion_vertical_field_select[r][s]), 1);
        const Mpeg2VectorSpec& v = mb.vectors[r][s];
        for (int t = 0; t < 2; ++t) {
            write_motion_code(v.motion_code[t]);
            // r_size is f_code - 1; the residual is sent only when r_size is positive and the
            // motion code is nonzero.
            const int r_size = picture.f_code[s][t] - 1;
            if (r_size > 0 && v.motion_code[t] != 0)
                bits_.put(uint32_t(v.motion_residual[t]), r_size);
            if (dmv) {
                const int d = v.dmvector[t];
                if (d == 0)
                    bits_.put(0, 1);
                else
                    bits_.put(d > 0 ? 0b10 : 0b11, 2);
            }
        }
    }
}

void Mpeg2StreamWriter::macroblock(const Mpeg2MacroblockSpec& mb)
{
    // Each stuffing entry is an 11-bit stuffing code placed before the address increment.
    for (int i = 0; i < mb.stuffing; ++i)
        bits_.put(0b00000001111, 11);
    write_address_increment(mb.address_increment);

    const int type = mb.macroblock_type;
    switch (picture.picture_coding_type) {
    case 1:
        if (type == kIntra)
            bits_.put(1, 1);
        else
            bits_.put(0b01, 2);   // intra + quant
        break;
    case 2: {
        const Mpeg2Code& c = find_code(kMbTypePCodes, type, "P macroblock_type");
        bits_.put(c.bits, c.length);
        break;
    }
    case 3: {
        const Mpeg2Code& c = find_code(kMbTypeBCodes, type, "B macroblock_type");
        bits_.put(c.bits, c.length);
        break;
    }
    default:
        bits_.put(1, 1);   // D picture: intra
        break;
    }

    const bool intra = type & kIntra;
    const bool frame_picture = picture.picture_structure == 3;
    const bool mpeg2 = sequence.mpeg2;
    int motion_type = mb.motion_type;
    if (mpeg2) {
        if (type & (kForward | kBackward)) {
            // motion_type is sent only in field pictures or when frame_pred_frame_dct is off;
            // otherwise frame motion (2) is implied. With concealment vectors, intra macroblocks
            // get type 2 in frame pictures and type 1 in field pictures.
            if (!frame_picture || !picture.frame_pred_frame_dct)
                bits_.put(uint32_t(motion_type), 2);
            else
                motion_type = 2;
        } else if (intra && picture.concealment_motion_vectors) {
            motion_type = frame_picture ? 2 : 1;
        }
        // dct_type is sent only in frame pictures without frame_pred_frame_dct, and only for
        // macroblocks that code blocks.
        if (frame_picture && !picture.frame_pred_frame_dct && (intra || (type & kPattern)))
            bits_.put(uint32_t(mb.dct_type), 1);
    }
    if (type & kQuant)
        bits_.put(uint32_t(mb.quantiser_scale_code), 5);

    if (mpeg2) {
        // Two vectors per direction are sent for type 1 in frame pictures and for type 2 in field
        // pictures; otherwise one. Frame motion in frame pictures uses frame-format vectors, and
        // type 3 is dual prime.
        const int count = frame_picture ? (motion_type == 1 ? 2 : 1) : (motion_type == 2 ? 2 : 1);
        const int mv_format = (frame_picture && motion_type == 2) ? 1 : 0;
        const bool dmv = motion_type == 3;
        if ((type & kForward) || (intra && picture.concealment_motion_vectors))
            write_vectors(mb, 0, count, mv_format, dmv);
        if (type & kBackward)
            write_vectors(mb, 1, count, mv_format, false);
        if (intra && picture.concealment_motion_vectors)
            bits_.put(1, 1);
    } else {
        // MPEG-1 has one vector per direction, with residuals of f_code-1 bits taken from the
        // picture header's f_codes.
        for (int s = 0; s < 2; ++s) {
            if (!(type & (s == 0 ? kForward : kBackward)))
                continue;
            const int f_code = s == 0 ? picture.forward_f_code : picture.backward_f_code;
            for (int t = 0; t < 2; ++t) {
                const int code = mb.vectors[0][s].motion_code[t];
                write_motion_code(code);
                if (f_code > 1 && code != 0)
                    bits_.put(uint32_t(mb.vectors[0][s].motion_residual[t]), f_code - 1);
            }
        }
    }

    // Intra macroblocks code all six blocks; otherwise coded_block_pattern picks them, with bit 5
    // for block 0 down to bit 0 for block 5.
    int pattern = intra ? 0x3F : 0;
    if (type & kPattern) {
        const Mpeg2Code& c = find_code(kCbpCodes, mb.coded_block_pattern, "coded_block_pattern");
        bits_.put(c.bits, c.length);
        pattern = mb.coded_block_pattern;
    }
    size_t next = 0;
    for (int i = 0; i < 6; ++i) {
        if (!(pattern & (1 << (5 - i))))
            continue;
        if (next >= mb.blocks.size())
            throw std::invalid_argument("mpeg2_writer: fewer blocks than the pattern needs");
        // Blocks are consumed in order. Blocks 0-3 are luma (component 0), block 4 is component 1
        // and block 5 is component 2.
        write_block(mb.blocks[next++], intra, i < 4 ? 0 : i - 3);
    }
}

void Mpeg2StreamWriter::sequence_end()
{
    bits_.start_code(0x1B7);
}
