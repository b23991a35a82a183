// The pack stripper walked directly over dvdauthor VOBs, MPEG-1 program
// streams and synthetic packs: which packs it keeps for which cell lists,
// its packet counts against the start codes in the file, and its handling
// of stuffing, sub-stream ids and corrupt packet lengths.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "tests/engine/io/reading_session/session_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/ps_builder.h"
#include "tests/support/scripted_callouts.h"

namespace {

class RecordingSink final : public FioOutputSink {
public:
    int32_t write_output(const uint8_t* bytes, int32_t length) override
    {
        out.insert(out.end(), bytes, bytes + length);
        return length;
    }
    void count_kept_sector() override { ++kept; }
    std::vector<uint8_t> out;
    int kept = 0;
};

// Runs the stripper over `path` to its end; returns the last result.
int32_t strip_file(const std::string& path, RecordingSink& sink, std::vector<_CELL_INFO> cells,
                   int32_t check)
{
    fio_set_output_sink(&sink);
    strip_reset_state();
    g_strip.input = path.c_str();
    int32_t result = strip_init(&g_strip, g_strip_streams, g_strip_subs);
    while (result == kStripOk)
        result = strip_process_pack(&g_strip, g_strip_streams, g_strip_subs, int32_t(cells.size()),
                                    cells.empty() ? nullptr : cells.data(), check);
    strip_close(&g_strip);
    fio_set_output_sink(nullptr);
    return result;
}

std::string write_temp(const std::string& name, const std::vector<uint8_t>& data)
{
    const std::string path = test_temp_path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                std::streamsize(data.size()));
    return path;
}

// Occurrences of the packet start code 00 00 01 `id` in the file. With
// `mpeg2_header`, only those followed by a length that fits a pack and an
// MPEG-2 PES header (10xxxxxx): an AC-3 payload may hold a look-alike.
size_t count_code(const std::vector<uint8_t>& data, uint8_t id, bool mpeg2_header = false)
{
    size_t n = 0;
    for (size_t i = 0; i + 6 < data.size(); ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != id)
            continue;
        if (mpeg2_header && ((data[i + 6] & 0xC0) != 0x80 || (data[i + 4] << 8 | data[i + 5]) > 2042))
            continue;
        ++n;
    }
    return n;
}

_CELL_INFO cell(uint16_t vob_id, uint8_t cell_id)
{
    return _CELL_INFO{0, 0, vob_id, cell_id, 0x11, 0, 0.0};
}

class StripperDvd : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string();
        vob = read_bytes(path);
        lsdvd = read_lsdvd_cells(fixture_path("ps-oracles/dvd1.lsdvd"));
        ASSERT_EQ(lsdvd.size(), 2u);
        ASSERT_EQ(lsdvd[0].size(), 2u);
    }
    std::string path;
    std::vector<uint8_t> vob;
    std::vector<std::vector<LsdvdCell>> lsdvd;
};

// dvdauthor gives title 1 VOB id 1 (cells 1, 2) and title 2 VOB id 2 (cell 1).
struct CellCase {
    const char* name;
    std::vector<_CELL_INFO> cells;
    std::vector<std::pair<int, int>> kept;   // (title, cell) of lsdvd, in file order
};

