// The UDF look-up on a disc image made by genisoimage, checked against the
// files it was made from and against isoinfo's listing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
// GCC 12's optimiser warns of a moved std::function "maybe uninitialized"
// inside <regex>'s own automaton code: a known false positive of the
// standard library, silenced for that header only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "engine/udf/udf.h"
#include "tests/support/fixtures.h"

namespace {

// Reads every byte of the file in binary mode, so the bytes compared later are exactly the ones on
// disk.
std::vector<uint8_t> read_whole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// isoinfo's listing of /VIDEO_TS: name -> first block.
std::map<std::string, uint32_t> isoinfo_blocks(const std::string& image)
{
    std::map<std::string, uint32_t> blocks;
    // The image path is single-quoted for the shell and isoinfo's error output is thrown away, so
    // only the listing reaches the pipe.
    std::string command = "isoinfo -l -i '" + image + "' 2>/dev/null";
    // The deleter closes the pipe on every return; if popen fails, the pointer is null, the loop
    // never runs and the map comes back empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[512];
    // The first group is the block number in brackets and the second is the name before its ";1"
    // suffix, so a line holding "[   315 00]  VTS_01_1.VOB;1" gives blocks["VTS_01_1.VOB"] = 315.
    const std::regex entry(R"(\[\s*(\d+)\s+00\]\s+(\S+);1)");
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::cmatch m;
        if (std::regex_search(line, m, entry))
            blocks[m[2].str()] = uint32_t(std::stoul(m[1].str()));
    }
    return blocks;
}

// The cast to unsigned char keeps std::tolower away from negative char values, which it does not
// accept.
std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class DiscImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(aspi_load());
        image_path = fixture_path("dvd1.iso").string();
    }
    void TearDown() override
    {
        // Mounts are forgotten before the ASPI layer is unloaded, so no mount outlives the drives
        // it was read from.
        udf_forget_mounts();
        aspi_unload();
    }
    // Ownership of the transport moves into the drive, but a raw pointer is kept so that a test
    // can still set failing_blocks on it after opening.
    int32_t serve(const std::string& path)
    {
        auto image = std::make_unique<ImageTransport>(path);
        transport = image.get();
        return aspi_open_drive(std::move(image), path);
    }

    std::string image_path;
    ImageTransport* transport = nullptr;
};

// The names are looked up in lowercase under "/Video_TS", not in isoinfo's case, and each must
// still be found at isoinfo's block with the source file's exact bytes.
TEST_F(DiscImageTest, EveryVideoTsFileMatchesItsSourceAndIsoinfo)
{
    const auto listed = isoinfo_blocks(image_path);
    ASSERT_EQ(listed.size(), 5u);
    ASSERT_EQ(listed.at("VTS_01_1.VOB"), 315u);
    const int32_t drive = serve(image_path);
    for (const auto& [name, block] : listed) {
        _UDF_ENTRY* entry = udf_find_file(drive, 0, true, ("/Video_TS/" + lower(name)).c_str());
        ASSERT_NE(entry, nullptr) << name;
        uint32_t first = 0;
        uint32_t last = 0;
        ASSERT_TRUE(udf_file_extent(drive, entry, &first, &last)) << name;
        udf_free(entry);
        EXPECT_EQ(first, block) << name;
        const auto expected = read_whole(fixture_dir() / "dvd1/VIDEO_TS" / name);
        // The extent is inclusive, so it spans last - first + 1 blocks of 2048 bytes, and that
        // count must match the source file's size to the byte.
        ASSERT_EQ(uint64_t(last - first + 1) * 2048, expected.size()) << name;
        std::vector<uint8_t> data(expected.size());
        ASSERT_EQ(aspi_read_sectors(drive, first, last - first + 1, 2048, data.data(), false), 1);
        EXPECT_TRUE(data == expected) << name;
    }
}

TEST_F(DiscImageTest, UnreadableBlock256UsesTheAnchorAtTheEnd)
{
    const int32_t drive = serve(image_path);
    // With block 256 unreadable, the lookup must still find the file, which it can only do by
    // reading an anchor somewhere else on the image.
    transport->failing_blocks = {256};
    _UDF_ENTRY* entry = udf_find_file(drive, 0, true, "VIDEO_TS/VTS_01_0.IFO");
    ASSERT_NE(entry, nullptr);
    udf_free(entry);
}

TEST_F(DiscImageTest, DamagedPartitionDescriptorIsReadFromTheReserveSequence)
{
    auto bytes = read_whole(image_path);
    // This checks that the byte really holds tag 5 before it is overwritten, so the corruption
    // lands on the descriptor it is meant to hit.
    ASSERT_EQ(bytes[34 * 2048], 5);   // genisoimage's main partition descriptor
    bytes[34 * 2048] = 0x55;
    // The damage goes into a temporary copy, which leaves the fixture image untouched for the
    // other tests.
    std::string patched = test_temp_path("dvd1-patched.iso");
    std::ofstream(patched, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const int32_t drive = serve(patched);
    _UDF_ENTRY* entry = udf_find_file(drive, 0, true, "VIDEO_TS/VTS_01_1.VOB");
    ASSERT_NE(entry, nullptr);
    uint32_t first = 0;
    uint32_t last = 0;
    EXPECT_TRUE(udf_file_extent(drive, entry, &first, &last));
    EXPECT_EQ(first, 315u);
    udf_free(entry);
}

}  // namespace
