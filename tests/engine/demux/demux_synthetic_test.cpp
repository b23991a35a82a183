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

}  // namespace
