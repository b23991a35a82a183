// The demultiplexer's audio path: LPCM against ffmpeg's decode, the
// accepted-type rule, the start delay from time stamps, the delay rule,
// the A/V drift readings, MPEG audio stream selection and rate conversion.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/subpic/subpic.h"
#include "engine/video/mpeg2_state.h"
#include "tests/engine/demux/demux_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/ps_builder.h"
#include "tests/support/scripted_callouts.h"

namespace {

class DemuxAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        PcmRecorder::samples().clear();
        g_decode_mode = kDecodeAudioVideo;
        g_audio_out_mode = 5;   // 48 kHz kept
        ps_set_pcm_sink(PcmRecorder::sink);
    }
    void TearDown() override
    {
        ps_set_pcm_sink(nullptr);
        ps_set_selection(0, kPsAcceptAny, -1, 0);
        ps_reset_streams();
        g_audio_out_mode = 1;
        g_fault = kFaultNone;
    }
    // Demultiplexes the whole file with `audio` selected and accepted as
    // `accepted`; audio enabled from the start, or only once the first
    // video packet was met (as the title decoder does at its first I
    // picture).
    void run(const char* name, int32_t audio, int32_t accepted, bool enable_after_video = false)
    {
        data = read_file(fixture_path(name));
        ASSERT_FALSE(data.empty());
        open_program_stream(data);
        ps_set_selection(audio, accepted, -1, 0);
        if (!enable_after_video)
            ps_enable_audio(1);
        ps_init_bits();
        if (enable_after_video)
            ps_enable_audio(1);
        read_all_bytes();
        EXPECT_EQ(g_fault, kFaultEndOfData);
    }
    const std::vector<int16_t>& pcm() { return PcmRecorder::samples(); }
    std::vector<uint8_t> data;
};

TEST_F(DemuxAudio, Lpcm16EqualsFfmpegDecode)
{
    run("lpcm16.mpg", 0, kPsAcceptLpcm);
    const auto oracle = read_file(fixture_path("ps-oracles/lpcm16.s16"));
    ASSERT_EQ(pcm().size() * 2, oracle.size());
    EXPECT_EQ(std::memcmp(pcm().data(), oracle.data(), oracle.size()), 0);
}

TEST_F(DemuxAudio, Lpcm24EqualsFfmpegDecodeReducedTo16Bits)
{
    run("lpcm24.mpg", 0, kPsAcceptAny);
    EXPECT_EQ(ps_accepted_type(), kPsAcceptLpcm);
    const auto oracle = read_file(fixture_path("ps-oracles/lpcm24.s32"));
    ASSERT_EQ(pcm().size() * 4, oracle.size());
    for (size_t i = 0; i < pcm().size(); ++i) {
        int32_t v;
        std::memcpy(&v, oracle.data() + 4 * i, 4);
        ASSERT_EQ(pcm()[i], int16_t(v >> 16)) << "value " << i;
    }
}

TEST_F(DemuxAudio, AcceptedAc3PassesLpcmOver)
{
    run("lpcm16.mpg", 0, kPsAcceptAc3);
    EXPECT_TRUE(pcm().empty());
    EXPECT_EQ(ps_stream_type(0), kPsTypeLpcm);
}

TEST_F(DemuxAudio, UnselectedStreamGivesNothing)
{
    run("lpcm16.mpg", 1, kPsAcceptAny);
    EXPECT_TRUE(pcm().empty());
    EXPECT_EQ(ps_accepted_type(), kPsAcceptAny);
}

TEST_F(DemuxAudio, LateAudioStartsWithItsDelayInSilence)
{
    run("lpcm-late.mpg", 0, kPsAcceptLpcm, true);
    const auto times = read_start_times(fixture_path("ps-oracles/lpcm-late.start"));
    ASSERT_TRUE(times.count("audio") && times.count("video"));
    const long expected = std::lround((times.at("audio") - times.at("video")) * 48000);
    ASSERT_GT(expected, 20000);
    size_t leading = 0;
    while (leading < pcm().size() / 2 && pcm()[2 * leading] == 0 && pcm()[2 * leading + 1] == 0)
        ++leading;
    // The sine itself starts at zero: one more silent sample at most.
    EXPECT_GE(long(leading), expected);
    EXPECT_LE(long(leading), expected + 1);
}

