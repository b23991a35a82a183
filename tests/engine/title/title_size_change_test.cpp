// A stream whose picture size changes (352x288, 720x576, 352x288 again) in
// the weave field modes, which take half of every picture from the one
// before: through the title decoder, which keeps the first sequence's
// geometry for the whole title, and through the frame queue handed
// libavcodec's pictures at their own sizes.
#include <string>
#include <vector>

#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "tests/engine/title/field_mode_model.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"

namespace {

constexpr const char* kStream = "size-change/small-large-small.mpg";

std::string size_text(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// Every picture of the stream's title in one field mode, with the size
// the hand-out gave for it.
struct DecodedTitle {
    std::vector<OraclePicture> pictures;
    std::vector<int32_t> numbers;
};

DecodedTitle decode_title(int32_t field_mode)
{
    DecodedTitle out;
    dvd_set_decode_mode(kDecodeVideoOnly);
    TitleSource source = loose_source({kStream});
    TitleOpenArgs args;
    source.fill(args);
    args.field_mode = field_mode;
    TitleOpenResult info;
    EXPECT_EQ(dvd_open_title(args, &info), 1) << LastErrorText;
    _FRAME_INFO frame;
    int32_t w = 0, h = 0, count = 0;
    const int16_t* pcm = nullptr;
    while (dvd_get_next_frame(&frame, &w, &h, &pcm, &count)) {
        OraclePicture p;
        p.width = w;
        p.height = h;
        const size_t luma = size_t(w) * size_t(h);
        p.y.assign(frame.y, frame.y + luma);
        p.u.assign(frame.u, frame.u + luma / 4);
        p.v.assign(frame.v, frame.v + luma / 4);
        out.pictures.push_back(std::move(p));
        out.numbers.push_back(frame.picture);
    }
    dvd_close_title();
    dvd_free_titles();
    dvd_set_decode_mode(kDecodeAudioVideo);
    return out;
}

std::vector<std::string> sizes_of(const std::vector<OraclePicture>& pictures)
{
    std::vector<std::string> sizes;
    for (const OraclePicture& p : pictures)
        sizes.push_back(size_text(p.width, p.height));
    return sizes;
}

// Each plane of `got` against the field mode's rule over `now` and the
// picture before it (null: none to weave with).
void expect_field_mode(const OraclePicture& got, const OraclePicture& now, const OraclePicture* before,
                       int32_t mode, size_t k)
{
    const int w = now.width, h = now.height;
    EXPECT_EQ(got.y, expected_plane(now.y, before ? &before->y : nullptr, w, h, mode)) << "picture " << k;
    EXPECT_EQ(got.u, expected_plane(now.u, before ? &before->u : nullptr, w / 2, h / 2, mode)) << "picture " << k;
    EXPECT_EQ(got.v, expected_plane(now.v, before ? &before->v : nullptr, w / 2, h / 2, mode)) << "picture " << k;
}

// Within a title the geometry is the first sequence header's: the large
// sequence is decoded into 352x288 planes (writing nothing outside them,
// which the sanitizers watch), and the weave goes on across the sequences.
// The small sequences' pictures are libavcodec's; it drops the last
// picture of a sequence whose successor changes the size, so its 16
// pictures are ours 0-4, 6-10 (at 720x576) and 12-17.
TEST(TitleSizeChange, TheFirstSequencesSizeHoldsAndTheWeaveFollowsTheDecodedPictures)
{
    ScriptedCallouts callouts;
    const DecodedTitle decoded = decode_title(kFieldAsDecoded);
    ASSERT_EQ(decoded.pictures.size(), 18u);
    EXPECT_EQ(sizes_of(decoded.pictures), std::vector<std::string>(18, "352x288"));
    const OracleMedia oracle = oracle_decode(fixture_path(kStream).string(), -1);
    ASSERT_EQ(oracle.pictures.size(), 16u);
    std::vector<std::string> oracle_sizes(5, "352x288");
    oracle_sizes.insert(oracle_sizes.end(), 5, "720x576");
    oracle_sizes.insert(oracle_sizes.end(), 6, "352x288");
    EXPECT_EQ(sizes_of(oracle.pictures), oracle_sizes);
    const std::pair<size_t, size_t> same_pictures[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {12, 10},
                                                       {13, 11}, {14, 12}, {15, 13}, {16, 14}, {17, 15}};
    for (const auto& [ours, theirs] : same_pictures)
        EXPECT_GE(picture_psnr(decoded.pictures[ours], oracle.pictures[theirs]), 40.0) << "picture " << ours;

    for (int32_t mode : {kFieldWeaveTop, kFieldWeaveBottom}) {
        SCOPED_TRACE("field mode " + std::to_string(mode));
        const DecodedTitle woven = decode_title(mode);
        ASSERT_EQ(woven.pictures.size(), 18u);
        EXPECT_EQ(sizes_of(woven.pictures), std::vector<std::string>(18, "352x288"));
        for (size_t k = 0; k < woven.pictures.size(); ++k) {
            EXPECT_EQ(woven.numbers[k], int32_t(k));
            expect_field_mode(woven.pictures[k], decoded.pictures[k], k > 0 ? &decoded.pictures[k - 1] : nullptr,
                              mode, k);
        }
    }
    EXPECT_TRUE(callouts.boxes.empty());
}

// The frame queue on its own takes the size of each picture as it comes:
// the first picture at a new size has nothing of its size to weave with
// and is interpolated, and the store of the previous picture's field is
// made again at the new size (weaving from the old one would read and
// write past it).
TEST(FrameQueueSizeChange, WeaveModesStartAgainAtEveryNewSize)
{
    const OracleMedia oracle = oracle_decode(fixture_path(kStream).string(), -1);
    ASSERT_EQ(oracle.pictures.size(), 16u);
    dvd_close_title();
    g_title.settings = TitleSettings{};
    g_decode_mode = kDecodeVideoOnly;
    g_fault = kFaultNone;
    g_source_frame_rate = 25.0;
    for (int32_t mode : {kFieldWeaveTop, kFieldWeaveBottom}) {
        SCOPED_TRACE("field mode " + std::to_string(mode));
        frame_queue_free();
        dvd_reset_queues();
        g_title.settings.field_mode = mode;
        std::vector<std::string> stored_sizes;
        for (size_t k = 0; k < oracle.pictures.size(); ++k) {
            OraclePicture now = oracle.pictures[k];
            pretend_decoder_geometry(now.width, now.height);
            dvd_picture_done(_FRAME_STORE{now.y.data(), now.u.data(), now.v.data()}, int32_t(k));
            ASSERT_EQ(g_frame_queue.count, 1);
            const _FRAME_INFO& f = g_frame_queue.slots[0];
            const size_t luma = size_t(g_mpeg2.coded_width) * size_t(g_mpeg2.coded_height);
            OraclePicture got;
            got.y.assign(f.y, f.y + luma);
            got.u.assign(f.u, f.u + luma / 4);
            got.v.assign(f.v, f.v + luma / 4);
            stored_sizes.push_back(size_text(g_mpeg2.coded_width, g_mpeg2.coded_height));
            const OraclePicture* before = k > 0 ? &oracle.pictures[k - 1] : nullptr;
            if (before && (before->width != now.width || before->height != now.height))
                before = nullptr;
            expect_field_mode(got, now, before, mode, k);
            dvd_pop_frame(nullptr);
        }
        EXPECT_EQ(stored_sizes, sizes_of(oracle.pictures));
    }
    frame_queue_free();
    dvd_reset_queues();
    static_cast<Mpeg2GeometryFields&>(g_mpeg2) = Mpeg2GeometryFields{};
    g_title.settings = TitleSettings{};
    g_decode_mode = kDecodeAudioVideo;
}

}  // namespace
