// Every profile, applied to a job as a new source gets it, must open its
// encoders and container in the installed FFmpeg and write a file that
// libavformat reads back with the streams the profile asked for.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "convert/option_codecs.h"
#include "convert/output_profiles.h"

namespace {

// Holds one output stream's encoder, the container stream it writes to, and the next pts in the
// encoder's time base. For video that pts counts pictures; for audio it counts samples. The
// destructor frees only the encoder context. The AVStream is freed with the container by
// avformat_free_context.
struct Stream {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    int64_t next_pts = 0;
    ~Stream() { avcodec_free_context(&codec); }
};

std::string error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Copies every name/value pair of the job's codec_template into a new dictionary that the caller
// must free. An empty template gives nullptr, which avcodec_open2 accepts as no options.
AVDictionary* codec_options(const _JOB_OPTIONS& job)
{
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : job.codec_template)
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    return options;
}

// Opens an encoder the way a conversion sets it up from the job's fields.
std::string open_video(const _JOB_OPTIONS& job, AVFormatContext* container, Stream* out)
{
    const AVCodec* encoder = FindJobEncoder(job.video_codec_name, job.video_codec_id);
    if (!encoder)
        return "no video encoder for " + job.video_codec_name;
    out->codec = avcodec_alloc_context3(encoder);
    AVCodecContext* c = out->codec;
    c->width = job.frame_width;
    c->height = job.frame_height;
    // The time base is the inverse of the frame rate, so each pts step is one picture. For
    // example, frame_rate 30000 with base 1001 gives a time base of 1001/30000.
    c->time_base = AVRational{job.frame_rate_base, job.frame_rate};
    c->framerate = AVRational{job.frame_rate, job.frame_rate_base};
    // A negative pixel_format means the job names none, so the encoder's first listed format is
    // used.
    c->pix_fmt = job.pixel_format >= 0 ? static_cast<AVPixelFormat>(job.pixel_format)
                                       : encoder->pix_fmts[0];
    c->bit_rate = job.video_bit_rate;
    c->gop_size = job.gop_size;
    c->rc_max_rate = job.rc_max_rate;
    c->rc_min_rate = job.rc_min_rate;
    c->rc_buffer_size = job.rc_buffer_size;
    // This flag must be set before avcodec_open2, because the encoder decides then whether to put
    // its headers in extradata for the container.
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = codec_options(job);
    // avcodec_open2 removes the entries it consumes from options. Whatever is left is freed on the
    // next line either way.
    int result = avcodec_open2(c, encoder, &options);
    av_dict_free(&options);
    if (result < 0)
        return std::string("video encoder refused: ") + error_text(result);
    // The stream is added only after the encoder opens, so a refused encoder leaves the container
    // without it. The parameters are copied after opening so they include any extradata the
    // encoder made.
    out->stream = avformat_new_stream(container, nullptr);
    avcodec_parameters_from_context(out->stream->codecpar, c);
    out->stream->time_base = c->time_base;
    return "";
}

std::string open_audio(const _JOB_OPTIONS& job, AVFormatContext* container, Stream* out)
{
    const AVCodec* encoder = FindJobEncoder(job.audio_codec_name, job.audio_codec_id);
    if (!encoder)
        return "no audio encoder for " + job.audio_codec_name;
    out->codec = avcodec_alloc_context3(encoder);
    AVCodecContext* c = out->codec;
    c->sample_rate = job.audio_sample_rate;
    av_channel_layout_default(&c->ch_layout, job.audio_channels);
    c->sample_fmt = encoder->sample_fmts[0];
    c->bit_rate = job.audio_bit_rate;
    // A time base of 1/sample_rate makes pts count samples. At 48000 Hz, a 1024-sample frame
    // advances pts by 1024.
    c->time_base = AVRational{1, job.audio_sample_rate};
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, encoder, nullptr);
    if (result < 0)
        return std::string("audio encoder refused: ") + error_text(result);
    out->stream = avformat_new_stream(container, nullptr);
    avcodec_parameters_from_context(out->stream->codecpar, c);
    out->stream->time_base = c->time_base;
    return "";
}

