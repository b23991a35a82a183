/*
 * Builds a UDF image in memory as a zero-filled array of 2048-byte blocks, writing each
 * descriptor's fields little-endian at fixed offsets inside its block. Every descriptor starts
 * with tag(), which records its id, a checksum and its location; descriptors from id 256 up store
 * that location relative to partition_start. For that reason partition_start must be set before
 * file_set, file_entry or put is called, since those take partition-relative block numbers.
 * StandardDisc uses the builder to lay out two anchors, a main and a reserve descriptor sequence,
 * a file set, a root directory and a VIDEO_TS directory whose files have differently shaped
 * entries, plus one deleted entry.
 */
#include "tests/engine/udf/udf_image_builder.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>
#include "tests/support/fixtures.h"

namespace {

// Both helpers write the low byte first, as every multi-byte field of the image is stored.
void le16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// The image starts as blocks * 2048 zero bytes, so any field that is never written reads as zero.
UdfImageBuilder::UdfImageBuilder(uint32_t blocks) : image(size_t(blocks) * 2048, 0) {}

// The checksum is the byte sum, modulo 256, of header bytes 0 to 15 with byte 4 left out; fields
// written after the tag lie beyond byte 15 and leave it valid. For ids of 256 and up the stored
// location is partition-relative, so file_set(0, ...) placed at block 260 records 0.
void UdfImageBuilder::tag(uint32_t number, uint16_t id)
{
    uint8_t* b = block(number);
    le16(b, id);
    le16(b + 2, 2);
    le32(b + 12, number - (id >= 256 ? partition_start : 0));
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = uint8_t(sum + b[i]);
    b[4] = sum;
}

// Both lengths are in bytes; 3 * 2048 covers the three consecutive blocks that sequence() writes.
void UdfImageBuilder::anchor(uint32_t at, uint32_t main_location, uint32_t main_length,
                             uint32_t reserve_location, uint32_t reserve_length)
{
    tag(at, 2);
    le32(block(at) + 16, main_length);
    le32(block(at) + 20, main_location);
    le32(block(at) + 24, reserve_length);
    le32(block(at) + 28, reserve_location);
}

void UdfImageBuilder::partition(uint32_t at, uint16_t number, uint32_t start)
{
    tag(at, 5);
    le16(block(at) + 22, number);
    le32(block(at) + 188, start);
}

// The name is stored after a leading byte of 8 and cut at 126 bytes, and byte 211 holds its length
// plus one to count that leading byte. The file set is named by a partition-relative block at
// offset 252.
void UdfImageBuilder::logical_volume(uint32_t at, uint32_t block_size, uint32_t file_set_block,
                                     uint16_t partition_reference, const std::string& name)
{
    tag(at, 6);
    uint8_t* b = block(at);
    b[84] = 8;
    for (size_t i = 0; i < name.size() && i < 126; ++i)
        b[85 + i] = uint8_t(name[i]);
    b[84 + 127] = uint8_t(name.size() + 1);
    le32(b + 212, block_size);
    le32(b + 248, 2048);
    le32(b + 252, file_set_block);
    le16(b + 256, partition_reference);
}

void UdfImageBuilder::terminator(uint32_t at) { tag(at, 8); }

// Lays out three consecutive blocks (partition, logical volume, terminator), with the logical
// volume pointing at a file set at relative block 0.
void UdfImageBuilder::sequence(uint32_t at, uint32_t start, const std::string& name)
{
    partition(at, 0, start);
    logical_volume(at + 1, 2048, 0, 0, name);
    terminator(at + 2);
}

void UdfImageBuilder::file_set(uint32_t relative, uint32_t root_block)
{
    const uint32_t at = partition_start + relative;
    tag(at, 256);
    le32(block(at) + 400, 2048);
    le32(block(at) + 404, root_block);
    le16(block(at) + 408, 0);
}

// The allocation descriptor size follows ad_type (8, 16 or 20 bytes), and the descriptors start
// right after the extended attributes at 176 + ea_length; EXT.VOB's 40 bytes of attributes put
// them at 216. When they would not fit in the block, only the header fields are written. The
// 64-bit info_length is split into two 32-bit halves.
void UdfImageBuilder::file_entry(uint32_t relative, uint8_t file_type, int ad_type,
                                 uint64_t info_length, uint32_t extent_length,
                                 uint32_t extent_block, uint32_t ea_length)
{
    const uint32_t at = partition_start + relative;
    tag(at, 261);
    uint8_t* b = block(at);
    b[27] = file_type;
    le16(b + 34, uint32_t(ad_type));
    le32(b + 56, uint32_t(info_length));
    le32(b + 60, uint32_t(info_length >> 32));
    le32(b + 168, ea_length);
    const uint32_t ad_size = ad_type == 0 ? 8 : ad_type == 1 ? 16 : 20;
    le32(b + 172, ad_size);
    if (176 + uint64_t(ea_length) + ad_size > 2048)
        return;
    uint8_t* ad = b + 176 + ea_length;
    // The type-2 layout repeats the length three times and puts the block at offset 12; the other
    // types store the length followed by the block.
    if (ad_type == 2) {
        le32(ad, extent_length);
        le32(ad + 4, extent_length);
        le32(ad + 8, extent_length);
        le32(ad + 12, extent_block);
    } else {
        le32(ad, extent_length);
        le32(ad + 4, extent_block);
    }
}

// Appends one entry padded to a multiple of 4 bytes: "VTS_01_1.VOB" from name8 is 13 bytes, so 38
// + 0 + 13 = 51 rounds up to 52. The name comes after implementation_length bytes of zeros.
void UdfImageBuilder::identifier(std::vector<uint8_t>& directory, uint8_t characteristics,
                                 uint32_t icb_block, const std::vector<uint8_t>& name,
                                 uint16_t implementation_length)
{
    const size_t start = directory.size();
    const size_t used = 38 + implementation_length + name.size();
    directory.resize(start + ((used + 3) & ~size_t(3)), 0);
    uint8_t* f = directory.data() + start;
    le16(f, 257);
    le16(f + 16, 1);
    f[18] = characteristics;
    f[19] = uint8_t(name.size());
    le32(f + 20, 2048);
    le32(f + 24, icb_block);
    le16(f + 36, implementation_length);
    for (size_t i = 0; i < name.size(); ++i)
        f[38 + implementation_length + i] = name[i];
}

// Returns a byte of 8 followed by the text's bytes, so "EXT.VOB" becomes 8 bytes.
std::vector<uint8_t> UdfImageBuilder::name8(const std::string& text)
{
    // Made at its size and filled: inserting into a one-byte vector makes
    // GCC 12 warn (-Warray-bounds) about the copy it inlines.
    std::vector<uint8_t> name(1 + text.size());
    name[0] = 8;
    std::copy(text.begin(), text.end(), name.begin() + 1);
    return name;
}

// Returns a byte of 16 followed by each character as two bytes with the zero byte first, so
// "VIDEO_TS" becomes 17 bytes.
std::vector<uint8_t> UdfImageBuilder::name16(const std::string& text)
{
    std::vector<uint8_t> name{16};
    for (char c : text) {
        name.push_back(0);
        name.push_back(uint8_t(c));
    }
    return name;
}

// The bytes are copied from the start of a partition-relative block and may run on into the blocks
// after it.
void UdfImageBuilder::put(uint32_t relative, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), block(partition_start + relative));
}