TEST_F(DemuxAudio, DelayRuleDropsAndInsertsWholeBytes)
{
    std::vector<int16_t> payload(300);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = int16_t(i + 1);
    // -1000 bytes with 600-byte payloads: the first payload is dropped
    // whole, 400 bytes of the second.
    int64_t delay = -1000;
    ps_hand_on(delay, payload.data(), 600, 48000, false);
    EXPECT_TRUE(pcm().empty());
    EXPECT_EQ(delay, -400);
    ps_hand_on(delay, payload.data(), 600, 48000, false);
    EXPECT_EQ(delay, 0);
    ASSERT_EQ(pcm().size(), 100u);
    EXPECT_EQ(pcm()[0], 201);
    // A positive delay is silence first; counted in samples given.
    PcmRecorder::samples().clear();
    ps_reset_streams();
    delay = 40;
    ps_hand_on(delay, payload.data(), 8, 48000, true);
    ASSERT_EQ(pcm().size(), 24u);
    EXPECT_EQ(std::count(pcm().begin(), pcm().begin() + 20, 0), 20);
    EXPECT_EQ(pcm()[20], 1);
    EXPECT_EQ(ps_samples_given(), 12);
    // A corrupt time stamp inserts at most five seconds.
    PcmRecorder::samples().clear();
    delay = int64_t(48000) * 4 * 3600;
    ps_hand_on(delay, payload.data(), 4, 48000, false);
    EXPECT_EQ(pcm().size(), size_t(48000) * 2 * kPsMaxDelaySeconds + 2);
}

TEST_F(DemuxAudio, DriftReadingsApplyTheBestOfFourAboveThreshold)
{
    struct Round {
        std::vector<int64_t> readings;
        int64_t applied;
    };
    const Round rounds[] = {
        {{2000, -1800, 1700, 1600}, 1600},
        {{-3000, 1500, 2500, -1600}, 0},
        {{-1501, 3000, 4000, 5000}, -1501},
    };
    g_mpeg2.mpeg2 = 1;
    g_source_frame_rate = 25.0;
    ps_set_selection(0, kPsAcceptAny, -1, 1);
    for (const auto& round : rounds) {
        for (size_t i = 0; i < round.readings.size(); ++i) {
            // Picture 25 at 25 fps: 48000 samples due; equal time stamps.
            ps_note_i_picture(25);
            ps_update_audio_delay(48000, int32_t(48000 - round.readings[i]));
            const int64_t expected = i + 1 < round.readings.size() ? 0 : round.applied * 4;
            EXPECT_EQ(g_ps.streams.pending_delay, expected) << "reading " << i;
        }
    }
    // Right after open or seek (picture 0) the time stamps alone decide.
    g_ps.streams.audio_pts = 90000 + 45000;
    g_ps.streams.video_pts = 90000;
    ps_note_i_picture(0);
    ps_update_audio_delay(48000, 0);
    EXPECT_EQ(g_ps.streams.pending_delay, 24000 * 4);
    g_mpeg2.mpeg2 = 0;
}

TEST_F(DemuxAudio, WrappedTimeStampsGiveASmallDelay)
{
    // Audio just after the 33-bit wrap, video just before it.
    g_ps.streams.audio_pts = 900;
    g_ps.streams.video_pts = (int64_t(1) << 33) - 900;
    ps_note_i_picture(0);
    ps_update_audio_delay(48000, 0);
    EXPECT_EQ(g_ps.streams.pending_delay, 960 * 4);
}

// Zero crossings per second of the left channel: about twice the tone.
double crossings_per_second(const std::vector<int16_t>& pcm, int rate)
{
    int n = 0;
    for (size_t i = 2; i < pcm.size(); i += 2)
        if ((pcm[i - 2] < 0) != (pcm[i] < 0))
            ++n;
    return n / (double(pcm.size() / 2) / rate);
}