// Sends one frame, or nullptr to start flushing, then writes every packet the encoder has ready.
// Timestamps are rescaled because avformat_write_header may give the stream a different time base
// than the encoder's.
void drain(Stream* s, AVFormatContext* container, AVFrame* frame)
{
    avcodec_send_frame(s->codec, frame);
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(s->codec, packet) == 0) {
        av_packet_rescale_ts(packet, s->codec->time_base, s->stream->time_base);
        packet->stream_index = s->stream->index;
        av_interleaved_write_frame(container, packet);
    }
    av_packet_free(&packet);
}

// Assumes an 8-bit planar layout with two chroma planes at half width and half height. Luma shifts
// by 3 per picture so that consecutive pictures differ; for example, index 2 at (1,1) writes 8.
void fill_video(AVFrame* frame, int index)
{
    av_frame_make_writable(frame);
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x + y + index * 3);
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < frame->height / 2; ++y)
            for (int x = 0; x < frame->width / 2; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(128 + plane * 10);
}

void fill_audio(AVFrame* frame, int64_t first_sample)
{
    av_frame_make_writable(frame);
    for (int i = 0; i < frame->nb_samples; ++i) {
        // A 440 Hz tone at 0.3 of full scale. Its phase comes from the absolute sample index, so
        // the tone continues across frames. A sample format outside these five cases leaves the
        // buffer as allocated.
        double value = 0.3 * std::sin(2 * M_PI * 440.0 * (first_sample + i) / frame->sample_rate);
        for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch) {
            switch (frame->format) {
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * frame->ch_layout.nb_channels + ch] = static_cast<int16_t>(value * 32767); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[ch])[i] = static_cast<int16_t>(value * 32767); break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[ch])[i] = static_cast<float>(value); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * frame->ch_layout.nb_channels + ch] = static_cast<float>(value); break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->data[ch])[i] = static_cast<int32_t>(value * 2147483647.0); break;
            default: break;
            }
        }
    }
}

