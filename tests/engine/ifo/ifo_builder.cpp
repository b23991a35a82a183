/*
 * Builds a whole VTS IFO image in memory from an IfoSpec. Sector 0 holds the management table,
 * with its signature, the audio and subpicture attribute tables and, at 0xCC, the sector of the
 * VTS_PGCI. The VTS_PGCI follows from sector 1: a header, one search pointer per PGC, then each
 * PGC with its control words, palette, program map, cell playback and cell position tables.
 * pgci_offset reads that sector pointer back, and write_ifo and read_file pass the bytes through
 * temporary files so tests can give the parser a path.
 */
#include "tests/engine/ifo/ifo_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include "tests/support/fixtures.h"

std::vector<uint8_t> build_ifo(const IfoSpec& spec)
{
    // The management table fills exactly one 2048-byte sector, and the PGCI sector written at 0xCC
    // is 1, so pgci_offset gives 2048 for every built file.
    std::vector<uint8_t> vtsi(2048, 0);
    std::memcpy(vtsi.data(), "DVDVIDEO-VTS", 12);
    put_be32(&vtsi[0xCC], 1);
    vtsi[0x200] = spec.video_attribute;
    // A non-negative override lets the stored count disagree with the entries written: 0xFFFF is
    // stored while at most 8 entries exist.
    put_be16(&vtsi[0x202], spec.audio_count_override >= 0 ? uint32_t(spec.audio_count_override)
                                                          : uint32_t(spec.audio.size()));
    // Eight 8-byte entries from 0x204; audio entries beyond the eighth are dropped, though the
    // count still names them all.
    for (size_t i = 0; i < spec.audio.size() && i < 8; ++i) {
        uint8_t* a = &vtsi[0x204 + 8 * i];
        // The format goes in the top three bits: format 6 gives 6 << 5 | 0x04 = 0xC4.
        a[0] = uint8_t(spec.audio[i].format << 5 | 0x04);
        // Channels are stored minus one, so 6 becomes 5; a count of 0 would wrap to 255.
        a[1] = uint8_t(spec.audio[i].channels - 1);
        a[2] = uint8_t(spec.audio[i].language[0]);
        a[3] = uint8_t(spec.audio[i].language[1]);
    }
    put_be16(&vtsi[0x254], spec.subpic_count_override >= 0 ? uint32_t(spec.subpic_count_override)
                                                           : uint32_t(spec.subpic_languages.size()));
    // Up to 32 entries of 6 bytes from 0x256, with the language code in bytes 2 and 3.
    for (size_t i = 0; i < spec.subpic_languages.size() && i < 32; ++i) {
        vtsi[0x256 + 6 * i] = 1;
        vtsi[0x256 + 6 * i + 2] = uint8_t(spec.subpic_languages[i][0]);
        vtsi[0x256 + 6 * i + 3] = uint8_t(spec.subpic_languages[i][1]);
    }

    // 8 header bytes plus one 8-byte search pointer per PGC. The PGCs are appended after these, so
    // a PGC's offset is the table's size when its turn comes: with two PGCs the first lands at 8 +
    // 16 = 24.
    std::vector<uint8_t> pgci(8 + 8 * spec.pgcs.size(), 0);
    put_be16(&pgci[0], uint32_t(spec.pgcs.size()));
    for (size_t i = 0; i < spec.pgcs.size(); ++i) {
        const IfoPgcSpec& p = spec.pgcs[i];
        const size_t at = pgci.size();
        put_be32(&pgci[8 + 8 * i], 0x81000000u);
        // The offset is counted from the start of the table, not from the start of the file.
        put_be32(&pgci[8 + 8 * i + 4], uint32_t(at));
        // Fixed 0xEC-byte PGC header; the program map and cell tables are appended after it, at
        // offsets counted from the PGC's start.
        std::vector<uint8_t> pgc(0xEC, 0);
        pgc[2] = uint8_t(p.program_map.size());
        pgc[3] = uint8_t(p.cells.size());
        std::memcpy(&pgc[4], p.time.data(), 4);
        // Eight words fill 0x0C to 0x1B, ending just where the subpicture control words at 0x1C
        // begin.
        for (size_t w = 0; w < p.audio_control.size(); ++w)
            put_be16(&pgc[0x0C + 2 * w], p.audio_control[w]);
        for (size_t e = 0; e < p.subpic_control.size(); ++e)
            put_be32(&pgc[0x1C + 4 * e], p.subpic_control[e]);
        // 16 palette words from 0xA4 end at 0xE4, before the three table offsets at 0xE6, 0xE8 and
        // 0xEA.
        for (size_t c = 0; c < 16; ++c)
            put_be32(&pgc[0xA4 + 4 * c], p.palette[c]);
        if (!p.program_map.empty()) {
            // The map comes right after the header, so its offset is always 0xEC.
            put_be16(&pgc[0xE6], uint32_t(pgc.size()));
            pgc.insert(pgc.end(), p.program_map.begin(), p.program_map.end());
            // Pads to an even size: a 3-entry map ends at 0xEF and is padded to 0xF0, where the
            // cell playback table then starts.
            pgc.resize((pgc.size() + 1) & ~size_t(1));
        }
        if (!p.cells.empty()) {
            // Cell playback table: 24 bytes per cell, holding the block mode, the BCD time and the
            // first and last sectors.
            put_be16(&pgc[0xE8], uint32_t(pgc.size()));
            for (const auto& cell : p.cells) {
                uint8_t entry[24] = {};
                entry[0] = uint8_t(cell.block_mode << 6);
                std::memcpy(entry + 4, cell.time.data(), 4);
                put_be32(entry + 8, cell.first_sector);
                put_be32(entry + 20, cell.last_sector);
                pgc.insert(pgc.end(), entry, entry + 24);
            }
            // Cell position table: 4 bytes per cell, with the VOB id big-endian in bytes 0 and 1
            // and the cell id in byte 3.
            put_be16(&pgc[0xEA], uint32_t(pgc.size()));
            for (const auto& cell : p.cells) {
                uint8_t entry[4] = {};
                put_be16(entry, cell.vob_id);
                entry[3] = cell.cell_id;
                pgc.insert(pgc.end(), entry, entry + 4);
            }
        }
        pgci.insert(pgci.end(), pgc.begin(), pgc.end());
    }
    // The length field holds the offset of the table's last byte, size minus one; readers add 1
    // back.
    put_be32(&pgci[4], uint32_t(pgci.size() - 1));
    // The file at its whole size (the tables padded to a sector), filled in
    // place: GCC 12 warns falsely on an insert after a copy of the header.
    std::vector<uint8_t> ifo((vtsi.size() + pgci.size() + 2047) / 2048 * 2048, 0);
    // The inner copy places the management sector and returns the position just past it, so the
    // PGCI lands at byte 2048, matching the sector pointer. The remaining bytes up to the sector
    // boundary stay zero.
    std::copy(pgci.begin(), pgci.end(), std::copy(vtsi.begin(), vtsi.end(), ifo.begin()));
    return ifo;
}

uint32_t pgci_offset(const std::vector<uint8_t>& ifo)
{
    // The big-endian sector number at 0xCC–0xCF times the sector size; there is no size check, so
    // the buffer must hold at least 0xD0 bytes.
    return (uint32_t(ifo[0xCC]) << 24 | uint32_t(ifo[0xCD]) << 16 | uint32_t(ifo[0xCE]) << 8 |
            ifo[0xCF]) * 2048;
}

std::string write_ifo(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The same name gives the same path, and the truncating open replaces any earlier file there.
    std::string path = test_temp_path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream is closed when out is destroyed on return, so the bytes are flushed before the
    // caller opens the path; write errors are not checked.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
