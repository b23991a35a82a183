// Synthetic program streams: a start code split over two input chunks, a
// packet whose header claims more than the packet holds, subpicture and
// navigation ids, and scan-mode texts.
#include <gtest/gtest.h>

#include "engine/ifo/title_list.h"
#include "tests/engine/demux/demux_test_util.h"
#include "tests/support/ps_builder.h"

namespace {

std::vector<uint8_t> counting(size_t n, uint8_t start)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(start + i);
    return v;
}

TEST(DemuxSynthetic, StartCodeSplitOverTwoChunksIsFound)
{
    // For each split point of the 4-byte video start code at the chunk end.
    for (int split = 1; split <= 3; ++split) {
        SCOPED_TRACE(split);
        PsBuilder ps;
        ps.pack();
        const size_t used = ps.data().size();
        // A padding packet that ends `split` bytes before the chunk end.
        const size_t fill = size_t(kPsChunkSize) - used - 6 - size_t(split);
        ps.raw_packet(0xBE, uint16_t(fill), std::vector<uint8_t>(fill, 0xFF));
        const auto payload = counting(3000, 7);
        ps.packet(0xE0, payload, 90000);
        open_program_stream(ps.data());
        ps_init_bits();
        EXPECT_EQ(read_all_bytes(), payload);
    }
}

TEST(DemuxSynthetic, CorruptHeaderLengthIsPassedOver)
{
    PsBuilder ps;
    ps.pack();
    // Header data length 200 in a packet of 10 bytes.
    ps.raw_packet(0xE0, 10, {0x81, 0x80, 200, 1, 2, 3, 4, 5, 6, 7});
    const auto payload = counting(500, 1);
    ps.packet(0xE0, payload);
    // A packet length running past the end of the data.
    ps.raw_packet(0xE0, 60000, {0x81, 0x00, 0x00, 9, 9});
    open_program_stream(ps.data());
    ps_init_bits();
    const auto got = read_all_bytes();
    ASSERT_GE(got.size(), payload.size());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin()));
    EXPECT_EQ(got.size(), payload.size() + 2);   // the truncated packet's two bytes
}

std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PesEdgeCase {
    const char* what;
    std::vector<uint8_t> body;   // everything after the packet length field
    int32_t length_cut;          // the length field is the body's size minus this
    bool valid;
    std::vector<uint8_t> payload;
};

// A video packet whose header ends exactly at the packet end is whole (its
// time stamp counts); one whose header reaches one byte past it is corrupt
// and passed over without reading that byte, which belongs to the next
// packet's start code. Both neighbours' payloads come through untouched.
TEST(DemuxSynthetic, PesHeaderEndingAtOrPastThePacketEnd)
{
    constexpr int64_t kBefore = 90000;   // 1000 ms, the packet in front
    constexpr int64_t kEdge = 450000;    // 5000 ms
    const auto pts = PsBuilder::time_stamp(2, kEdge);
    const auto pts_dts = joined(PsBuilder::time_stamp(3, kEdge), PsBuilder::time_stamp(1, kEdge));
    const std::vector<uint8_t> mpeg2_pts = joined({0x81, 0x80, 5}, pts);
    const PesEdgeCase cases[] = {
        {"MPEG-2, PTS ends at the packet end", mpeg2_pts, 0, true, {}},
        {"MPEG-2, PTS one byte past the end", mpeg2_pts, 1, false, {}},
        {"MPEG-2, one payload byte after the PTS", joined(mpeg2_pts, {0xAB}), 0, true, {0xAB}},
        {"MPEG-2, stuffing ends at the packet end", {0x81, 0x00, 4, 0xFF, 0xFF, 0xFF, 0xFF}, 0, true, {}},
        {"MPEG-2, stuffing one byte past the end", {0x81, 0x00, 4, 0xFF, 0xFF, 0xFF, 0xFF}, 1, false, {}},
        {"MPEG-2, header length 0 in a 3-byte packet", {0x81, 0x00, 0}, 0, true, {}},
        {"MPEG-2, flags cut off", {0x81, 0x00, 0}, 1, false, {}},
        {"MPEG-1, PTS ends at the packet end", pts, 0, true, {}},
        {"MPEG-1, PTS one byte past the end", pts, 1, false, {}},
        {"MPEG-1, PTS and DTS end at the packet end", pts_dts, 0, true, {}},
        {"MPEG-1, PTS and DTS one byte past the end", pts_dts, 1, false, {}},
        {"MPEG-1, buffer size ends at the packet end", {0x40, 0x00, 0x0F}, 0, true, {}},
        {"MPEG-1, buffer size one byte past the end", {0x40, 0x00, 0x0F}, 1, false, {}},
    };
    const auto before = counting(300, 1);
    const auto after = counting(200, 100);
    for (const PesEdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t length = c.body.size() - size_t(c.length_cut);
        // What lies beyond the length field is not part of the packet.
        const std::vector<uint8_t> inside(c.body.begin(), c.body.begin() + ptrdiff_t(length));
        PsBuilder ps;
        ps.pack();
        ps.packet(0xE0, before, kBefore);
        ps.raw_packet(0xE0, uint16_t(length), inside);
        ps.packet(0xE0, after);
        open_program_stream(ps.data());
        ps_init_bits();
        EXPECT_EQ(read_all_bytes(), joined(joined(before, c.payload), after));
        // Only an MPEG-2 header's PTS becomes the video time stamp.
        const bool edge_pts = c.valid && c.body[0] == 0x81 && c.body[1] == 0x80;
        EXPECT_EQ(ps_video_pts_ms(), (edge_pts ? kEdge : kBefore) / 90);
    }
}

