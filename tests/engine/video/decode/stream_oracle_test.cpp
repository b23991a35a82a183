// Whole streams made by ffmpeg, decoded by our decoder with each IDCT
// choice and by libavcodec, compared frame by frame: the frame counts must
// be equal and the luminance PSNR above thresholds. libavcodec disagrees
// with itself (-idct simple against -idct int) at about 55-60 dB on these
// streams, so 40 dB per frame catches any decoding error while leaving
// room for the transforms' rounding drifting through a GOP.
#include <gtest/gtest.h>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture.h"
#include "tests/engine/video/decode/decode_support.h"
#include "tests/support/fixtures.h"

namespace {

struct StreamRow {
    const char* file;
    double min_frame_db;   // every frame
    double min_mean_db;
};

const StreamRow kStreams[] = {
    {"video-es/intra.m2v", 48.0, 50.0},
    {"video-es/interlaced.m2v", 40.0, 45.0},
    {"video-es/progressive.m2v", 40.0, 45.0},
    {"video-es/matrices.m2v", 40.0, 45.0},
    // Short GOPs at a high rate: 62-66 dB per frame; matrices read in the
    // alternate order after the first GOP give 34-37 dB.
    {"video-es/alternate-matrices.m2v", 55.0, 58.0},
    {"video-es/mpeg1.m1v", 40.0, 45.0},
    {"video-es/tall.m2v", 40.0, 45.0},
    {"video-mpeg2enc/dvd.m2v", 40.0, 45.0},
    {"video-mpeg2enc/dualprime.m2v", 40.0, 45.0},
    {"video-mpeg2enc/pulldown.m2v", 40.0, 45.0},
};

class StreamOracle : public testing::TestWithParam<StreamRow> {};

TEST_P(StreamOracle, EveryIdctChoiceMatchesLibavcodec)
{
    const StreamRow& row = GetParam();
    const auto stream = read_file(fixture_path(row.file));
    ASSERT_FALSE(stream.empty());
    const auto reference = lavc_decode(stream);
    ASSERT_FALSE(reference.empty());
    for (int32_t choice : {IDCT_MMX, IDCT_SSE, IDCT_FLOAT, IDCT_REFERENCE}) {
        const OurDecode ours = our_decode(stream, choice);
        ASSERT_EQ(ours.set_up, 1);
        EXPECT_EQ(ours.fault, 101) << "the data should simply end";
        ASSERT_EQ(ours.frames.size(), reference.size()) << "idct " << choice;
        // The SSE prediction unit rounds half-pel averages up: a little lower.
        const double relax = choice == IDCT_SSE ? 2.0 : 0.0;
        double sum = 0.0;
        for (size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(ours.frames[i].number, int(i));
            const double db = luma_psnr(reference[i], ours.frames[i]);
            EXPECT_GE(db, row.min_frame_db - relax) << "idct " << choice << " frame " << i;
            sum += db;
        }
        EXPECT_GE(sum / double(reference.size()), row.min_mean_db - relax) << "idct " << choice;
    }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, StreamOracle, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<StreamRow>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// libavcodec with its AP-922 transform ("xvid") and flags2 +fast (which
// leaves out MPEG-2 mismatch control, as this decoder does) decodes these
// streams exactly as our IDCT_MMX path: an exact oracle. Not with a loaded
// non-intra matrix: there libavcodec's +fast dequantisation departs from
// its own accurate path (45 dB apart), which we match to 66 dB (the
// mismatch control it applies and we do not).
TEST(StreamOracleExact, FixedPointPathEqualsLibavcodecXvidFast)
{
    for (const char* file : {"video-es/intra.m2v", "video-es/interlaced.m2v", "video-es/progressive.m2v",
                             "video-es/tall.m2v", "video-es/mpeg1.m1v",
                             "video-mpeg2enc/dvd.m2v", "video-mpeg2enc/dualprime.m2v",
                             "video-mpeg2enc/pulldown.m2v"}) {
        const auto stream = read_file(fixture_path(file));
        const auto reference = lavc_decode(stream, "xvid", true);
        const OurDecode ours = our_decode(stream, IDCT_MMX);
        ASSERT_EQ(ours.frames.size(), reference.size()) << file;
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_TRUE(same_picture(ours.frames[i], reference[i]))
                << file << " frame " << i << ": " << luma_psnr(ours.frames[i], reference[i]) << " dB";
    }
}

// The alternate-matrices row needs what its recipe asks ffmpeg for:
// sequence headers that load both matrices after pictures coded with
// alternate scan (ISO/IEC 13818-2 6.2.2.1 and 6.2.3.1 bit positions).
TEST(StreamOracleModes, MatricesAreLoadedAfterAlternateScanPictures)
{
    const auto stream = read_file(fixture_path("video-es/alternate-matrices.m2v"));
    const auto bit = [&](size_t byte, size_t index) {
        const size_t at = byte + index / 8;
        return at < stream.size() ? (stream[at] >> (7 - index % 8)) & 1 : 0;
    };
    int alternate_pictures = 0;
    int loads_after_alternate = 0;
    for (size_t i = 0; i + 4 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1)
            continue;
        const size_t body = i + 4;
        if (stream[i + 3] == 0xB5 && (stream[body] >> 4) == 8) {
            alternate_pictures += bit(body, 29);
        } else if (stream[i + 3] == 0xB3 && alternate_pictures > 0) {
            // load_intra_quantiser_matrix at bit 62, then 64 bytes, then
            // load_non_intra_quantiser_matrix.
            loads_after_alternate += bit(body, 62) && bit(body, 63 + 512);
        }
    }
    EXPECT_GE(alternate_pictures, 20);
    EXPECT_GE(loads_after_alternate, 3);
}

// mpeg2enc's dual-prime stream does use dual prime (in frame pictures).
TEST(StreamOracleModes, DualPrimeOccurs)
{
    const auto stream = read_file(fixture_path("video-mpeg2enc/dualprime.m2v"));
    mpeg2_reset_decode_stats();
    const OurDecode ours = our_decode(stream, IDCT_MMX);
    ASSERT_FALSE(ours.frames.empty());
    EXPECT_GT(mpeg2_decode_stats().motion_type[0][3], 100);
}

// Intra-only pictures have no drift: nearly every pixel within 1.
TEST(StreamOracleIntra, PixelsWithinOne)
{
    const auto stream = read_file(fixture_path("video-es/intra.m2v"));
    const auto reference = lavc_decode(stream);
    const OurDecode ours = our_decode(stream, IDCT_MMX);
    ASSERT_EQ(ours.frames.size(), reference.size());
    size_t total = 0, close = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        for (size_t p = 0; p < reference[i].y.size(); ++p) {
            ++total;
            close += std::abs(int(reference[i].y[p]) - int(ours.frames[i].y[p])) <= 1;
        }
    }
    EXPECT_GE(double(close) / double(total), 0.999);
}

}  // namespace