TEST_F(DemuxAudio, OnlyTheSelectedMpegAudioStreamIsDecoded)
{
    // 0xC0: 440 Hz stereo, 0xC1: 1 kHz mono, 2 s each at 48 kHz.
    struct Case {
        int32_t stream;
        double tone;
    };
    for (const Case c : {Case{0, 440.0}, Case{1, 1000.0}}) {
        SCOPED_TRACE(c.stream);
        PcmRecorder::samples().clear();
        run("mpeg1-2mp2.mpg", c.stream, kPsAcceptAny);
        EXPECT_EQ(ps_accepted_type(), kPsAcceptMpa);
        EXPECT_NEAR(double(pcm().size() / 2), 2.0 * 48000, 2 * 1152);
        EXPECT_NEAR(crossings_per_second(pcm(), 48000), 2 * c.tone, 0.05 * c.tone);
    }
}

TEST_F(DemuxAudio, MpegAudioAt441IsConvertedToTheOutputRate)
{
    // VideoCD audio is 44.1 kHz: kept for 44.1 kHz output, converted for 48 kHz.
    struct Case {
        int32_t mode;
        int rate;
    };
    for (const Case c : {Case{5, 48000}, Case{1, 44100}}) {
        SCOPED_TRACE(c.mode);
        PcmRecorder::samples().clear();
        g_audio_out_mode = c.mode;
        run("vcd.mpg", 0, kPsAcceptAny);
        EXPECT_NEAR(double(pcm().size() / 2), 2.0 * c.rate, 0.03 * c.rate);
        EXPECT_NEAR(crossings_per_second(pcm(), c.rate), 880.0, 30.0);
    }
}

TEST_F(DemuxAudio, Ac3StreamsGiveOneFrameOfPcmPerFrame)
{
    // dvd1-a.mpg: 0x80 stereo, 0x81 mono; ffprobe counts the frames.
    for (int32_t stream : {0, 1}) {
        SCOPED_TRACE(stream);
        PcmRecorder::samples().clear();
        const auto frames = read_file(fixture_path("ps-oracles/dvd1-a.ac3frames." + std::to_string(stream)));
        const long count = std::atol(std::string(frames.begin(), frames.end()).c_str());
        ASSERT_GT(count, 100);
        run("dvd1-a.mpg", stream, kPsAcceptAc3);
        EXPECT_EQ(long(pcm().size()), count * 1536 * 2);
        EXPECT_EQ(ps_stream_type(stream), kPsTypeAc3);
    }
}

TEST_F(DemuxAudio, SubpictureUnitsKeepTheirPacketTimes)
{
    // subs.mpg: stream 0x20 shows a bar at 0.5-1.5 s and 2.0-2.8 s after
    // the video's start (0.54 s); the last unit stays on hand.
    const auto times = read_start_times(fixture_path("ps-oracles/subs.start"));
    ASSERT_TRUE(times.count("video"));
    subpic_set_options(0, 1, 0);
    subpic_set_picture_geometry(720, 576, 1);
    subpic_init();
    data = read_file(fixture_path("subs.mpg"));
    open_program_stream(data);
    ps_set_selection(0, kPsAcceptAny, 0, 0);
    ps_init_bits();
    read_all_bytes();
    double first = -1, last = -1;
    for (int centis = 0; centis < 600; ++centis) {
        if (subpic_is_shown_at(centis / 100.0)) {
            if (first < 0)
                first = centis / 100.0;
            last = centis / 100.0;
        }
    }
    // The unit's start is its packet's time stamp; its end is the
    // subpicture decoder's business.
    const double start = times.at("video") + 2.0;
    EXPECT_NEAR(first, start, 0.03);
    EXPECT_GT(last, start + 0.5);
    subpic_free_planes();
    subpic_set_options(-1, 1, 0);
}

TEST_F(DemuxAudio, UnsupportedLpcmFormatShowsMessage3)
{
    ScriptedCallouts callouts;
    ps_reset_streams();
    const uint8_t payload[8] = {};
    // Quantisation code 3 does not exist.
    EXPECT_EQ(ps_copy_payload(payload, 8, 0xC1), 0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgAudioFormatNotSupported));
}

}  // namespace