TEST(DemuxSynthetic, NavigationVobIdAndScanTexts)
{
    _TITLE_INFO title{};
    ps_set_scan_title(&title);
    g_decode_mode = kDecodeScan;
    PsBuilder ps;
    ps.pack().nav(7, 1).end_pack();
    ps.pack().packet(0xBD, std::vector<uint8_t>(40, 0), 1000, 0x81).end_pack();
    ps.pack().packet(0xBD, std::vector<uint8_t>(40, 0), 1000, 0xA3).end_pack();
    ps.pack().packet(0xBD, std::vector<uint8_t>(40, 0), 1000, 0x25).end_pack();
    ps.pack().packet(0xE0, counting(100, 0), 1000).end_pack();
    open_program_stream(ps.data());
    ps_init_bits();
    read_all_bytes();
    EXPECT_EQ(ps_vob_id(), 7);
    ASSERT_NE(title.audio_text[1], nullptr);
    EXPECT_STREQ(title.audio_text[1], "[01] AC3 audio");
    EXPECT_EQ(title.audio_format[1], kPsTypeAc3);
    ASSERT_NE(title.audio_text[3], nullptr);
    EXPECT_STREQ(title.audio_text[3], "[03] LPCM audio");
    EXPECT_EQ(title.audio_format[3], kPsTypeLpcm);
    ASSERT_NE(title.subpic_text[5], nullptr);
    EXPECT_STREQ(title.subpic_text[5], "[05] subtitle");
    EXPECT_EQ(title.audio_text[0], nullptr);
    for (auto* text : title.audio_text)
        std::free(text);
    for (auto* text : title.subpic_text)
        std::free(text);
    ps_set_scan_title(nullptr);
    g_decode_mode = kDecodeAudioVideo;
}

// Every DSI of a VOB repeats its video start and end times: packs in a row
// that agree count up, another VOB or other times start the count again,
// an empty block says nothing, and the first DSI's word stays the first.
TEST(DemuxSynthetic, NavigationPacksVouchForTheirVobsTimes)
{
    struct Step {
        uint16_t vob_id;
        uint32_t start, end;
        VobTimes last;           // after this navigation pack
    };
    const Step steps[] = {
        {3, 48600, 900000, {3, 540, 10000, 1}},
        {3, 48600, 900000, {3, 540, 10000, 2}},
        {3, 48600, 900000, {3, 540, 10000, 3}},
        {3, 48600, 999990, {3, 540, 11111, 1}},    // a pack that says otherwise
        {4, 48600, 999990, {4, 540, 11111, 1}},    // the next VOB
        {4, 0, 0, {4, -1, -1, 0}},                 // an empty block
        {4, 48600, 999990, {4, 540, 11111, 1}},
        {5, 0x7FFFFFFF, 0xFFFFFFFF, {5, 0x7FFFFFFF / 90, 0xFFFFFFFFLL / 90, 1}},
    };
    ps_reset_streams();
    EXPECT_EQ(ps_first_vob_times().packs, 0);
    EXPECT_EQ(ps_last_vob_times().end_ms, -1);
    std::vector<uint8_t> stream;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(&step - steps));
        PsBuilder ps;
        ps.pack().nav(step.vob_id, 1, step.start, step.end).end_pack();
        ps.pack().packet(0xE0, counting(100, 0), 1000).end_pack();
        stream.insert(stream.end(), ps.data().begin(), ps.data().end());
        open_program_stream(stream);
        ps_init_bits();
        read_all_bytes();
        const VobTimes last = ps_last_vob_times();
        EXPECT_EQ(last.vob_id, step.last.vob_id);
        EXPECT_EQ(last.start_ms, step.last.start_ms);
        EXPECT_EQ(last.end_ms, step.last.end_ms);
        EXPECT_EQ(last.packs, step.last.packs);
        const VobTimes first = ps_first_vob_times();
        EXPECT_EQ(first.vob_id, 3);
        EXPECT_EQ(first.start_ms, 540);
        EXPECT_EQ(first.end_ms, 10000);
        EXPECT_EQ(first.packs, 1);
    }
}

}  // namespace
