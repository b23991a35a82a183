// The transcoder's rules that need no media: pad colour, rate-control
// overrides, merging clips into ranges, the clock, pad borders, the
// deinterlacer, the volume and the thumbnail's name.
#include <vector>

#include <gtest/gtest.h>

#include "convert/psp_thumbnail.h"
#include "convert/transcoder_state.h"

namespace {

// The rows take red from the low byte and blue from the high one, so 0x0000ff is red; black and
// white both keep the neutral chroma 128.
TEST(TranscoderRules, PadColourInYuv)
{
    struct Row {
        uint32_t rgb;
        std::array<int, 3> yuv;
    };
    const Row rows[] = {
        {0x0000ff, {76, 85, 255}},    // red
        {0x000000, {0, 128, 128}},    // black
        {0xffffff, {255, 128, 128}},  // white
        {0x00ff00, {150, 44, 21}},    // green
        {0xff0000, {29, 255, 107}},   // blue
    };
    for (const Row& row : rows)
        EXPECT_EQ(PadColourToYuv(row.rgb), row.yuv) << std::hex << row.rgb;
}

TEST(TranscoderRules, RateControlOverrides)
{
    std::vector<RcOverride> overrides;
    // Overrides are split at slashes into start, end and a third field: a positive third field is
    // a qscale with quality factor 1.0, while a negative one is a percentage with qscale 0, so -50
    // gives 0.5.
    ASSERT_TRUE(ParseRcOverride("0,100,2/101,200,-50", &overrides));
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides[0].start_frame, 0);
    EXPECT_EQ(overrides[0].end_frame, 100);
    EXPECT_EQ(overrides[0].qscale, 2);
    EXPECT_EQ(overrides[0].quality_factor, 1.0f);
    EXPECT_EQ(overrides[1].start_frame, 101);
    EXPECT_EQ(overrides[1].end_frame, 200);
    EXPECT_EQ(overrides[1].qscale, 0);
    EXPECT_EQ(overrides[1].quality_factor, 0.5f);
    // Fewer than three fields, or something that is not a number after a slash, fails the whole
    // string.
    EXPECT_FALSE(ParseRcOverride("0,100", &overrides));
    EXPECT_FALSE(ParseRcOverride("0,100,2/x", &overrides));
    // An empty string is accepted and leaves the list empty.
    EXPECT_TRUE(ParseRcOverride("", &overrides));
    EXPECT_TRUE(overrides.empty());
}

// A clip from `start` to `end` seconds; its sectors are ten per second, the
// end sector one more, so the test sees where each sector came from.
ConversionClip clip(double start, double end, bool checked = true)
{
    ConversionClip c;
    c.start_second = start;
    c.end_second = end;
    // At ten sectors per second, clip(10, 20) gets start sector 100 and end sector 201, so an end
    // sector never equals the start sector of the same second.
    c.start_sector = int32_t(start * 10);
    c.end_sector = int32_t(end * 10) + 1;
    c.checked = checked;
    return c;
}

TEST(TranscoderRules, MergingClipsIntoRanges)
{
    struct Row {
        const char* name;
        std::vector<ConversionClip> clips;
        std::vector<ConversionClip> ranges;
    };
    const Row rows[] = {
        {"overlap", {clip(10, 20), clip(15, 40)}, {clip(10, 40)}},
        {"overlap listed the other way", {clip(15, 40), clip(10, 20)}, {clip(10, 40)}},
        {"clip covering the range", {clip(10, 20), clip(5, 30)}, {clip(5, 30)}},
        {"third clip joins two ranges", {clip(0, 10), clip(20, 30), clip(8, 22)}, {clip(0, 30)}},
        {"touching clips", {clip(10, 20), clip(20, 30)}, {clip(10, 30)}},
        {"list order kept", {clip(30, 40), clip(0, 10)}, {clip(30, 40), clip(0, 10)}},
        {"unchecked clips left out", {clip(0, 10), clip(5, 50, false), clip(20, 30)}, {clip(0, 10), clip(20, 30)}},
        {"joined range moves to the later one's place",
         {clip(0, 10), clip(50, 60), clip(20, 30), clip(8, 22)},
         {clip(50, 60), clip(0, 30)}},
    };
    // Sectors are checked as well as seconds, so a merge must carry the sectors of whichever clip
    // gave each bound.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ConversionClip> ranges;
        MergeCheckedClips(row.clips, &ranges);
        ASSERT_EQ(ranges.size(), row.ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].start_second, row.ranges[i].start_second);
            EXPECT_EQ(ranges[i].end_second, row.ranges[i].end_second);
            EXPECT_EQ(ranges[i].start_sector, row.ranges[i].start_sector);
            EXPECT_EQ(ranges[i].end_sector, row.ranges[i].end_sector);
        }
    }
}

