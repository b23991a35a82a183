// Checks that the media made by tests/fixtures/make-fixtures.sh is what the
// other tests take it for, using libavformat/libavcodec and lsdvd as oracles.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures_check/lsdvd_report.h"
#include "tests/fixtures_check/media_probe.h"
#include "tests/support/fixtures.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, which
// the callers catch with their emptiness or size assertions.
std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a pointer into `streams`, so it is valid only while that vector lives; nullptr when no
// stream has this id, and the first match when several do.
const ProbedStream* find_stream(const std::vector<ProbedStream>& streams, int id)
{
    auto it = std::find_if(streams.begin(), streams.end(), [id](const ProbedStream& s) { return s.id == id; });
    return it == streams.end() ? nullptr : &*it;
}

struct ExpectedStream {
    int id;
    AVCodecID codec;
    int channels;  // 0: not checked
    int bits;      // 0: not checked
};

struct ProgramStreamCase {
    const char* file;
    size_t pack_size;  // the muxer's fixed packet size
    bool mpeg2;        // pack header of ISO 13818-1 ('01' marker) or ISO 11172-1 ('0010')
    // DVD and VCD muxing put a pack header in front of every packet; plain
    // MPEG-1 muxing writes one only every few packets.
    bool header_every_pack;
    std::vector<ExpectedStream> streams;
};

void PrintTo(const ProgramStreamCase& c, std::ostream* os) { *os << c.file; }

class ProgramStreamFixture : public testing::TestWithParam<ProgramStreamCase> {};

// Walks the file in fixed `pack_size` steps. Each step must open with 00 00 01 and a stream id of
// at least 0xBA, i.e. a pack header or a packet. Only 0xBA steps are counted and version-checked.
TEST_P(ProgramStreamFixture, PacksAndStreams)
{
    const ProgramStreamCase& c = GetParam();
    const auto path = fixture_path(c.file);
    const auto bytes = read_file(path);
    ASSERT_FALSE(bytes.empty());
    // The loop below stops before a trailing partial pack, so this check is what reports one.
    EXPECT_EQ(bytes.size() % c.pack_size, 0u) << "not a whole number of packs";
    size_t pack_headers = 0;
    for (size_t at = 0; at + c.pack_size <= bytes.size(); at += c.pack_size) {
        ASSERT_TRUE(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] >= 0xBA)
            << "no start code at " << at;
        if (bytes[at + 3] != 0xBA)
            continue;
        ++pack_headers;
        // MPEG-2 pack headers carry '01' in the top two bits of byte 4, MPEG-1 '0010' in the top
        // four. For example, 0x44 >> 6 gives 1 and 0x21 >> 4 gives 2.
        const int marker = c.mpeg2 ? bytes[at + 4] >> 6 : bytes[at + 4] >> 4;
        ASSERT_EQ(marker, c.mpeg2 ? 1 : 2) << "pack header version at " << at;
    }
    const size_t packets = bytes.size() / c.pack_size;
    // Plain MPEG-1 muxing must show more than one pack header but fewer than packets. This tells
    // it apart both from a single leading header and from a header on every pack.
    if (c.header_every_pack)
        EXPECT_EQ(pack_headers, packets);
    else
        EXPECT_TRUE(pack_headers > 1 && pack_headers < packets) << pack_headers << " of " << packets;

    // Only the listed streams are checked. Extra streams the probe reports pass unnoticed. Each
    // listed stream must have been seen in at least one packet.
    const auto streams = probe_media(path);
    for (const ExpectedStream& want : c.streams) {
        const ProbedStream* got = find_stream(streams, want.id);
        ASSERT_NE(got, nullptr) << "no stream 0x" << std::hex << want.id;
        EXPECT_EQ(got->codec, want.codec) << std::hex << want.id;
        if (want.channels) {
            EXPECT_EQ(got->channels, want.channels) << std::hex << want.id;
        }
        if (want.bits) {
            EXPECT_EQ(got->bits, want.bits) << std::hex << want.id;
        }
        EXPECT_GT(got->packets, 0) << std::hex << want.id;
    }
}

