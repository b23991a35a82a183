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
#include "tests/engine/title/field_mode_model.h"
#include "tests/support/scripted_callouts.h"

namespace {

// Engine state is global and survives from test to test. SetUp therefore closes any title, empties
// both queues, and restores settings, modes, the fault, a 25 fps source rate and the stream table
// with audio enabled. Tests that loop over rows call SetUp again for each row.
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
    // Frees queued pictures and restores the decoder geometry and settings a test changed, so the
    // next test's geometry call starts from zeroed fields.
    void TearDown() override
    {
        frame_queue_free();
        dvd_reset_queues();
        // The cast assigns only the Mpeg2GeometryFields part of g_mpeg2 and leaves its other
        // members as they are.
        static_cast<Mpeg2GeometryFields&>(g_mpeg2) = Mpeg2GeometryFields{};
        g_title.settings = TitleSettings{};
        g_decode_mode = kDecodeAudioVideo;
    }
    void geometry(int w, int h) { pretend_decoder_geometry(w, h); }
    // Walks n frames through the samples-due rule as the hand-out does.
    std::vector<int32_t> dues(int n)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            // Each due is added to handed_out, and delivered is advanced before the next call;
            // this is what makes consecutive dues differ, as in 1471, 1472, 1471, 1472.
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
        // SetUp per row gives every row fresh settings and empty queues, so its totals start at
        // zero.
        SetUp();
        g_title.settings.target_rate = row.rate_index;
        g_audio_out_mode = row.out_mode;
        const FrameRate r = FrameRateTable[row.rate_index];
        // 100000 frames are enough for per-frame rounding to show as drift; long double holds
        // products such as 100000 × 48000 × 1001 exactly.
        const int n = 100000;
        const auto due = dues(n);
        // Frame k ends at the nearest sample, halves going down.
        int64_t total = 0;
        for (int k = 0; k < n; ++k) {
            total += due[size_t(k)];
            // ceil(x - 0.5) rounds halves down: 2.5 gives 2, 2.6 gives 3. With about 1471.47
            // samples per frame the totals are 1471, 2943, 4414 and 5886, that is dues of 1471,
            // 1472, 1471 and 1472.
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
    // At the default rate, out modes 1, 2 and 4 each give 1764 every frame and mode 5 gives 1920.
    // These are 44100 / 25 and 48000 / 25, the rates the previous test pairs with these modes.
    // Three calls per mode show the count does not vary.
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
        // The second argument is the picture number; with the 25 fps source rate from SetUp,
        // picture 1 lands at time 1/25.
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
    // With this gain and offset, the expectations map luma 100 to 200 and 200 to the 255 ceiling
    // and leave chroma at 128. The copy in the queue already carries the change as soon as the
    // picture is stored.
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
    // 49 pictures leave the queue one short of the 50 it accepts before overflowing.
    for (int i = 0; i < 49; ++i)
        dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, i);
    std::vector<int16_t> pcm(1000, 7);
    // The size is given in bytes: 1000 int16 values are 2000 bytes, while count counts values,
    // here 500 stereo samples.
    dvd_store_pcm(int32_t(pcm.size() * 2), pcm.data());
    ASSERT_EQ(g_pcm_queue.count, 1000);
    const int64_t given = ps_samples_given();
    // The 50th picture finds 49 queued: audio is made 50 pictures long.
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 49);
    EXPECT_EQ(g_frame_queue.count, 50);
    // Padding to 50 pictures of 1764 stereo samples gives 176400 values; the 1000 stored values
    // stay in front and zeros follow them.
    EXPECT_EQ(g_pcm_queue.count, 50 * 1764 * 2);
    EXPECT_EQ(g_pcm_queue.values[999], 7);
    EXPECT_EQ(g_pcm_queue.values[1000], 0);
    // Only the padding is counted as given: 88200 − 500 = 87700 stereo samples.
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
    // At 48 kHz and 24000/1001 pictures per second, each picture is due 48000 × 1001 / 24000 =
    // 2002 samples, so the 50th picture's padding asks for 200200 values.
    g_source_frame_rate = 24000.0 / 1001;
    std::vector<uint8_t> y(32), u(8), v(8);
    for (int i = 0; i < 50; ++i)
        dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, i);
    // 50 x 2002 x 2 values would pass the end of the 200000-value queue.
    EXPECT_EQ(g_pcm_queue.count, kPcmQueueValues);
}

