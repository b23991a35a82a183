// The frame and PCM queues without a title: samples due per frame, the
// field modes on synthetic planes, the nearly-full rule and a full PCM
// queue, and the calls that need an open title.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/demux/demux.h"
#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "tests/support/scripted_callouts.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dvd_close_title();
        dvd_reset_queues();
        g_title.settings = TitleSettings{};
        g_decode_mode = kDecodeAudioVideo;
        g_audio_out_mode = 1;
        g_fault = kFaultNone;
        g_source_frame_rate = 25.0;
        ps_reset_streams();
        ps_enable_audio(1);
    }
    void TearDown() override
    {
        frame_queue_free();
        dvd_reset_queues();
        static_cast<Mpeg2GeometryFields&>(g_mpeg2) = Mpeg2GeometryFields{};
        g_title.settings = TitleSettings{};
        g_decode_mode = kDecodeAudioVideo;
    }
    // Pretends a decoder of w x h 4:2:0 pictures is set up.
    void geometry(int w, int h)
    {
        g_mpeg2.coded_width = w;
        g_mpeg2.coded_height = h;
        g_mpeg2.chroma_width = w / 2;
        g_mpeg2.chroma_height = h / 2;
        g_mpeg2.chroma_format = 1;
    }
    // Walks n frames through the samples-due rule as the hand-out does.
    std::vector<int32_t> dues(int n)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            const int32_t due = dvd_audio_samples_due();
            out.push_back(due);
            g_pcm_queue.handed_out += due;
            ++g_frame_queue.delivered;
        }
        return out;
    }
};

TEST_F(QueueTest, SamplesDueFollowTheTargetRateWithoutDrift)
{
    struct Row {
        int32_t rate_index;
        int32_t out_mode;
        int64_t rate;
    };
    const Row rows[] = {{3, 1, 44100}, {0, 1, 44100}, {1, 5, 48000}, {4, 2, 44100}, {3, 5, 48000}};
    for (const Row& row : rows) {
        SetUp();
        g_title.settings.target_rate = row.rate_index;
        g_audio_out_mode = row.out_mode;
        const FrameRate r = FrameRateTable[row.rate_index];
        const int n = 100000;
        const auto due = dues(n);
        // Frame k ends at the nearest sample, halves going down.
        int64_t total = 0;
        for (int k = 0; k < n; ++k) {
            total += due[size_t(k)];
            const long double exact = (long double)(k + 1) * row.rate * r.den / r.num;
            ASSERT_EQ(total, int64_t(std::ceil(exact - 0.5L))) << "index " << row.rate_index << " frame " << k;
        }
    }
    SetUp();
    g_title.settings.target_rate = 3;
    const auto ntsc = dues(4);
    EXPECT_EQ(ntsc, (std::vector<int32_t>{1471, 1472, 1471, 1472}));
}

TEST_F(QueueTest, TwentyFiveFramesGetAFixedCount)
{
    g_title.settings.target_rate = kFrameRateDefault;
    for (int32_t mode : {1, 2, 4})
        for (int i = 0; i < 3; ++i) {
            g_audio_out_mode = mode;
            EXPECT_EQ(dues(1)[0], 1764);
        }
    g_audio_out_mode = 5;
    EXPECT_EQ(dues(1)[0], 1920);
}

// A plane whose line r holds bytes r * 10 + column (a different pattern
// per picture through `base`).
std::vector<uint8_t> pattern(int w, int h, int base)
{
    std::vector<uint8_t> p(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            p[size_t(r) * w + c] = uint8_t(base + r * 10 + c);
    return p;
}

TEST_F(QueueTest, FieldModesWeaveOrInterpolate)
{
    constexpr int w = 16, h = 8;
    geometry(w, h);
    g_decode_mode = kDecodeVideoOnly;
    struct Row {
        int32_t mode;
        // Line r of the second stored picture comes from: 'c' current,
        // 'p' previous, 'i' interpolated.
        const char* luma_lines;
    };
    const Row rows[] = {
        {kFieldAsDecoded, "cccccccc"},
        {kFieldWeaveTop, "cpcpcpcp"},
        {kFieldWeaveBottom, "pcpcpcpc"},
        {kFieldInterpolate, "cicicici"},
    };
    for (const Row& row : rows) {
        frame_queue_free();
        dvd_reset_queues();
        g_title.settings.field_mode = row.mode;
        auto y0 = pattern(w, h, 0), u0 = pattern(w / 2, h / 2, 1), v0 = pattern(w / 2, h / 2, 2);
        auto y1 = pattern(w, h, 100), u1 = pattern(w / 2, h / 2, 101), v1 = pattern(w / 2, h / 2, 102);
        dvd_picture_done(_FRAME_STORE{y0.data(), u0.data(), v0.data()}, 0);
        dvd_picture_done(_FRAME_STORE{y1.data(), u1.data(), v1.data()}, 1);
        ASSERT_EQ(g_frame_queue.count, 2);
        const _FRAME_INFO& first = g_frame_queue.slots[0];
        const _FRAME_INFO& second = g_frame_queue.slots[1];
        EXPECT_EQ(second.picture, 1);
        EXPECT_DOUBLE_EQ(second.time, 1 / 25.0);
        for (int r = 0; r < h; ++r) {
            const uint8_t* got = second.y + r * w;
            std::vector<uint8_t> want(w);
            switch (row.luma_lines[r]) {
            case 'c': std::memcpy(want.data(), y1.data() + r * w, w); break;
            case 'p': std::memcpy(want.data(), y0.data() + r * w, w); break;
            default:
                for (int c = 0; c < w; ++c)
                    want[size_t(c)] = r + 1 < h ? uint8_t((y1[size_t((r - 1) * w + c)] + y1[size_t((r + 1) * w + c)]) >> 1)
                                                : y1[size_t((r - 1) * w + c)];
            }
            EXPECT_EQ(std::vector<uint8_t>(got, got + w), want) << "mode " << row.mode << " line " << r;
        }
        // The first picture has no previous one: weave modes interpolate it.
        const bool interpolated = row.mode != kFieldAsDecoded;
        EXPECT_EQ(first.y[w + 3], interpolated ? uint8_t((y0[3] + y0[2 * w + 3]) >> 1) : y0[w + 3]);
        // Chroma follows the same line rule.
        const uint8_t chroma_line1 = second.u[w / 2];
        const uint8_t want1 = row.luma_lines[1] == 'c' ? u1[size_t(w / 2)]
                              : row.luma_lines[1] == 'p' ? u0[size_t(w / 2)]
                                                         : uint8_t((u1[0] + u1[size_t(w)]) >> 1);
        EXPECT_EQ(chroma_line1, want1) << "mode " << row.mode;
    }
}

TEST_F(QueueTest, LuminanceFilterAppliesOnArrival)
{
    geometry(16, 4);
    g_title.settings.field_mode = kFieldAsDecoded;
    g_title.settings.luma_filter = 1;
    g_title.settings.luma_gain = 256;
    g_title.settings.luma_offset = 0;
    std::vector<uint8_t> y(64, 100), u(16, 128), v(16, 128);
    y[5] = 200;
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 0);
    ASSERT_EQ(g_frame_queue.count, 1);
    EXPECT_EQ(g_frame_queue.slots[0].y[0], 200);
    EXPECT_EQ(g_frame_queue.slots[0].y[5], 255);
    EXPECT_EQ(g_frame_queue.slots[0].u[0], 128);
}

