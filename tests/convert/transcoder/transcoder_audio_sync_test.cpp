// The audio clock rule on a real MP2 encoder: silence put in front of the
// first PCM when the audio starts late, PCM dropped when it starts early,
// the cap on one insertion, the dead band, the clock-driven mode without
// correction, and the padded last frame.
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "convert/transcoder_state.h"
#include "tests/support/fixtures.h"

namespace {

class SilentReporter : public ConversionReporter {
public:
    int message_box(const char*, const char*, unsigned) override { return 1; }
};

// An MP2 stream at 44100 Hz stereo in a file of its own, fed as a run feeds it.
struct AudioRig {
    explicit AudioRig(int sync_method)
    {
        job.audio_sync_method = sync_method;
        run.job = &job;
        run.input = &input;
        run.reporter = &reporter;
        run.pcm_rate = 44100;
        path = test_temp_path("audio-sync.mp2");
        avformat_alloc_output_context2(&run.container, nullptr, "mp2", path.c_str());
        avio_open(&run.container->pb, path.c_str(), AVIO_FLAG_WRITE);
        ost = std::make_unique<_OUTPUT_STREAM>();
        ost->codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        ost->encoder = avcodec_alloc_context3(ost->codec);
        AVCodecContext* c = ost->encoder;
        c->sample_rate = 44100;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->bit_rate = 192000;
        c->time_base = AVRational{1, 44100};
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&c->ch_layout, &stereo);
        opened = avcodec_open2(c, ost->codec, nullptr) == 0;
        ost->stream = avformat_new_stream(run.container, nullptr);
        avcodec_parameters_from_context(ost->stream->codecpar, c);
        ost->stream->time_base = c->time_base;
        opened = opened && avformat_write_header(run.container, nullptr) >= 0;
        ost->fifo = av_audio_fifo_alloc(c->sample_fmt, 2, 4096);
        swr_alloc_set_opts2(&ost->audio_resampler, &stereo, AV_SAMPLE_FMT_S16, 44100, &stereo,
                            AV_SAMPLE_FMT_S16, 44100, 0, nullptr);
        opened = opened && swr_init(ost->audio_resampler) == 0;
    }
    ~AudioRig()
    {
        av_write_trailer(run.container);
        avio_closep(&run.container->pb);
        avformat_free_context(run.container);
        std::filesystem::remove(path);
    }
    // Samples made so far: encoded and waiting in the FIFO.
    int64_t total() const { return ost->sync_pts + av_audio_fifo_size(ost->fifo); }

    _JOB_OPTIONS job;
    ConversionInput input;
    SilentReporter reporter;
    TranscodeRun run;
    std::unique_ptr<_OUTPUT_STREAM> ost;
    std::string path;
    bool opened = false;
};

TEST(TranscoderAudioSync, StartOfRunSilenceAndDrift)
{
    struct Row {
        const char* name;
        int sync_method;
        int64_t clock;        // microseconds
        int64_t sync_pts;     // samples already encoded
        bool start;           // the audio start flag
        int64_t total;        // samples made after one picture's 1764
        bool start_after;
    };
    const Row rows[] = {
        {"late audio: 0.5 s of silence first", 1, 500000, 0, true, 22050 + 1764, false},
        {"early audio: 1000 samples dropped", 1, 0, 1000, true, 1000 + 764, false},
        {"everything dropped: the flag stays", 1, 0, 5000, true, 5000, true},
        {"one insertion at most 32768 samples", 1, 1000000, 0, true, 32768, true},
        {"within 50 samples: nothing changes", 1, 1000, 0, true, 1764, true},
        {"after the start: no insertion", 1, 500000, 0, false, 1764, false},
        {"clock-driven position without correction", 0, 500000, 0, true, 22050 + 1764, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AudioRig rig(row.sync_method);
        ASSERT_TRUE(rig.opened);
        rig.run.clock = row.clock;
        rig.run.audio_start = row.start;
        rig.ost->sync_pts = row.sync_pts;
        const std::vector<int16_t> pcm(2 * 1764, 1000);
        EncodeAudioFrame(rig.run, pcm.data(), int(pcm.size()), *rig.ost);
        EXPECT_EQ(rig.total(), row.total);
        EXPECT_EQ(rig.run.audio_start, row.start_after);
    }
}

TEST(TranscoderAudioSync, LastFrameIsPaddedWithSilence)
{
    AudioRig rig(1);
    ASSERT_TRUE(rig.opened);
    const std::vector<int16_t> pcm(2 * 1000, 1000);
    EncodeAudioFrame(rig.run, pcm.data(), int(pcm.size()), *rig.ost);
    EXPECT_EQ(rig.ost->sync_pts, 0);
    EXPECT_EQ(av_audio_fifo_size(rig.ost->fifo), 1000);
    DrainEncoder(rig.run, *rig.ost);
    EXPECT_EQ(rig.ost->sync_pts, 1152);
    EXPECT_EQ(av_audio_fifo_size(rig.ost->fifo), 0);
    EXPECT_GT(rig.job.audio_size, 0);
}

}  // namespace