TEST_F(QueueTest, PcmThatDoesNotFitIsDroppedWhole)
{
    // 10 values of room remain, so the 20-value store is refused entirely and counted in dropped.
    std::vector<int16_t> big(kPcmQueueValues - 10, 1), more(20, 2);
    dvd_store_pcm(int32_t(big.size() * 2), big.data());
    dvd_store_pcm(int32_t(more.size() * 2), more.data());
    EXPECT_EQ(g_pcm_queue.count, kPcmQueueValues - 10);
    EXPECT_EQ(g_pcm_queue.dropped, 20);
    // Without audio enabled nothing is taken.
    ps_enable_audio(0);
    // Emptying the count shows that this refusal comes from audio being disabled, not from a full
    // queue.
    g_pcm_queue.count = 0;
    dvd_store_pcm(8, more.data());
    EXPECT_EQ(g_pcm_queue.count, 0);
}

TEST_F(QueueTest, AudioOnlyModeTakesNoPicture)
{
    geometry(16, 2);
    g_decode_mode = kDecodeAudioOnly;
    std::vector<uint8_t> y(32), u(8), v(8);
    // 60 pictures exceed the 50 that would otherwise overflow, yet none is queued and no fault is
    // set.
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
    // Each call returns 0 without writing its outputs, so w stays -1; closing an already closed
    // title twice is accepted.
    EXPECT_EQ(dvd_get_next_frame(&frame, &w, &h, &pcm, &count), 0);
    EXPECT_EQ(dvd_peek_frame(&frame, &w, &h), 0);
    EXPECT_EQ(dvd_seek_sector(0), 0);
    EXPECT_EQ(dvd_resync(0, 1), 0);
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(callouts.boxes.empty());
    dvd_close_title();
    dvd_close_title();
}

TEST_F(QueueTest, EveryFieldModeHoldsOverPicturesAndOddLineCounts)
{
    // 6 lines of luma give 3 of chroma: an odd count, whose last line has
    // no pair.
    constexpr int w = 32, h = 6;
    geometry(w, h);
    g_decode_mode = kDecodeVideoOnly;
    for (int32_t mode : {kFieldAsDecoded, kFieldWeaveTop, kFieldWeaveBottom, kFieldInterpolate}) {
        frame_queue_free();
        dvd_reset_queues();
        g_title.settings.field_mode = mode;
        std::vector<std::vector<uint8_t>> y, u, v;
        // Six pictures, with pops after pictures 1, 3 and 5, leave three queued; which pictures
        // they are is read from each slot's picture number.
        for (int k = 0; k < 6; ++k) {
            y.push_back(pattern(w, h, 37 * k));
            u.push_back(pattern(w / 2, h / 2, 37 * k + 1));
            v.push_back(pattern(w / 2, h / 2, 37 * k + 2));
            dvd_picture_done(_FRAME_STORE{y[size_t(k)].data(), u[size_t(k)].data(), v[size_t(k)].data()}, k);
            // Taking every second picture gives blocks back to be reused
            // (picture 4 is stored in picture 0's block).
            if (k % 2 == 1)
                dvd_pop_frame(nullptr);
        }
        ASSERT_EQ(g_frame_queue.count, 3);
        for (int i = 0; i < 3; ++i) {
            const _FRAME_INFO& f = g_frame_queue.slots[i];
            const size_t k = size_t(f.picture);
            // The model gets picture k − 1 as the previous one even when that picture has already
            // been popped, so the weave cannot rely on the previous picture still being queued.
            const std::vector<uint8_t>* before_y = k > 0 ? &y[k - 1] : nullptr;
            const std::vector<uint8_t>* before_u = k > 0 ? &u[k - 1] : nullptr;
            const std::vector<uint8_t>* before_v = k > 0 ? &v[k - 1] : nullptr;
            EXPECT_EQ(std::vector<uint8_t>(f.y, f.y + w * h), expected_plane(y[k], before_y, w, h, mode))
                << "mode " << mode << " picture " << k;
            EXPECT_EQ(std::vector<uint8_t>(f.u, f.u + w * h / 4), expected_plane(u[k], before_u, w / 2, h / 2, mode))
                << "mode " << mode << " picture " << k;
            EXPECT_EQ(std::vector<uint8_t>(f.v, f.v + w * h / 4), expected_plane(v[k], before_v, w / 2, h / 2, mode))
                << "mode " << mode << " picture " << k;
        }
    }
}