std::string UdfImageBuilder::write(const std::string& file_name) const
{
    // An existing file is truncated, and the temporary path is returned for the caller to open.
    std::string path = test_temp_path(file_name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path;
}

StandardDisc::StandardDisc()
{
    UdfImageBuilder& b = builder;
    // This is set first because every relative block number below is counted from it.
    b.partition_start = 260;
    b.anchor(256, 32, 3 * 2048, 48, 3 * 2048);
    // The anchor at the image's last block, 399, duplicates the one at 256, so either one leads to
    // the main sequence at 32 or the reserve at 48.
    b.anchor(399, 32, 3 * 2048, 48, 3 * 2048);
    b.sequence(32, 260, "SYNTHETIC");
    b.sequence(48, 260, "SYNTHETIC");
    b.file_set(0, 1);
    // Root: FE at 1, directory at 2.
    std::vector<uint8_t> root;
    // A nameless first entry points back at the root's own file entry at block 1.
    UdfImageBuilder::identifier(root, 0x0A, 1, {});
    UdfImageBuilder::identifier(root, 0x02, 3, UdfImageBuilder::name16("VIDEO_TS"));
    b.file_entry(1, 4, 0, root.size(), uint32_t(root.size()), 2);
    b.put(2, root);
    // VIDEO_TS: FE at 3, directory at 4; file entries from 5, data from 20.
    files = {{"VTS_01_1.VOB", 20, 3}, {"LONG.VOB", 23, 2}, {"EXT.VOB", 25, 1}, {"EMPTY.VOB", 26, 0}};
    std::vector<uint8_t> dir;
    UdfImageBuilder::identifier(dir, 0x0A, 1, {});
    // A deleted entry of the same name comes first and points elsewhere.
    UdfImageBuilder::identifier(dir, 0x04, 9, UdfImageBuilder::name8("VTS_01_1.VOB"));
    b.file_entry(9, 5, 0, 2048, 2048, 30);
    for (size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        UdfImageBuilder::identifier(dir, 0x00, uint32_t(5 + i), UdfImageBuilder::name8(file.name),
                                    i == 1 ? 32 : 0);
        const int ad_type = file.name == "LONG.VOB" ? 1 : file.name == "EXT.VOB" ? 2 : 0;
        b.file_entry(uint32_t(5 + i), 5, ad_type, uint64_t(file.blocks) * 2048, file.blocks * 2048,
                     file.first, i == 2 ? 40 : 0);
        for (uint32_t k = 0; k < file.blocks; ++k)
            std::fill_n(b.block(b.partition_start + file.first + k), 2048, uint8_t(i * 16 + k + 1));
    }
    // The VIDEO_TS entry is written only once every identifier has been appended, because its
    // length is dir.size().
    b.file_entry(3, 4, 0, dir.size(), uint32_t(dir.size()), 4);
    b.put(4, dir);
}