// Writes two seconds of pictures and tone through the job's profile;
// returns an empty text on success, else why it failed.
std::string write_two_seconds(const _JOB_OPTIONS& job, const std::string& path)
{
    AVFormatContext* container = nullptr;
    // The muxer comes from the job's output_format; the path is passed as the file name.
    if (avformat_alloc_output_context2(&container, job.output_format, nullptr, path.c_str()) < 0)
        return "container not created";
    std::string failure;
    Stream video, audio;
    // Audio is opened only if video did not fail, so streams are added video first, then audio.
    if (!job.video_disable)
        failure = open_video(job, container, &video);
    if (failure.empty() && !job.audio_disable)
        failure = open_audio(job, container, &audio);
    AVDictionary* mux_options = nullptr;
    if (job.mux_packet_size)
        container->packet_size = job.mux_packet_size;
    // mux_max_delay is in seconds and max_delay in AV_TIME_BASE units (microseconds). For example,
    // 0.7 becomes 700000.
    container->max_delay = static_cast<int>(job.mux_max_delay * AV_TIME_BASE);
    const AVClass* mux_class = job.output_format->priv_class;
    // muxrate and preload are passed only to muxers whose private class has a muxrate option. The
    // fake-object search checks the class without an instance. preload is set even when mux_rate
    // is zero.
    if (mux_class && av_opt_find(&mux_class, "muxrate", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
        if (job.mux_rate)
            av_dict_set_int(&mux_options, "muxrate", job.mux_rate, 0);
        av_dict_set_int(&mux_options, "preload", static_cast<int64_t>(job.mux_preload * AV_TIME_BASE), 0);
    }
    // mux_options was built regardless of failure; it is freed below on every path.
    if (failure.empty() && avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        failure = "file not opened";
    if (failure.empty()) {
        int result = avformat_write_header(container, &mux_options);
        if (result < 0)
            failure = std::string("header refused: ") + error_text(result);
    }
    av_dict_free(&mux_options);
    if (failure.empty()) {
        AVFrame* picture = nullptr;
        AVFrame* samples = nullptr;
        if (video.codec) {
            picture = av_frame_alloc();
            picture->format = video.codec->pix_fmt;
            picture->width = video.codec->width;
            picture->height = video.codec->height;
            av_frame_get_buffer(picture, 0);
        }
        if (audio.codec) {
            samples = av_frame_alloc();
            samples->format = audio.codec->sample_fmt;
            samples->sample_rate = audio.codec->sample_rate;
            av_channel_layout_copy(&samples->ch_layout, &audio.codec->ch_layout);
            // A frame_size of 0 means the encoder takes frames of any length, so 1024 samples are
            // used.
            samples->nb_samples = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
            av_frame_get_buffer(samples, 0);
        }
        const double seconds = 2.0;
        bool more = true;
        // Interleaves by feeding whichever stream is behind in time, with video winning ties. A
        // stream without an encoder reads as 1e9 seconds, so it is never chosen. The loop ends
        // once both streams reach two seconds. At 25 pictures a second that is 50 pictures; with
        // 1152-sample frames at 48000 Hz it is 84 frames, the last ending past two seconds.
        while (more) {
            more = false;
            double video_time = video.codec ? video.next_pts * av_q2d(video.codec->time_base) : 1e9;
            double audio_time = audio.codec ? audio.next_pts / double(audio.codec->sample_rate) : 1e9;
            if (video.codec && video_time < seconds && video_time <= audio_time) {
                fill_video(picture, static_cast<int>(video.next_pts));
                picture->pts = video.next_pts++;
                drain(&video, container, picture);
                more = true;
            } else if (audio.codec && audio_time < seconds) {
                fill_audio(samples, audio.next_pts);
                samples->pts = audio.next_pts;
                audio.next_pts += samples->nb_samples;
                drain(&audio, container, samples);
                more = true;
            }
        }
        // Flushing with nullptr writes the packets the encoders still hold, before the trailer.
        if (video.codec)
            drain(&video, container, nullptr);
        if (audio.codec)
            drain(&audio, container, nullptr);
        av_frame_free(&picture);
        av_frame_free(&samples);
        if (av_write_trailer(container) < 0)
            failure = "trailer refused";
    }
    // pb is set only if avio_open succeeded. The context and its streams are freed whether or not
    // writing failed.
    if (container->pb)
        avio_closep(&container->pb);
    avformat_free_context(container);
    return failure;
}

class ProfileEncode : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(ProfileEncode, OpensItsEncodersAndContainerAndReadsBack)
{
    // Each parameter from the Range below indexes one entry of OutputProfileTable.
    const _OUTPUT_PROFILE* profile = &OutputProfileTable[GetParam()];
    SCOPED_TRACE(profile->name);
    // A new source's job: 720x480, the window's bit rates, then the profile.
    _JOB_OPTIONS job;
    job.frame_width = 720;
    job.frame_height = 480;
    job.video_bit_rate = 1150000;
    job.rc_max_rate = 2600000;
    job.audio_bit_rate = 224000;
    job.source_path = "/nonexistent/VIDEO_TS/VTS_01_0.IFO";
    // The process id and the profile index keep concurrent runs from sharing a folder.
    auto folder = std::filesystem::temp_directory_path() / ("lumadra-profile-" + std::to_string(GetParam()) +
                                                             "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // job.output_path is read below without this test setting it. g_outputing_path is assigned
    // before ApplyOutputProfile and cleared at the end.
    g_outputing_path = folder.string();
    ApplyOutputProfile(profile, &job);
    ASSERT_EQ(job.opt_error, 0) << job.opt_error_text;

    std::string failure = write_two_seconds(job, job.output_path);
    ASSERT_EQ(failure, "");

    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, job.output_path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    bool saw_video = false, saw_audio = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            saw_video = true;
            EXPECT_EQ(par->width, job.frame_width);
            EXPECT_EQ(par->height, job.frame_height);
        }
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            saw_audio = true;
            EXPECT_EQ(par->codec_id, job.audio_codec_id);
        }
    }
    // Video must be present exactly when the profile leaves it enabled, while audio is required
    // for every profile.
    EXPECT_EQ(saw_video, job.video_disable == 0);
    EXPECT_TRUE(saw_audio);
    avformat_close_input(&input);

    auto size = std::filesystem::file_size(job.output_path);
    // For these two packet sizes the file must be a whole number of packets. For example, 10
    // packets of 2048 bytes give 20480 bytes.
    if (job.mux_packet_size == 2324 || job.mux_packet_size == 2048) {
        EXPECT_EQ(size % job.mux_packet_size, 0u);
    }
    std::filesystem::remove_all(folder);
    g_outputing_path.clear();
}

// One test instance runs for each profile in the table.
INSTANTIATE_TEST_SUITE_P(AllProfiles, ProfileEncode, testing::Range(0, kOutputProfileCount));