// DVD-style cases use 2048-byte packs. The VCD case uses 2324-byte MPEG-1 packs, still with a
// header on every pack.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProgramStreamFixture,
    testing::Values(
        ProgramStreamCase{"dvd1/VIDEO_TS/VTS_01_1.VOB", 2048, true, true,
                          {{0x1E0, AV_CODEC_ID_MPEG2VIDEO, 0, 0},
                           {0x80, AV_CODEC_ID_AC3, 2, 0},
                           {0x81, AV_CODEC_ID_AC3, 1, 0}}},
        ProgramStreamCase{"subs.mpg", 2048, true, true,
                          {{0x1E0, AV_CODEC_ID_MPEG2VIDEO, 0, 0},
                           {0x80, AV_CODEC_ID_AC3, 1, 0},
                           {0x20, AV_CODEC_ID_DVD_SUBTITLE, 0, 0},
                           {0x21, AV_CODEC_ID_DVD_SUBTITLE, 0, 0}}},
        ProgramStreamCase{"lpcm16.mpg", 2048, true, true, {{0xA0, AV_CODEC_ID_PCM_DVD, 2, 16}}},
        ProgramStreamCase{"lpcm24.mpg", 2048, true, true, {{0xA0, AV_CODEC_ID_PCM_DVD, 2, 24}}},
        ProgramStreamCase{"vcd.mpg", 2324, false, true,
                          {{0x1E0, AV_CODEC_ID_MPEG1VIDEO, 0, 0}, {0x1C0, AV_CODEC_ID_MP2, 2, 0}}},
        ProgramStreamCase{"mpeg1-2mp2.mpg", 2048, false, false,
                          {{0x1E0, AV_CODEC_ID_MPEG1VIDEO, 0, 0},
                           {0x1C0, AV_CODEC_ID_MP2, 2, 0},
                           {0x1C1, AV_CODEC_ID_MP2, 1, 0}}}));

// The same title set, read from the folder and from the UDF image.
class TwoTitleDisc : public testing::TestWithParam<const char*> {};

