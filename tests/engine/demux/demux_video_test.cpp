// The video bytes the bit reader delivers from program streams equal
// ffmpeg's stream copy of the video, for MPEG-2 (DVD) and MPEG-1 (VideoCD
// packs of 2324 bytes, and 2048-byte packs) program streams.
#include <gtest/gtest.h>

#include "tests/engine/demux/demux_test_util.h"
#include "tests/support/fixtures.h"

namespace {

// One fixture program stream paired with the oracle file under ps-oracles that holds ffmpeg's
// stream copy of its video.
struct VideoCase {
    const char* stream;
    const char* oracle;
};

class DemuxVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(DemuxVideo, BitReaderBytesEqualFfmpegStreamCopy)
{
    const auto stream = read_file(fixture_path(GetParam().stream));
    const auto oracle = read_file(fixture_path(std::string("ps-oracles/") + GetParam().oracle));
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(oracle.empty());
    // Video-only mode makes the bit reader deliver just the video bytes, so the whole output can
    // be compared with the oracle.
    g_decode_mode = kDecodeVideoOnly;
    open_program_stream(stream);
    ps_init_bits();
    const auto video = read_all_bytes();
    EXPECT_EQ(g_fault, kFaultEndOfData);
    // Checking the sizes first stops a length mismatch before the whole-vector comparison, which
    // would only report true or false.
    ASSERT_EQ(video.size(), oracle.size());
    EXPECT_TRUE(video == oracle);
    g_decode_mode = kDecodeAudioVideo;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DemuxVideo,
    ::testing::Values(VideoCase{"dvd1/VIDEO_TS/VTS_01_1.VOB", "dvd1-vob.m2v"},
                      VideoCase{"dvd1-a.mpg", "dvd1-a.m2v"},
                      VideoCase{"subs.mpg", "subs.m2v"},
                      VideoCase{"lpcm16.mpg", "lpcm16.m2v"},
                      VideoCase{"vcd.mpg", "vcd.m1v"},
                      VideoCase{"mpeg1-2mp2.mpg", "mpeg1-2mp2.m1v"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the oracle name becomes '_', e.g. "dvd1-vob.m2v" gives "dvd1_vob_m2v".
        std::string name = info.param.oracle;
        for (auto& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

}  // namespace

#include "engine/ifo/ifo.h"
#include "engine/io/reading_session.h"

namespace {

TEST(DemuxVideoRoad, TitleThroughReadingSessionEqualsItsSourceVideo)
{
    // dvdauthor's title 1 holds dvd1-a.mpg's video unchanged.
    const std::string ifo = fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string();
    const std::string vob = fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string();
    const auto oracle = read_file(fixture_path("ps-oracles/dvd1-a.m2v"));
    ASSERT_NE(ifo_parse_titles(ifo.c_str()), nullptr);
    const char* names[] = {vob.c_str()};
    ASSERT_EQ(dvd_read_open(1, names, 1, 0, 1, 0, 1, 0, 1), 1);
    g_fault = kFaultNone;
    g_decode_mode = kDecodeVideoOnly;
    // With no chunk source set, the demultiplexer reads from the session that dvd_read_open
    // started rather than from a memory buffer.
    ps_set_chunk_source(nullptr);
    ps_set_program_stream(1);
    ps_reset_streams();
    ps_init_bits();
    const auto video = read_all_bytes();
    EXPECT_EQ(g_fault, kFaultEndOfData);
    // The navigation packs of the title's VOB give VOB id 1.
    EXPECT_EQ(ps_vob_id(), 1);
    ASSERT_EQ(video.size(), oracle.size());
    EXPECT_TRUE(video == oracle);
    // Closes the session, then frees the titles that ifo_parse_titles read.
    dvd_read_close();
    dvd_free_titles();
    g_decode_mode = kDecodeAudioVideo;
}

}  // namespace
