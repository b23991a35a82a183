// A test-side MPEG-1/MPEG-2 video bitstream writer: sequence, GOP and
// picture headers with their extensions, slices, and macroblocks written
// from a plain description (type, motion type, vector codes, field selects,
// dual-prime differentials, coded block pattern and run/level lists with
// escapes). Every code is written explicitly from the Annex B tables, so a
// test can reach any syntax element, including those no encoder here emits
// (field pictures, 16x8 and dual-prime prediction, every VLC entry). Streams
// are also decoded by libavcodec in the tests, so that a table typo shared
// by this writer and the decoder cannot hide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Mpeg2BitWriter {
public:
    // Appends the low `bits` bits of value (0 to 32), most significant first.
    void put(uint32_t value, int bits);
    // Zero bits up to the next byte boundary.
    void align();
    // Byte-aligns, then writes the 32-bit start code 0x000001xx.
    void start_code(uint32_t code);
    size_t bit_count() const { return bit_count_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bit_count_ = 0;
};

struct Mpeg2SequenceSpec {
    bool mpeg2 = true;
    int width = 720;
    int height = 576;
    int aspect_ratio = 2;                 // 4:3
    int frame_rate_code = 3;              // 25
    int bit_rate_value = 0x3FFFF & 15000; // units of 400 bit/s
    int vbv_buffer_size = 112;
    std::vector<int> intra_matrix;        // 64 values in raster order; empty: default
    std::vector<int> non_intra_matrix;
    // Sequence extension (MPEG-2 only).
    int profile_and_level = 0x48;         // Main profile, Main level
    bool progressive_sequence = false;
    int chroma_format = 1;
    bool low_delay = false;
    int frame_rate_extension_n = 0;
    int frame_rate_extension_d = 0;
};

struct Mpeg2PictureSpec {
    int temporal_reference = 0;
    int picture_coding_type = 1;          // 1 I, 2 P, 3 B, 4 D
    // MPEG-1 picture header (P and B).
    int full_pel_forward_vector = 0;
    int forward_f_code = 1;
    int full_pel_backward_vector = 0;
    int backward_f_code = 1;
    // Picture coding extension (MPEG-2).
    int f_code[2][2] = {{15, 15}, {15, 15}};
    int intra_dc_precision = 0;
    int picture_structure = 3;
    bool top_field_first = true;
    bool frame_pred_frame_dct = true;
    bool concealment_motion_vectors = false;
    bool q_scale_type = false;
    bool intra_vlc_format = false;
    bool alternate_scan = false;
    bool repeat_first_field = false;
    bool progressive_frame = true;
    bool composite_display = false;
    std::vector<uint8_t> extra_information;   // bytes of extra_information_picture
};

// One coefficient of a block: run of zeros, then a non-zero level. `escape`
// forces the escape code even when a table code exists.
struct Mpeg2Coefficient {
    int run = 0;
    int level = 1;
    bool escape = false;
};

struct Mpeg2BlockSpec {
    int dc_differential = 0;              // intra blocks only
    int dc_size = -1;                     // -1: the smallest size that holds it
    std::vector<Mpeg2Coefficient> coefficients;
};

// One motion vector's codes per component [0 horizontal, 1 vertical].
struct Mpeg2VectorSpec {
    int motion_code[2] = {0, 0};
    int motion_residual[2] = {0, 0};
    int dmvector[2] = {0, 0};             // dual prime only
};

struct Mpeg2MacroblockSpec {
    int address_increment = 1;            // 1 for the next macroblock; >33 uses escapes
    int stuffing = 0;                     // MPEG-1 macroblock stuffing codes first
    int macroblock_type = 1;              // bits: 1 intra, 2 pattern, 4 backward, 8 forward, 16 quant
    int quantiser_scale_code = 0;         // written with the quant bit
    int motion_type = 0;                  // written when the picture syntax has it
    int dct_type = 0;
    // [vector r][direction s]
    Mpeg2VectorSpec vectors[2][2];
    int motion_vertical_field_select[2][2] = {{0, 0}, {0, 0}};
    int coded_block_pattern = 0;          // with the pattern bit; bit 5 is block 0
    std::vector<Mpeg2BlockSpec> blocks;   // intra: all six; else those of the pattern, in order
};

class Mpeg2StreamWriter {
public:
    void sequence_header(const Mpeg2SequenceSpec& spec);
    void sequence_display_extension(int video_format = 5, bool colour_description = false);
    // Each non-empty matrix (raster order) is loaded.
    void quant_matrix_extension(const std::vector<int>& intra, const std::vector<int>& non_intra,
                                const std::vector<int>& chroma_intra,
                                const std::vector<int>& chroma_non_intra);
    void copyright_extension();
    // Any extension by identifier, with `payload_bytes` zero bytes of body.
    void extension(int identifier, int payload_bytes);
    void user_data(const std::vector<uint8_t>& data);
    void gop_header(bool closed_gop = true);
    // Picture header, then for MPEG-2 the picture coding extension.
    void picture_header(const Mpeg2PictureSpec& spec);
    void picture_display_extension(int offsets);
    // vertical_position: 1-based macroblock row (low 8 bits in the start
    // code). `extension`: slice_vertical_position_extension (written when
    // MPEG-2 and height > 2800). `intra_slice`: writes the optional
    // intra_slice flag byte.
    void slice_header(int vertical_position, int quantiser_scale_code, int extension = 0,
                      bool intra_slice = false);
    void macroblock(const Mpeg2MacroblockSpec& spec);
    void sequence_end();
    // Raw access for odd syntax.
    Mpeg2BitWriter& bits() { return bits_; }
    const std::vector<uint8_t>& bytes() const { return bits_.bytes(); }

    // Code writers, public for the table round trips.
    void write_dct_coefficient(const Mpeg2Coefficient& c, bool intra, bool first);
    void write_end_of_block(bool intra);
    void write_dc(int component, int differential, int size = -1);
    void write_block(const Mpeg2BlockSpec& block, bool intra, int component);
    void write_address_increment(int increment);
    void write_motion_code(int code);

    // The current context (public so tests can set odd combinations).
    Mpeg2SequenceSpec sequence;
    Mpeg2PictureSpec picture;

private:
    void write_matrix(const std::vector<int>& raster);
    void write_vectors(const Mpeg2MacroblockSpec& mb, int s, int count, int mv_format, bool dmv);
    Mpeg2BitWriter bits_;
};

// The smallest dct_dc_size that holds a DC differential.
int mpeg2_dc_size_for(int differential);