TEST_F(StripperDvd, KeepsThePacksOfTheListedCells)
{
    const std::vector<CellCase> cases = {
        {"title 2", {cell(2, 1)}, {{1, 0}}},
        {"second cell of title 1", {cell(1, 2)}, {{0, 1}}},
        {"cell id 255 takes every cell of its VOB", {cell(1, 255)}, {{0, 0}, {0, 1}}},
        {"VOB id 0xFFFF takes that cell id of every VOB", {cell(0xFFFF, 1)}, {{0, 0}, {1, 0}}},
        {"a masked cell matches nothing", {cell(0, 0)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_EQ(strip_file(path, sink, c.cells, 1), kStripEnd);
        std::vector<LsdvdCell> cells;
        for (auto [t, i] : c.kept)
            cells.push_back(lsdvd[size_t(t)][size_t(i)]);
        const auto expected = cells_bytes(vob, cells);
        EXPECT_EQ(sink.out.size(), expected.size());
        EXPECT_TRUE(sink.out == expected);
        EXPECT_EQ(size_t(sink.kept) * 2048, expected.size());
    }
}

TEST_F(StripperDvd, WithoutCheckEveryPackIsKeptAndPacketsAreCounted)
{
    RecordingSink sink;
    EXPECT_EQ(strip_file(path, sink, {cell(2, 1)}, 0), kStripEnd);
    EXPECT_TRUE(sink.out == vob);
    EXPECT_EQ(g_strip_streams[0xE0].packets, count_code(vob, 0xE0, true));
    EXPECT_EQ(g_strip_streams[0xBD].packets, count_code(vob, 0xBD, true));
    EXPECT_EQ(g_strip_streams[0xC0].packets, 0u);
    EXPECT_EQ(g_strip_subs[0x80].packets + g_strip_subs[0x81].packets, count_code(vob, 0xBD, true));
    EXPECT_EQ(g_strip.packs, vob.size() / 2048);
    EXPECT_GT(g_strip_subs[0x80].first_pts, 0.0);
}

TEST(Stripper, Mpeg1PackHeadersAndPacketHeaders)
{
    // 2048-byte MPEG-1 packs (pack header 0x21..., packet headers with STD
    // buffer size and PTS forms).
    const std::string path = fixture_path("mpeg1-2mp2.mpg").string();
    const auto data = read_bytes(path);
    RecordingSink sink;
    EXPECT_EQ(strip_file(path, sink, {}, 0), kStripEnd);
    EXPECT_TRUE(sink.out == data);
    EXPECT_EQ(g_strip_streams[0xE0].packets, count_code(data, 0xE0));
    EXPECT_EQ(g_strip_streams[0xC0].packets, count_code(data, 0xC0));
    EXPECT_EQ(g_strip_streams[0xC1].packets, count_code(data, 0xC1));
    EXPECT_GT(g_strip_streams[0xC1].first_pts, 0.0);
}

TEST(Stripper, StuffingSubStreamOffsetAndCorruptLengths)
{
    PsBuilder ps;
    // Stuffing 3 before the next start code; a private-stream-1 packet
    // with header data length 5 has its sub-stream id 11 bytes after the
    // start code.
    ps.pack(3).packet(0xBD, std::vector<uint8_t>(100, 0x11), 90000, 0x81, 5).end_pack();
    // L + 3 beyond the packet length: passed over by its length, counted nowhere.
    ps.pack(0).raw_packet(0xC0, 4, {0x81, 0x80, 0xF0, 0x00}).end_pack();
    const auto& data = ps.data();
    ASSERT_EQ(data[14 + 3 + 4 + 10], 0x81);
    const std::string path = write_temp("stripper-synthetic.mpg", data);
    RecordingSink sink;
    EXPECT_EQ(strip_file(path, sink, {}, 0), kStripEnd);
    EXPECT_EQ(g_strip.packs, 2u);
    EXPECT_EQ(g_strip_subs[0x81].packets, 1u);
    EXPECT_EQ(g_strip_subs[0x81].bytes, 100u + 1u);
    EXPECT_DOUBLE_EQ(g_strip_subs[0x81].first_pts, 1000.0);
    EXPECT_EQ(g_strip_streams[0xC0].packets, 0u);
    EXPECT_EQ(g_strip_streams[0xC0].bytes, 0u);
    EXPECT_TRUE(sink.out == data);
}

TEST(Stripper, NavigationPackNamingAnotherCellDropsItsPacks)
{
    PsBuilder ps;
    ps.pack().nav(1, 1).end_pack();
    ps.pack().packet(0xE0, std::vector<uint8_t>(500, 0x22)).end_pack();
    ps.pack().nav(1, 2).end_pack();
    ps.pack().packet(0xE0, std::vector<uint8_t>(500, 0x33)).end_pack();
    ps.pack().packet(0xE0, std::vector<uint8_t>(500, 0x44)).end_pack();
    ps.pack().nav(1, 3).end_pack();
    ps.pack().packet(0xE0, std::vector<uint8_t>(500, 0x55)).end_pack();
    const auto& data = ps.data();
    const std::string path = write_temp("stripper-cells.mpg", data);
    RecordingSink sink;
    EXPECT_EQ(strip_file(path, sink, {cell(1, 1), cell(1, 3)}, 1), kStripEnd);
    std::vector<uint8_t> expected(data.begin(), data.begin() + 2 * 2048);
    expected.insert(expected.end(), data.begin() + 5 * 2048, data.end());
    EXPECT_TRUE(sink.out == expected);
    EXPECT_EQ(g_strip.vob_id, 1);
    EXPECT_EQ(g_strip.cell_id, 3);
}

TEST(Stripper, SectorsWithoutAPackArePassedOverAndUnreadableInputFails)
{
    ScriptedCallouts callouts;
    PsBuilder ps;
    ps.pack().packet(0xE0, std::vector<uint8_t>(100, 0x11)).end_pack();
    ps.bytes(std::vector<uint8_t>(2048, 0));                 // a zeroed sector
    std::vector<uint8_t> garbage(2048);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7 + 3);
    ps.bytes(garbage);                                       // and one of garbage
    ps.pack().packet(0xE0, std::vector<uint8_t>(100, 0x22)).end_pack();
    // A pack damaged after its first packet: the packet is kept, the rest
    // of the pack passed over.
    ps.pack().packet(0xE0, std::vector<uint8_t>(100, 0x33)).bytes({0x12, 0x34, 0x56, 0x78}).end_pack();
    ps.pack().packet(0xE0, std::vector<uint8_t>(100, 0x44)).end_pack();
    const auto& data = ps.data();
    ASSERT_EQ(data.size(), 6u * 2048);
    const std::string path = write_temp("stripper-lost.mpg", data);
    RecordingSink sink;
    EXPECT_EQ(strip_file(path, sink, {}, 0), kStripEnd);
    std::vector<uint8_t> expected(data.begin(), data.begin() + 2048);
    expected.insert(expected.end(), data.begin() + 3 * 2048, data.end());
    EXPECT_TRUE(sink.out == expected);
    EXPECT_EQ(sink.kept, 4);
    EXPECT_EQ(g_strip.skipped_sectors, 3u);
    EXPECT_EQ(g_strip_streams[0xE0].packets, 4u);
    EXPECT_TRUE(callouts.boxes.empty());
    EXPECT_EQ(strip_file("/nonexistent/x.vob", sink, {}, 0), kStripUnreadable);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_NE(callouts.boxes[0].text.find("\"/nonexistent/x.vob\""), std::string::npos);
}

}  // namespace