TEST(TranscoderRules, EqualSecondsKeepTheRangesOwnSector)
{
    ConversionClip first = clip(10, 20);
    ConversionClip second = clip(10, 20);
    // The second clip covers the same seconds with sectors clip(10, 20) never has; the range keeps
    // 100 and 201, so bounds that do not widen a range leave its sectors alone.
    second.start_sector = 999;
    second.end_sector = 998;
    std::vector<ConversionClip> ranges;
    MergeCheckedClips({first, second}, &ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start_sector, 100);
    EXPECT_EQ(ranges[0].end_sector, 201);
}

TEST(TranscoderRules, NearestListedFrameRate)
{
    // Lists end with {0, 0}. 24000/1001, about 23.98, is 1.02 from 25 and 6.02 from 30, so 25 is
    // chosen.
    const AVRational pal_and_ntsc[] = {{25, 1}, {30, 1}, {0, 0}};
    EXPECT_EQ(av_cmp_q(NearestListedRate(pal_and_ntsc, {30000, 1001}), AVRational{30, 1}), 0);
    EXPECT_EQ(av_cmp_q(NearestListedRate(pal_and_ntsc, {24000, 1001}), AVRational{25, 1}), 0);
    const AVRational around_25[] = {{24, 1}, {26, 1}, {0, 0}};
    EXPECT_EQ(av_cmp_q(NearestListedRate(around_25, {25, 1}), AVRational{24, 1}), 0);  // the first of two
    EXPECT_EQ(av_cmp_q(NearestListedRate(nullptr, {30000, 1001}), AVRational{30000, 1001}), 0);
}

TEST(TranscoderRules, ClockAndFrames)
{
    // Choice 2 is 25 per second, a period of 40000 microseconds, so 100 periods make four seconds
    // exactly.
    EXPECT_EQ(100 * FramePeriodMicroseconds(2), 4000000);
    // Periods are a million over the rate, truncated: 1001000000 / 24000 is 41708.3, giving 41708,
    // and 1001000000 / 30000 is 33366.7, giving 33366.
    const int64_t periods[5] = {41708, 41666, 40000, 33366, 33333};
    for (int choice = 0; choice < 5; ++choice)
        EXPECT_EQ(FramePeriodMicroseconds(choice), periods[choice]) << choice;
    // Seconds times the rate, truncated: 2 s at 30000/1001 is 59.94, so 59; 0.039 s at 25 is
    // 0.975, so 0; a negative time gives 0.
    EXPECT_EQ(SecondsToFrames(2.0, 2), 50);
    EXPECT_EQ(SecondsToFrames(2.0, 3), 59);
    EXPECT_EQ(SecondsToFrames(0.039, 2), 0);
    EXPECT_EQ(SecondsToFrames(-1, 2), 0);
}

// A 16x12 4:2:0 picture whose planes hold `inside` values, in rows of
// `linesize` bytes (luma; chroma half) with guard bytes past the width.
struct PaddedPicture {
    // Chroma rows take half the luma line size; luma has 12 rows and chroma 6, and every byte
    // starts as the guard 0xEE.
    PaddedPicture(int linesize) : linesize_{linesize, linesize / 2, linesize / 2}
    {
        for (int i = 0; i < 3; ++i)
            planes[i].assign(size_t(linesize_[i]) * size_t(i ? 6 : 12), 0xEE);
    }
    std::array<std::vector<uint8_t>, 3> planes;
    int linesize_[3];
};

