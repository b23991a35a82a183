// Builds small UDF disc images in memory (ECMA-167 descriptors with just the
// fields a reader looks at), for the look-up's edge cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UdfImageBuilder {
public:
    explicit UdfImageBuilder(uint32_t blocks);

    uint8_t* block(uint32_t number) { return image.data() + size_t(number) * 2048; }
    // Descriptor tag: identifier and location.
    void tag(uint32_t number, uint16_t id);
    void anchor(uint32_t at, uint32_t main_location, uint32_t main_length,
                uint32_t reserve_location, uint32_t reserve_length);
    void partition(uint32_t at, uint16_t number, uint32_t start);
    void logical_volume(uint32_t at, uint32_t block_size, uint32_t file_set_block,
                        uint16_t partition_reference, const std::string& name);
    void terminator(uint32_t at);
    // A volume descriptor sequence of partition, logical volume, terminator.
    void sequence(uint32_t at, uint32_t partition_start, const std::string& name);
    // Blocks below are relative to the partition start.
    void file_set(uint32_t relative, uint32_t root_block);
    // ad_type 0 short, 1 long, 2 extended.
    void file_entry(uint32_t relative, uint8_t file_type, int ad_type, uint64_t info_length,
                    uint32_t extent_length, uint32_t extent_block, uint32_t ea_length = 0);
    // Appends a file identifier to a directory being assembled.
    static void identifier(std::vector<uint8_t>& directory, uint8_t characteristics,
                           uint32_t icb_block, const std::vector<uint8_t>& name,
                           uint16_t implementation_length = 0);
    static std::vector<uint8_t> name8(const std::string& text);
    static std::vector<uint8_t> name16(const std::string& text);
    void put(uint32_t relative, const std::vector<uint8_t>& bytes);
    // Writes the image to a temporary file; its path.
    std::string write(const std::string& file_name) const;

    uint32_t partition_start = 0;
    std::vector<uint8_t> image;
};

// A standard test disc: partition at 260, root with VIDEO_TS (named in
// 16-bit characters), files with short, long and extended descriptors, an
// empty file and deleted entries.
struct StandardDisc {
    UdfImageBuilder builder{400};
    // Relative blocks and contents of the files in VIDEO_TS.
    struct File {
        std::string name;
        uint32_t first;   // relative
        uint32_t blocks;
    };
    std::vector<File> files;
    StandardDisc();
};