TEST_P(TwoTitleDisc, TitlesChaptersCellsAndAudio)
{
    // Indexing the parsed report by key and position reads one field. `-x` asks lsdvd for the full
    // report that includes chapters, cells and audio.
    const LsdvdValue dvd = run_lsdvd(fixture_path(GetParam()), "-x");
    const LsdvdValue& tracks = dvd["track"];
    ASSERT_EQ(tracks.size(), 2u);

    const LsdvdValue& first = tracks[0];
    EXPECT_EQ(first["vts"].as_int(), 1);
    EXPECT_EQ(first["ttn"].as_int(), 1);
    // Lengths are compared exactly, so the fixture durations must come out as whole seconds in the
    // report.
    EXPECT_DOUBLE_EQ(first["length"].number, 4.0);
    EXPECT_EQ(first["format"].text, "PAL");
    EXPECT_EQ(first["aspect"].text, "4/3");
    ASSERT_EQ(first["chapter"].size(), 2u);
    EXPECT_EQ(first["chapter"][1]["startcell"].as_int(), 2);
    ASSERT_EQ(first["cell"].size(), 2u);
    EXPECT_EQ(first["cell"][0]["first_sector"].as_int(), 0);
    // The two cells of the first title must be adjacent sector runs, starting at sector 0 of the
    // title set.
    EXPECT_EQ(first["cell"][1]["first_sector"].as_int(), first["cell"][0]["last_sector"].as_int() + 1);

    for (const LsdvdValue* track : {&tracks[0], &tracks[1]}) {
        const LsdvdValue& audio = (*track)["audio"];
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_EQ(audio[0]["streamid"].text, "0x80");
        EXPECT_EQ(audio[0]["langcode"].text, "en");
        EXPECT_EQ(audio[0]["format"].text, "ac3");
        EXPECT_EQ(audio[0]["channels"].as_int(), 2);
        EXPECT_EQ(audio[1]["streamid"].text, "0x81");
        EXPECT_EQ(audio[1]["langcode"].text, "de");
        EXPECT_EQ(audio[1]["channels"].as_int(), 1);
    }

    const LsdvdValue& second = tracks[1];
    EXPECT_EQ(second["ttn"].as_int(), 2);
    EXPECT_DOUBLE_EQ(second["length"].number, 2.0);
    ASSERT_EQ(second["cell"].size(), 1u);
    // The second title's only cell continues right after the first title's last cell, so the title
    // set is one unbroken run of sectors.
    EXPECT_EQ(second["cell"][0]["first_sector"].as_int(), first["cell"][1]["last_sector"].as_int() + 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TwoTitleDisc, testing::Values("dvd1", "dvd1.iso"));

// dvdauthor writes real VOB and cell ids into every nav pack's DSI (ffmpeg's
// own muxer writes zeros), which the title reader relies on.
TEST(TwoTitleDiscNavPacks, CarryVobAndCellIds)
{
    const auto vob = read_file(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"));
    std::vector<std::pair<int, int>> runs;
    // Only sector-sized steps are examined. A nav pack is recognised by a system header start code
    // at offset 14 and a private stream 2 packet at 0x400 whose sub-stream byte is 1.
    for (size_t at = 0; at + 2048 <= vob.size(); at += 2048) {
        const uint8_t* pack = &vob[at];
        // Nav pack: system header at 14, DSI packet (private stream 2,
        // sub-stream 1) at 0x400.
        const bool nav = pack[14] == 0 && pack[15] == 0 && pack[16] == 1 && pack[17] == 0xBB &&
                         pack[0x400] == 0 && pack[0x401] == 0 && pack[0x402] == 1 &&
                         pack[0x403] == 0xBF && pack[0x406] == 1;
        if (!nav)
            continue;
        const uint8_t* dsi = pack + 0x406;
        // Relative to the DSI sub-stream byte, bytes 25-26 hold the VOB id big-endian and byte 28
        // the cell id.
        const std::pair<int, int> ids{dsi[25] << 8 | dsi[26], dsi[28]};
        // Consecutive nav packs with the same ids collapse into one entry. The result is the order
        // in which (VOB, cell) pairs appear, e.g. (1,1) for several packs, then (1,2), then (2,1).
        if (runs.empty() || runs.back() != ids)
            runs.push_back(ids);
    }
    const std::vector<std::pair<int, int>> want{{1, 1}, {1, 2}, {2, 1}};
    EXPECT_EQ(runs, want);
}

TEST(SubtitleFixture, TwoStreamsWithTheirPictures)
{
    const auto streams = probe_media(fixture_path("subs.mpg"));
    const ProbedStream* fr = find_stream(streams, 0x20);
    const ProbedStream* es = find_stream(streams, 0x21);
    ASSERT_TRUE(fr && es);
    // The two subtitle streams differ in how many pictures they hold, so a swapped or merged
    // stream shows up here.
    EXPECT_EQ(fr->subtitles, 2);
    EXPECT_EQ(es->subtitles, 1);

    const LsdvdValue dvd = run_lsdvd(fixture_path("subs"), "-s");
    const LsdvdValue& subp = dvd["track"][0]["subp"];
    ASSERT_EQ(subp.size(), 2u);
    EXPECT_EQ(subp[0]["streamid"].text, "0x20");
    EXPECT_EQ(subp[0]["langcode"].text, "fr");
    EXPECT_EQ(subp[1]["streamid"].text, "0x21");
    EXPECT_EQ(subp[1]["langcode"].text, "es");

    // VTS video attributes: MPEG-2, PAL, 4:3.
    const auto ifo = read_file(fixture_path("subs/VIDEO_TS/VTS_01_0.IFO"));
    // Guards the read of byte 0x200, which holds the video attributes checked next.
    ASSERT_GT(ifo.size(), 0x200u);
    EXPECT_EQ(ifo[0x200], 0x53);
}

TEST(LpcmFixture, TitleSetsCarryBothQuantisations)
{
    const LsdvdValue dvd = run_lsdvd(fixture_path("lpcm"), "-x");
    const LsdvdValue& tracks = dvd["track"];
    ASSERT_EQ(tracks.size(), 2u);
    // Indexed by track: title set 1 is expected to hold 16-bit audio and title set 2 24-bit.
    const char* quantisation[] = {"16bit", "24bit"};
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(tracks[t]["vts"].as_int(), static_cast<int>(t + 1));
        const LsdvdValue& audio = tracks[t]["audio"][0];
        // Only the prefix is compared, so any suffix lsdvd appends to the format name is accepted.
        EXPECT_EQ(audio["format"].text.substr(0, 4), "lpcm");
        EXPECT_EQ(audio["quantization"].text, quantisation[t]);
        EXPECT_EQ(audio["channels"].as_int(), 2);
        EXPECT_EQ(audio["streamid"].text, "0xa0");
    }
}

TEST(UdfImageFixture, VolumeRecognitionAnchorAndContiguousVob)
{
    const auto image = read_file(fixture_path("dvd1.iso"));
    const auto vob = read_file(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_EQ(image.size() % 2048, 0u);
    // More than 257 sectors ensures both sector 256 (the anchor) and the scan of sectors 16 to 31
    // lie inside the image.
    ASSERT_GT(image.size(), 257u * 2048);

    // ECMA-167 volume recognition sequence from sector 16: an NSR02
    // descriptor says the volume carries UDF 1.02.
    bool nsr02 = false;
    // Descriptors of the recognition sequence carry their 5-character identifier at byte 1 of each
    // sector.
    for (size_t sector = 16; sector < 32; ++sector)
        nsr02 |= std::string(reinterpret_cast<const char*>(&image[sector * 2048 + 1]), 5) == "NSR02";
    EXPECT_TRUE(nsr02);
    // Anchor volume descriptor pointer (tag identifier 2) at sector 256.
    EXPECT_EQ(image[256 * 2048] | image[256 * 2048 + 1] << 8, 2);

    // The VOB is one run of sectors in the image.
    ASSERT_FALSE(vob.empty());
    size_t found = 0;
    // Only sector-aligned offsets are tried. `found` stays 0 when no offset holds the whole VOB.
    for (size_t at = 0; at + vob.size() <= image.size(); at += 2048) {
        if (std::equal(vob.begin(), vob.end(), image.begin() + at)) {
            found = at;
            break;
        }
    }
    EXPECT_NE(found, 0u) << "VOB not stored contiguously";
}

}  // namespace