TEST_F(QueueTest, NearlyFullQueueMakesThePcmMatchThePictures)
{
    ScriptedCallouts callouts;
    geometry(16, 2);
    g_title.settings.field_mode = kFieldAsDecoded;
    std::vector<uint8_t> y(32), u(8), v(8);
    for (int i = 0; i < 49; ++i)
        dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, i);
    std::vector<int16_t> pcm(1000, 7);
    dvd_store_pcm(int32_t(pcm.size() * 2), pcm.data());
    ASSERT_EQ(g_pcm_queue.count, 1000);
    const int64_t given = ps_samples_given();
    // The 50th picture finds 49 queued: audio is made 50 pictures long.
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 49);
    EXPECT_EQ(g_frame_queue.count, 50);
    EXPECT_EQ(g_pcm_queue.count, 50 * 1764 * 2);
    EXPECT_EQ(g_pcm_queue.values[999], 7);
    EXPECT_EQ(g_pcm_queue.values[1000], 0);
    EXPECT_EQ(ps_samples_given() - given, 50 * 1764 - 500);
    EXPECT_TRUE(callouts.boxes.empty());
    // A 51st overflows: message 1 and fault 100.
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 50);
    EXPECT_EQ(g_frame_queue.count, 50);
    EXPECT_EQ(g_fault, kFaultNoPicture);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgFramesBufferOverflow));
}

TEST_F(QueueTest, SlowSourceAt48kHzIsClampedToTheQueue)
{
    geometry(16, 2);
    g_title.settings.field_mode = kFieldAsDecoded;
    g_audio_out_mode = 5;
    g_source_frame_rate = 24000.0 / 1001;
    std::vector<uint8_t> y(32), u(8), v(8);
    for (int i = 0; i < 50; ++i)
        dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, i);
    // 50 x 2002 x 2 values would pass the end of the 200000-value queue.
    EXPECT_EQ(g_pcm_queue.count, kPcmQueueValues);
}

TEST_F(QueueTest, PcmThatDoesNotFitIsDroppedWhole)
{
    std::vector<int16_t> big(kPcmQueueValues - 10, 1), more(20, 2);
    dvd_store_pcm(int32_t(big.size() * 2), big.data());
    dvd_store_pcm(int32_t(more.size() * 2), more.data());
    EXPECT_EQ(g_pcm_queue.count, kPcmQueueValues - 10);
    EXPECT_EQ(g_pcm_queue.dropped, 20);
    // Without audio enabled nothing is taken.
    ps_enable_audio(0);
    g_pcm_queue.count = 0;
    dvd_store_pcm(8, more.data());
    EXPECT_EQ(g_pcm_queue.count, 0);
}

TEST_F(QueueTest, AudioOnlyModeTakesNoPicture)
{
    geometry(16, 2);
    g_decode_mode = kDecodeAudioOnly;
    std::vector<uint8_t> y(32), u(8), v(8);
    for (int i = 0; i < 60; ++i)
        dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, i);
    EXPECT_EQ(g_frame_queue.count, 0);
    EXPECT_EQ(g_fault, kFaultNone);
}

TEST_F(QueueTest, ClosedTitleGivesNothing)
{
    ScriptedCallouts callouts;
    _FRAME_INFO frame;
    int32_t w = -1, h = -1, count = -1;
    const int16_t* pcm = nullptr;
    EXPECT_EQ(dvd_get_next_frame(&frame, &w, &h, &pcm, &count), 0);
    EXPECT_EQ(dvd_peek_frame(&frame, &w, &h), 0);
    EXPECT_EQ(dvd_seek_sector(0), 0);
    EXPECT_EQ(dvd_resync(0, 1), 0);
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(callouts.boxes.empty());
    dvd_close_title();
    dvd_close_title();
}

}  // namespace