TEST(TranscoderRules, PadBordersOnAnyLineSize)
{
    const std::array<int, 3> colour{16, 128, 200};
    // Pads top 2, bottom 4, left 4, right 2 around a 10x6 picture.
    for (const int linesize : {16, 32}) {
        SCOPED_TRACE(linesize);
        PaddedPicture p(linesize);
        for (int i = 0; i < 3; ++i) {
            const int w = i ? 8 : 16, h = i ? 6 : 12;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    p.planes[i][size_t(y * p.linesize_[i] + x)] = 7;
        }
        uint8_t* data[3] = {p.planes[0].data(), p.planes[1].data(), p.planes[2].data()};
        // Borders are in luma pixels; chroma planes get each halved, so one top row, two bottom
        // rows, two left columns and one right column.
        FillPadBorders(data, p.linesize_, colour, 2, 4, 4, 2, 16, 12);
        for (int i = 0; i < 3; ++i) {
            const int shift = i ? 1 : 0;
            const int w = 16 >> shift, h = 12 >> shift;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < p.linesize_[i]; ++x) {
                    const uint8_t value = p.planes[i][size_t(y * p.linesize_[i] + x)];
                    // Bytes at or past the width must keep 0xEE, which only line size 32 tests,
                    // since at 16 no row has guard bytes.
                    const bool border = y < (2 >> shift) || y >= h - (4 >> shift) || x < (4 >> shift) ||
                                        (x < w && x >= w - (2 >> shift));
                    const int expected = x >= w ? 0xEE : border ? colour[size_t(i)] : 7;
                    ASSERT_EQ(value, expected) << "plane " << i << " x " << x << " y " << y;
                }
            }
        }
    }
}

TEST(TranscoderRules, DeinterlacerFiltersOddLines)
{
    // One column, six lines; odd lines become (-1, 4, 2, 4, -1) / 8 of the
    // lines around them, edges repeated, results clamped to 0..255.
    struct Row {
        std::array<uint8_t, 6> in;
        std::array<uint8_t, 6> out;
    };
    const Row rows[] = {
        {{10, 200, 30, 90, 250, 0}, {10, 58, 30, 138, 250, 114}},
        {{0, 255, 0, 0, 0, 0}, {0, 64, 0, 0, 0, 0}},
        {{255, 0, 255, 0, 255, 0}, {255, 223, 255, 255, 255, 128}},
    };
    for (const Row& row : rows) {
        // Two columns, the second with line size 3 and guard bytes.
        std::array<uint8_t, 18> source{};
        for (int y = 0; y < 6; ++y)
            source[size_t(3 * y)] = source[size_t(3 * y + 1)] = row.in[size_t(y)];
        std::array<uint8_t, 24> target;
        target.fill(0xEE);
        // Source rows are 3 bytes apart and target rows 4, with width 2 and 6 lines, so each plane
        // must be stepped by its own line size and only two bytes per row written.
        DeinterlacePlane(source.data(), 3, target.data(), 4, 2, 6);
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(target[size_t(4 * y)], row.out[size_t(y)]) << y;
            EXPECT_EQ(target[size_t(4 * y + 1)], row.out[size_t(y)]) << y;
            EXPECT_EQ(target[size_t(4 * y + 2)], 0xEE);
            EXPECT_EQ(target[size_t(4 * y + 3)], 0xEE);
        }
    }
}

TEST(TranscoderRules, Volume)
{
    std::vector<int16_t> samples{1000, -1000, 20000, -20000, 32767, -32768, 0, 1};
    // The volume is in 256ths: 512 doubles, so 20000 becomes 40000 and saturates to 32767, and
    // -20000 to -32768.
    ApplyVolume(samples.data(), samples.size(), 512);
    EXPECT_EQ(samples, (std::vector<int16_t>{2000, -2000, 32767, -32768, 32767, -32768, 0, 2}));
    std::vector<int16_t> same{3, -3, 32767, -32768};
    ApplyVolume(same.data(), same.size(), 256);
    EXPECT_EQ(same, (std::vector<int16_t>{3, -3, 32767, -32768}));
    std::vector<int16_t> half{3, -3, 1001, -1001};
    // At 128, halves round upward: 3 gives 1.5 and becomes 2, -3 gives -1.5 and becomes -1, and
    // -1001 becomes -500.
    ApplyVolume(half.data(), half.size(), 128);
    EXPECT_EQ(half, (std::vector<int16_t>{2, -1, 501, -500}));
}

TEST(TranscoderRules, ThumbnailNameBesideTheVideo)
{
    // Only the last extension of the file name is swapped for .thm, whatever its case; a dot in a
    // folder name is no extension, and a bare name gets .thm appended.
    const std::pair<const char*, const char*> rows[] = {
        {"/tmp/x/film.mp4", "/tmp/x/film.thm"},
        {"/tmp/x/film", "/tmp/x/film.thm"},
        {"/tmp/my.dir/film", "/tmp/my.dir/film.thm"},
        {"/tmp/my.dir/film.part.MP4", "/tmp/my.dir/film.part.thm"},
        {"film.mp4", "film.thm"},
    };
    for (const auto& [video, thumbnail] : rows)
        EXPECT_EQ(PspThumbnailPath(video), thumbnail);
}

}  // namespace
