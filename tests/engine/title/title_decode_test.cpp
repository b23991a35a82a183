// Whole titles through the title decoder against libavcodec: every picture
// (count and content), the AC-3 track's PCM, film detection and frame-rate
// conversion.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/dvd_title.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"

namespace {

class TitleTest : public TitleFixture {};

struct PictureCase {
    const char* name;
    const char* title_set;   // null: a loose file
    int32_t title;
    const char* oracle;      // the program stream libavcodec decodes
    int32_t target_rate;
};

class TitlePictures : public TitleTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(TitlePictures, EveryPictureMatchesLibavcodec)
{
    ScriptedCallouts callouts;
    const PictureCase& c = GetParam();
    TitleSource source = c.title_set ? ifo_source(c.title_set) : loose_source({c.oracle});
    TitleOpenArgs args;
    source.fill(args);
    args.title = c.title;
    args.target_rate = c.target_rate;
    args.field_mode = kFieldAsDecoded;
    TitleOpenResult info;
    ASSERT_EQ(dvd_open_title(args, &info), 1) << LastErrorText;
    const OracleMedia oracle = oracle_decode(fixture_path(c.oracle).string(), -1);
    EXPECT_EQ(info.width, (oracle.width + 15) / 16 * 16);
    EXPECT_EQ(info.height, oracle.height);
    EXPECT_EQ(info.chroma_format, 1);
    EXPECT_NEAR(info.frame_rate, FrameRateTable[c.target_rate].value(), 1e-9);
    const TitleRun run = take_frames(1 << 20);
    EXPECT_EQ(run.pictures, oracle.picture_count);
    EXPECT_EQ(dvd_title_is_open(), 0);
    const size_t n = std::min(run.kept.size(), oracle.pictures.size());
    double worst = 1e9;
    for (size_t k = 0; k < n; ++k) {
        const double psnr = picture_psnr(run.kept[k], oracle.pictures[k]);
        worst = std::min(worst, psnr);
        EXPECT_GE(psnr, 40.0) << "picture " << k;
    }
    RecordProperty("worst_psnr", std::to_string(worst));
    for (size_t k = 0; k < run.numbers.size(); ++k)
        EXPECT_EQ(run.numbers[k], int32_t(k));
    EXPECT_TRUE(callouts.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TitlePictures,
    ::testing::Values(PictureCase{"dvd_title_2", "dvd1", 1, "dvd1-b.mpg", 2},
                      PictureCase{"subtitled_title", "subs", 0, "subs.mpg", 2},
                      PictureCase{"loose_mpeg1_vcd", nullptr, 0, "vcd.mpg", 2},
                      PictureCase{"loose_mpeg1_two_mp2", nullptr, 0, "mpeg1-2mp2.mpg", 2},
                      PictureCase{"loose_telecined_ntsc", nullptr, 0, "title/hard-film.mpg", 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct Ac3Case {
    const char* name;
    int32_t stream;   // 0: 0x80 stereo, 1: 0x81 mono
    double level;     // the downmix of the track's channels to each side
};

class TitleAc3 : public TitleTest, public ::testing::WithParamInterface<Ac3Case> {};

TEST_P(TitleAc3, TrackEqualsLibavcodecAndFollowsTheFrames)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    TitleOpenArgs args;
    source.fill(args);
    args.title = 1;
    args.audio_stream = GetParam().stream;
    args.audio_format = 0;
    args.audio_output = 4;   // 48 kHz, as libavcodec decodes it
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    const TitleRun run = take_frames(0);
    ASSERT_GT(run.pictures, 40);
    // 1920 stereo samples per frame at 25 frames per second while audio lasts.
    for (int k = 0; k + 3 < run.pictures; ++k)
        EXPECT_EQ(run.counts[size_t(k)], 2 * 1920) << "frame " << k;
    OracleMedia oracle = oracle_decode(fixture_path("dvd1-b.mpg").string(), 0x80 + GetParam().stream, 0);
    ASSERT_EQ(oracle.sample_rate, 48000);
    for (int16_t& v : oracle.pcm)
        v = int16_t(std::lround(v * GetParam().level));
    int lag = 0;
    const double snr = aligned_snr_db(oracle.pcm, run.pcm, 2400, &lag);
    RecordProperty("ac3_snr_db", std::to_string(snr));
    EXPECT_GE(snr, 60.0) << "lag " << lag;
    // The decoder's own bar: within one step of the reference on 99.9 % of
    // the aligned samples.
    size_t within = 0, compared = 0;
    for (long i = std::max(0L, long(-lag)); 2 * i + 1 < long(oracle.pcm.size()) &&
                                            2 * (i + lag) + 1 < long(run.pcm.size());
         ++i) {
        for (int c = 0; c < 2; ++c) {
            ++compared;
            within += std::abs(oracle.pcm[size_t(2 * i + c)] - run.pcm[size_t(2 * (i + lag) + c)]) <= 1;
        }
    }
    ASSERT_GT(compared, 48000u);
    EXPECT_GE(double(within), 0.999 * double(compared)) << within << " of " << compared;
}

INSTANTIATE_TEST_SUITE_P(Dvd1Title2, TitleAc3,
                         // Stereo passes as it is; mono goes to both sides at -3 dB (0.7071).
                         ::testing::Values(Ac3Case{"stereo", 0, 1.0}, Ac3Case{"mono", 1, 0.70710678}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleTest, SamplesAt44100FollowTheNtscTarget)
{
    ScriptedCallouts callouts;
    TitleSource source = loose_source({"title/hard-film.mpg"});
    TitleOpenArgs args;
    source.fill(args);
    args.target_rate = 3;
    args.audio_format = -1;
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    const TitleRun run = take_frames(0);
    ASSERT_GT(run.pictures, 50);
    // While audio is plentiful the running total is the nearest sample of
    // n x 44100 x 1001 / 30000, halves going down.
    int64_t total = 0;
    for (int n = 1; n + 5 <= run.pictures; ++n) {
        total += run.counts[size_t(n - 1)] / 2;
        const int64_t want = (2 * int64_t(n) * 44100 * 1001 - 30000 + 59999) / 60000;
        ASSERT_EQ(total, want) << "frame " << n;
    }
}

struct FilmCase {
    const char* file;
    int32_t detect;
    int32_t force;
    double rate;
};

class TitleFilm : public TitleTest, public ::testing::WithParamInterface<FilmCase> {};

TEST_P(TitleFilm, SourceRateAfterDetection)
{
    ScriptedCallouts callouts;
    const FilmCase& c = GetParam();
    TitleSource source = loose_source({c.file}, c.detect, c.force);
    TitleOpenArgs args;
    source.fill(args);
    args.detect_film = c.detect;
    args.force_film = c.force;
    TitleOpenResult info;
    ASSERT_EQ(dvd_open_title(args, &info), 1) << LastErrorText;
    EXPECT_NEAR(info.frame_rate, c.rate, 1e-9);
    EXPECT_EQ(dvd_fps_equals(c.rate), 1);
    EXPECT_NEAR(g_source_frame_rate, c.rate, 1e-9);
}

constexpr double kFilm = 24000.0 / 1001;
constexpr double kNtsc = 30000.0 / 1001;
INSTANTIATE_TEST_SUITE_P(Fixtures, TitleFilm,
                         ::testing::Values(FilmCase{"title/soft-film.mpg", 1, 0, kFilm},
                                           FilmCase{"title/soft-film.mpg", 0, 0, kNtsc},
                                           FilmCase{"title/soft-film.mpg", 0, 1, kNtsc},
                                           FilmCase{"title/hard-film.mpg", 1, 0, kNtsc},
                                           FilmCase{"title/hard-film.mpg", 1, 1, kFilm},
                                           FilmCase{"dvd1-a.mpg", 1, 1, 25.0}),
                         [](const auto& info) {
                             const FilmCase& c = info.param;
                             std::string name = std::string(c.file).find("soft") != std::string::npos ? "soft"
                                                : std::string(c.file).find("hard") != std::string::npos ? "hard"
                                                                                                        : "pal";
                             return name + "_detect" + std::to_string(c.detect) + "_force" + std::to_string(c.force);
                         });

struct ConversionCase {
    const char* name;
    const char* file;
    int32_t detect_film;
    FrameRate source;
    int32_t target_rate;   // index into FrameRateTable
};

// The picture of each output frame, from the rule in exact rationals: output
// frame n ends at t = (n + 1) / target, picture p starts at p / source.
// A faster target shows the last picture that starts before t (a picture
// starting exactly at t waits for the next frame); a slower one drops every
// picture whose successor starts at or before t. The frames end with the
// last picture: its repeats are not given.
std::vector<int32_t> expected_pictures(FrameRate source, FrameRate target, int32_t pictures)
{
    // r = source / target = a / b.
    const int64_t a = int64_t(source.num) * target.den;
    const int64_t b = int64_t(source.den) * target.num;
    std::vector<int32_t> shown;
    for (int64_t n = 0;; ++n) {
        int64_t p;
        if (a == b)
            p = n;
        else if (a < b)
            p = ((n + 1) * a + b - 1) / b - 1;   // ceil((n + 1) r) - 1
        else
            p = (n + 1) * a / b;                 // floor((n + 1) r)
        if (p >= pictures)
            break;
        shown.push_back(int32_t(p));
        if (a < b && p == pictures - 1)
            break;
    }
    return shown;
}

class TitleConversion : public TitleTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TitleConversion, ExactPictureSequence)
{
    ScriptedCallouts callouts;
    const ConversionCase& c = GetParam();
    TitleSource source = loose_source({c.file}, c.detect_film);
    TitleOpenArgs args;
    source.fill(args);
    args.detect_film = c.detect_film;
    args.target_rate = c.target_rate;
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    ASSERT_NEAR(g_source_frame_rate, c.source.value(), 1e-9);
    const int pictures = oracle_count_pictures(fixture_path(c.file).string());
    ASSERT_GT(pictures, 40);
    const TitleRun run = take_frames(0);
    EXPECT_EQ(run.numbers, expected_pictures(c.source, FrameRateTable[c.target_rate], pictures));
    EXPECT_EQ(dvd_title_is_open(), 0);
    EXPECT_TRUE(callouts.boxes.empty());
}

constexpr FrameRate kFilmRate{24000, 1001};
constexpr FrameRate kPalRate{25, 1};
constexpr FrameRate kNtscRate{30000, 1001};
constexpr FrameRate kFieldRate{60000, 1001};

// Every source rate of the fixtures to every target. Ties (a picture
// starting exactly where a frame ends) recur in film to 29.97 (every 5
// frames), 25 to 30 (every 6), 29.97 to film (every 4), 25 to 24 (every
// 24), 59.94 to film (every 2) and 59.94 to 29.97 (every frame); the other
// pairs meet none within the clips.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TitleConversion,
    ::testing::Values(ConversionCase{"film_to_film", "title/soft-film.mpg", 1, kFilmRate, 0},
                      ConversionCase{"film_to_24", "title/soft-film.mpg", 1, kFilmRate, 1},
                      ConversionCase{"film_to_pal", "title/soft-film.mpg", 1, kFilmRate, 2},
                      ConversionCase{"film_to_ntsc", "title/soft-film.mpg", 1, kFilmRate, 3},
                      ConversionCase{"film_to_30", "title/soft-film.mpg", 1, kFilmRate, 4},
                      ConversionCase{"pal_to_film", "dvd1-a.mpg", 1, kPalRate, 0},
                      ConversionCase{"pal_to_24", "dvd1-a.mpg", 1, kPalRate, 1},
                      ConversionCase{"pal_to_pal", "dvd1-a.mpg", 1, kPalRate, 2},
                      ConversionCase{"pal_to_ntsc", "dvd1-a.mpg", 1, kPalRate, 3},
                      ConversionCase{"pal_to_30", "dvd1-a.mpg", 1, kPalRate, 4},
                      ConversionCase{"ntsc_to_film", "title/hard-film.mpg", 1, kNtscRate, 0},
                      ConversionCase{"ntsc_to_24", "title/hard-film.mpg", 1, kNtscRate, 1},
                      ConversionCase{"ntsc_to_pal", "title/hard-film.mpg", 1, kNtscRate, 2},
                      ConversionCase{"ntsc_to_ntsc", "title/hard-film.mpg", 1, kNtscRate, 3},
                      ConversionCase{"ntsc_to_30", "title/hard-film.mpg", 1, kNtscRate, 4},
                      ConversionCase{"fields_to_film", "title/fast.mpg", 1, kFieldRate, 0},
                      ConversionCase{"fields_to_24", "title/fast.mpg", 1, kFieldRate, 1},
                      ConversionCase{"fields_to_pal", "title/fast.mpg", 1, kFieldRate, 2},
                      ConversionCase{"fields_to_ntsc", "title/fast.mpg", 1, kFieldRate, 3},
                      ConversionCase{"fields_to_30", "title/fast.mpg", 1, kFieldRate, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule's closed forms above, checked against the cases everyone knows.
TEST(ConversionRule, KnownPatterns)
{
    // Film to 29.97: four pictures in five frames, the fourth shown twice.
    EXPECT_EQ(expected_pictures(kFilmRate, kNtscRate, 8),
              (std::vector<int32_t>{0, 1, 2, 3, 3, 4, 5, 6, 7}));
    // 29.97 to 25: the first picture is among the dropped, then one in six.
    EXPECT_EQ(expected_pictures(kNtscRate, kPalRate, 14),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13}));
    // 59.94 to film: steps of 2 and 3 alternately.
    EXPECT_EQ(expected_pictures(kFieldRate, kFilmRate, 13),
              (std::vector<int32_t>{2, 5, 7, 10, 12}));
    EXPECT_EQ(expected_pictures(kPalRate, kPalRate, 3), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TitleTest, VideoOnlyGivesNoPcmAndAudioOnlyNoPicture)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    TitleOpenArgs args;
    source.fill(args);
    args.title = 1;
    dvd_set_decode_mode(kDecodeVideoOnly);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    const TitleRun video = take_frames(1);
    EXPECT_EQ(video.pictures, 50);
    EXPECT_TRUE(video.pcm.empty());

    source = ifo_source("dvd1");
    source.fill(args);
    dvd_set_decode_mode(kDecodeAudioOnly);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    const TitleRun audio = take_frames(1);
    EXPECT_TRUE(audio.kept.empty());
    EXPECT_GE(audio.pictures, 49);
    EXPECT_FALSE(audio.pcm.empty());
    EXPECT_TRUE(callouts.boxes.empty());
}

struct SubtitleCase {
    const char* name;
    int32_t stream;
    // Display start and stop of each subtitle in seconds after the first
    // picture, as given to spumux.
    std::vector<std::pair<double, double>> shows;
    // The first and last picture each subtitle is burned into.
    std::vector<std::pair<int, int>> runs;
};

class TitleSubtitles : public TitleTest, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(TitleSubtitles, BurnedOnExactlyThePicturesItsDisplayTimeCovers)
{
    ScriptedCallouts callouts;
    const SubtitleCase& c = GetParam();
    TitleRun plain, burned;
    for (int32_t stream : {-1, c.stream}) {
        TitleSource source = ifo_source("subs");
        TitleOpenArgs args;
        source.fill(args);
        args.field_mode = kFieldAsDecoded;
        args.subpic_stream = stream;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        // The head of the queue is the open's first picture.
        _FRAME_INFO head;
        int32_t w = 0, h = 0;
        ASSERT_EQ(dvd_peek_frame(&head, &w, &h), 1);
        EXPECT_EQ(head.picture, 0);
        EXPECT_EQ(w, 720);
        (stream < 0 ? plain : burned) = take_frames(1 << 20);
    }
    ASSERT_EQ(plain.pictures, 75);
    ASSERT_EQ(burned.pictures, 75);
    ASSERT_EQ(burned.numbers, plain.numbers);
    // The runs of pictures that differ from the plain decode.
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < burned.pictures; ++k) {
        const auto& a = plain.kept[size_t(k)].y;
        const auto& b = burned.kept[size_t(k)].y;
        int changed = 0;
        for (size_t i = 0; i < a.size(); ++i)
            changed += a[i] != b[i];
        if (changed == 0)
            continue;
        // A subtitle covers thousands of pixels, never a few.
        EXPECT_GT(changed, 10000) << "picture " << k;
        if (!runs.empty() && runs.back().second == k - 1)
            runs.back().second = k;
        else
            runs.push_back({k, k});
    }
    EXPECT_EQ(runs, c.runs);
    ASSERT_EQ(runs.size(), c.shows.size());
    // Against spumux's times: picture k is shown k / 25 s after the first;
    // each subtitle stays 0.3 s past its stop, or to the last picture.
    for (size_t i = 0; i < runs.size(); ++i) {
        const double first = c.shows[i].first * 25;
        const double last = std::min((c.shows[i].second + 0.3) * 25, double(burned.pictures - 1));
        EXPECT_LE(std::abs(runs[i].first - first), 1.0) << "subtitle " << i << " from " << runs[i].first;
        EXPECT_LE(std::abs(runs[i].second - last), 1.0) << "subtitle " << i << " to " << runs[i].second;
        RecordProperty("subtitle" + std::to_string(i), std::to_string(runs[i].first) + "-" +
                                                          std::to_string(runs[i].second));
    }
    EXPECT_TRUE(callouts.boxes.empty());
}

TEST_F(TitleTest, PeekingAtEachPictureFirstLeavesTheBurnedPicturesAlone)
{
    // A peek blends the head when its subtitle has been read; the frame
    // handed out next must be the same either way, blended once.
    ScriptedCallouts callouts;
    std::vector<std::vector<uint8_t>> taken[2];
    int peeked_differently = 0;
    for (int peek = 0; peek < 2; ++peek) {
        TitleSource source = ifo_source("subs");
        TitleOpenArgs args;
        source.fill(args);
        args.field_mode = kFieldAsDecoded;
        args.subpic_stream = 0;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        _FRAME_INFO frame, head;
        int32_t w = 0, h = 0, count = 0;
        const int16_t* pcm = nullptr;
        for (;;) {
            std::vector<uint8_t> seen;
            if (peek && dvd_peek_frame(&head, &w, &h))
                seen.assign(head.y, head.y + size_t(w) * size_t(h));
            if (!dvd_get_next_frame(&frame, &w, &h, &pcm, &count))
                break;
            taken[peek].emplace_back(frame.y, frame.y + size_t(w) * size_t(h));
            if (!seen.empty() && seen != taken[peek].back())
                ++peeked_differently;
        }
    }
    ASSERT_EQ(taken[0].size(), 75u);
    EXPECT_TRUE(taken[0] == taken[1]);
    // A peek before the demultiplexer has read as far as the head's time
    // shows the head without its subtitle (a peek never decodes); while
    // the subtitle is on, some peeks do.
    EXPECT_GT(peeked_differently, 0);
    EXPECT_LT(peeked_differently, 33 + 26);
    RecordProperty("peeked_without_subtitle", std::to_string(peeked_differently));
    EXPECT_TRUE(callouts.boxes.empty());
}

// The runs by the store-frame rule: picture k is presented at 0.54 s (the
// first picture's time stamp, an I picture) + (k + 1) / 25 s; a subtitle is
// shown from its unit's time stamp + start delay to the time stamp + stop
// delay (ticks of 1/88 s) + 0.3 s, both ends included. As spumux wrote them
// (time stamp, start and stop delay): the bar 1.04 s, 0, 88 and 2.54 s, 0,
// 70; the box 1.54 s, 0, 132. So the bar covers pictures 12 (1.06 s) to 44
// (2.34 s, its end exactly) and 49 (2.54 s, its start exactly) to the last,
// 74; the box 24 (1.54 s) to 69 (3.34 s), both ends exactly.
INSTANTIATE_TEST_SUITE_P(
    Subs, TitleSubtitles,
    ::testing::Values(SubtitleCase{"white_bar", 0, {{0.5, 1.5}, {2.0, 2.8}}, {{12, 44}, {49, 74}}},
                      SubtitleCase{"yellow_box", 1, {{1.0, 2.5}}, {{24, 69}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