TEST_F(QueueTest, BlocksOfPicturesTakenAreReusedUntilClose)
{
    geometry(16, 4);
    g_decode_mode = kDecodeVideoOnly;
    g_title.settings.field_mode = kFieldAsDecoded;
    auto y = pattern(16, 4, 0), u = pattern(8, 2, 1), v = pattern(8, 2, 2);
    const _FRAME_STORE planes{y.data(), u.data(), v.data()};
    dvd_picture_done(planes, 0);
    dvd_picture_done(planes, 1);
    uint8_t* const first = g_frame_queue.slots[0].y;
    uint8_t* const second = g_frame_queue.slots[1].y;
    // Aligned for the scalers' vector loads, the chroma planes as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_frame_queue.slots[0].u) % 64, 0u);
    dvd_pop_frame(nullptr);   // the first is handed out
    dvd_pop_frame(nullptr);   // the second is handed out, the first comes back
    EXPECT_EQ(g_frame_queue.blocks.spare, std::vector<uint8_t*>{first});
    dvd_picture_done(planes, 2);
    EXPECT_EQ(g_frame_queue.slots[0].y, first);
    EXPECT_TRUE(g_frame_queue.blocks.spare.empty());
    EXPECT_EQ(std::vector<uint8_t>(first, first + 64), y);
    // A seek keeps the blocks for the pictures after it; the close frees them.
    frame_queue_free();
    // After frame_queue_free, both blocks in use wait as spares: the queued picture 2 and the
    // handed-out picture 1. The next picture reuses one of them instead of allocating.
    EXPECT_EQ(g_frame_queue.blocks.spare.size(), 2u);
    EXPECT_EQ(g_frame_queue.count, 0);
    dvd_picture_done(planes, 0);
    EXPECT_EQ(g_frame_queue.slots[0].y, second);
    dvd_close_title();
    EXPECT_TRUE(g_frame_queue.blocks.spare.empty());
    EXPECT_EQ(g_frame_queue.slots[0].y, nullptr);
}

TEST_F(QueueTest, BlocksOfAnEarlierSizeAreFreedNotReused)
{
    geometry(16, 4);
    g_decode_mode = kDecodeVideoOnly;
    g_title.settings.field_mode = kFieldAsDecoded;
    auto y = pattern(16, 4, 0), u = pattern(8, 2, 1), v = pattern(8, 2, 2);
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 0);
    dvd_picture_done(_FRAME_STORE{y.data(), u.data(), v.data()}, 1);
    dvd_pop_frame(nullptr);
    // The size changes while a small picture is handed out and one queued.
    geometry(32, 8);
    auto big_y = pattern(32, 8, 50), big_u = pattern(16, 4, 51), big_v = pattern(16, 4, 52);
    const _FRAME_STORE big{big_y.data(), big_u.data(), big_v.data()};
    dvd_picture_done(big, 2);
    dvd_pop_frame(nullptr);   // gives back the handed-out small block
    dvd_pop_frame(nullptr);   // gives back the queued small block
    EXPECT_TRUE(g_frame_queue.blocks.spare.empty());
    // Only blocks of the new size are handed to the new pictures (a small
    // one would be written past its end).
    for (int k = 3; k < 6; ++k)
        dvd_picture_done(big, k);
    // The 256-byte luma and 64-byte chroma planes of each big picture must come back intact.
    ASSERT_EQ(g_frame_queue.count, 3);
    for (int i = 0; i < 3; ++i) {
        const _FRAME_INFO& f = g_frame_queue.slots[i];
        EXPECT_EQ(std::vector<uint8_t>(f.y, f.y + 256), big_y);
        EXPECT_EQ(std::vector<uint8_t>(f.v, f.v + 64), big_v);
    }
}

}  // namespace
