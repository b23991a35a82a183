// Builds title-set IFO files with chosen PGCs, cells and stream tables, for
// the parser's edge cases.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IfoCellSpec {
    uint8_t block_mode = 0;                      // bits 7-6 of the playback entry
    std::array<uint8_t, 4> time{0, 0, 1, 0x40};  // BCD h, m, s, frames (+ rate bits)
    uint32_t first_sector = 0;
    uint32_t last_sector = 0;
    uint16_t vob_id = 1;
    uint8_t cell_id = 1;
};

struct IfoPgcSpec {
    std::array<uint8_t, 4> time{0, 0, 1, 0x40};
    std::vector<uint8_t> program_map;            // entry cell numbers
    std::vector<IfoCellSpec> cells;
    std::vector<uint16_t> audio_control;         // up to 8 words
    std::vector<uint32_t> subpic_control;        // up to 32 words
    std::array<uint32_t, 16> palette{};          // 0x00YYCrCb
};

struct IfoAudioSpec {
    uint8_t format = 0;       // coding mode
    uint8_t channels = 2;
    const char* language = "en";
};

struct IfoSpec {
    uint8_t video_attribute = 0x03;
    std::vector<IfoAudioSpec> audio;
    std::vector<const char*> subpic_languages;
    std::vector<IfoPgcSpec> pgcs;
    // Written over the counts when non-negative.
    int audio_count_override = -1;
    int subpic_count_override = -1;
};

// The IFO's bytes: management table in sector 0, VTS_PGCI from sector 1.
std::vector<uint8_t> build_ifo(const IfoSpec& spec);
// Offset of the VTS_PGCI table in a built or fixture IFO.
uint32_t pgci_offset(const std::vector<uint8_t>& ifo);
std::string write_ifo(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);

inline void put_be16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put_be32(uint8_t* p, uint32_t v)
{
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}
