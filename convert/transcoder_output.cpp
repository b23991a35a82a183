// The output container and its streams: which container, which encoders,
// every encoder field the job sets, in the job's order; the private file
// beside the output that the container writes into, and the run's end that
// hands it, with its thumbnail, to output_placement.cpp.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "convert/option_codecs.h"
#include "convert/output_placement.h"
#include "convert/output_target.h"
#include "convert/psp_thumbnail.h"
#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"
#include "engine/callouts.h"
#include "platform/output_files.h"

using namespace transcoder_text;

namespace {

void fail_with_status(TranscodeRun& run, int status, const std::string& text)
{
    run.job->status = status;
    RunError(run, text);
}

// Encoder fields that FFmpeg now keeps among an encoder's private options
// (rc_eq, lmin, b_strategy, ...): set where this encoder has the option,
// skipped where it has not.
void set_private(AVCodecContext* encoder, const char* name, double value)
{
    av_opt_set_double(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

void set_private_int(AVCodecContext* encoder, const char* name, int64_t value)
{
    av_opt_set_int(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

// The job's named options that belong to this kind of stream and to encoding,
// written into the encoder; options this encoder does not have are skipped.
void apply_named_options(const _JOB_OPTIONS& job, AVCodecContext* encoder, int kind_flag)
{
    for (const auto& [name, value] : job.codec_template) {
        const AVOption* option =
            av_opt_find(encoder, name.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN);
        if (!option || !(option->flags & AV_OPT_FLAG_ENCODING_PARAM) || !(option->flags & kind_flag))
            continue;
        av_opt_set(encoder, name.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
    }
}

// A new stream with its encoder context; null (status 3) when the container
// refuses one.
_OUTPUT_STREAM* new_output_stream(TranscodeRun& run, AVMediaType type, int codec_id,
                                  const std::string& codec_name)
{
    AVStream* stream = avformat_new_stream(run.container, nullptr);
    if (!stream) {
        fail_with_status(run, kStatusNoNewStream, kNoNewStream);
        return nullptr;
    }
    auto ost = std::make_unique<_OUTPUT_STREAM>();
    ost->index = stream->index;
    ost->stream = stream;
    ost->codec_id = codec_id;
    ost->codec = FindJobEncoder(codec_name, codec_id);
    if (ost->codec && ost->codec->type != type)
        ost->codec = nullptr;
    ost->encoder = avcodec_alloc_context3(ost->codec);
    if (!ost->encoder) {
        fail_with_status(run, kStatusNoNewStream, kNoMemory);
        return nullptr;
    }
    ost->encoder->codec_type = type;
    ost->encoder->codec_id = static_cast<AVCodecID>(codec_id);
    stream->codecpar->codec_type = type;
    if (run.container->oformat->flags & AVFMT_GLOBALHEADER)
        ost->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    run.streams.push_back(std::move(ost));
    return run.streams.back().get();
}

AVPixelFormat supported_pixel_format(const AVCodec* codec, int wanted)
{
    if (!codec || !codec->pix_fmts)
        return wanted >= 0 ? static_cast<AVPixelFormat>(wanted) : AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == wanted)
            return *f;
    return codec->pix_fmts[0];
}

// Old motion-estimation numbers (1 zero, 5 EPZS, 6 X1) on the three methods
// FFmpeg's own encoders still have.
const char* motion_method_name(int method)
{
    switch (method) {
    case 1: return "zero";
    case 6: return "xone";
    default: return "epzs";
    }
}

// The encoder's layout for `channels`: the same count among those it lists,
// else its first.
void choose_layout(const AVCodec* codec, int channels, AVChannelLayout* layout)
{
    av_channel_layout_uninit(layout);
    av_channel_layout_default(layout, channels);
    if (!codec || !codec->ch_layouts)
        return;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
        if (av_channel_layout_compare(l, layout) == 0)
            return;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        if (l->nb_channels == channels) {
            av_channel_layout_copy(layout, l);
            return;
        }
    }
    av_channel_layout_copy(layout, &codec->ch_layouts[0]);
}

// A muxer that would open another file by name (the MP4 muxer's
// "faststart", segments, playlists) is refused: every file the run writes
// is one it created itself.
int refuse_open_by_name(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Opens a new file beside the output to write into; the output name is
// taken only once the run has written its file (CloseOutputFile).
bool open_write_file(TranscodeRun& run)
{
    _JOB_OPTIONS& job = *run.job;
    const std::string& path = job.output_path;
    // Refused before anything is written: a source file (the output or its
    // thumbnail), a name that cannot be, the output as its own thumbnail,
    // and an output that would be kept beside what is there where no name
    // beside it fits.
    const OutputDecision decision =
        DecideOutput(JudgeOutput(path, run.protect, job.psp_thumbnail != 0),
                     {OutputSituation::Question::NobodyToAsk, run.input->replace_existing});
    if (decision.action == OutputAction::Refuse) {
        fail_with_status(run, kStatusCannotOpenOutput, decision.reason);
        return false;
    }
    // A private file in the output's folder (so that it takes the output's
    // name within one file system), unnamed where the file system allows.
    // The container writes through the descriptor made here, never through
    // a name, which anyone who may write in the folder could point
    // elsewhere.
    auto out = std::make_unique<OutputDescriptor>();
    out->file = PrivateFile::Beside(path);
    if (!out->file.is_open()) {
        fail_with_status(run, kStatusCannotOpenOutput, TextWith(kCannotOpenOutput, path, std::strerror(errno)));
        return false;
    }
    // Written in blocks of 256 KiB rather than FFmpeg's 32 KiB: fewer,
    // larger writes, kinder to network file systems and memory sticks.
    constexpr int kBufferSize = 262144;
    out->io = DescriptorIo::ForWriting(out->file.descriptor(), kBufferSize);
    if (!out->io) {
        run.written = std::move(out);
        fail_with_status(run, kStatusCannotOpenOutput,
                         TextWith(kCannotOpenOutput, path, ErrorReason(AVERROR(ENOMEM))));
        return false;
    }
    run.container->pb = out->io->context();
    run.container->flush_packets = 0;
    run.container->flags |= AVFMT_FLAG_CUSTOM_IO;
    run.container->io_open = refuse_open_by_name;
    run.written = std::move(out);
    return true;
}

void set_metadata(AVFormatContext* container, const char* key, const std::string& value)
{
    if (!value.empty())
        av_dict_set(&container->metadata, key, value.substr(0, 511).c_str(), 0);
}

}  // namespace

AVRational NearestListedRate(const AVRational* rates, AVRational wanted)
{
    if (!rates || !rates[0].num)
        return wanted;
    // Nearest by the absolute difference; the first of equally near rates.
    return rates[av_find_nearest_q_idx(wanted, rates)];
}

void AddVideoStream(TranscodeRun& run)
{
    _JOB_OPTIONS& job = *run.job;
    const AVOutputFormat* format = run.container->oformat;
    int codec_id = av_guess_codec(format, nullptr, job.output_path.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    if (job.video_codec_id)
        codec_id = job.video_codec_id;
    _OUTPUT_STREAM* ost = new_output_stream(run, AVMEDIA_TYPE_VIDEO, codec_id,
                                            job.video_codec_id ? job.video_codec_name : std::string());
    if (!ost)
        return;
    AVCodecContext* c = ost->encoder;
    apply_named_options(job, c, AV_OPT_FLAG_VIDEO_PARAM);
    c->bit_rate = job.video_bit_rate;
    c->bit_rate_tolerance = job.video_bit_rate_tolerance;
    const AVRational rate =
        NearestListedRate(ost->codec ? ost->codec->supported_framerates : nullptr,
                          AVRational{job.frame_rate, job.frame_rate_base > 0 ? job.frame_rate_base : 1});
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    c->width = job.frame_width + job.pad_left + job.pad_right;
    c->height = job.frame_height + job.pad_top + job.pad_bottom;
    // A job that gives no aspect keeps the source's shape: a 16:9 title
    // scaled to 320x240 gets 4:3 samples rather than square ones.
    const double aspect = job.frame_aspect > 0 ? double(job.frame_aspect) : dvd_get_display_aspect();
    if (job.frame_width > 0 && job.frame_height > 0 && aspect > 0)
        c->sample_aspect_ratio = av_d2q(aspect * job.frame_height / job.frame_width, 255);
    ost->stream->sample_aspect_ratio = c->sample_aspect_ratio;
    c->pix_fmt = supported_pixel_format(ost->codec, job.pixel_format);
    c->gop_size = job.intra_only ? 0 : job.gop_size;
    if (job.video_qscale != 0 || job.same_quality) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        ost->quality = float(FF_QP2LAMBDA) * job.video_qscale;
        c->global_quality = int(ost->quality);
    }
    if (job.intra_matrix) {
        c->intra_matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
        if (c->intra_matrix)
            std::memcpy(c->intra_matrix, job.intra_matrix->data(), 64 * sizeof(uint16_t));
    }
    if (job.inter_matrix) {
        c->inter_matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
        if (c->inter_matrix)
            std::memcpy(c->inter_matrix, job.inter_matrix->data(), 64 * sizeof(uint16_t));
    }
    if (job.b_frames) {
        c->max_b_frames = job.b_frames;
        set_private_int(c, "b_strategy", job.b_frame_strategy);
    }
    c->qmin = job.video_qmin;
    c->qmax = job.video_qmax;
    set_private_int(c, "lmin", job.video_lmin);
    set_private_int(c, "lmax", job.video_lmax);
    set_private(c, "qsquish", job.video_qsquish);
    c->mb_lmin = job.video_mb_lmin;
    c->mb_lmax = job.video_mb_lmax;
    c->max_qdiff = job.video_max_qdiff;
    c->qblur = job.video_qblur;
    c->qcompress = job.video_qcompress;
    av_opt_set(c, "rc_eq", job.rc_equation.c_str(), AV_OPT_SEARCH_CHILDREN);
    c->workaround_bugs = job.workaround_bugs;
    c->thread_count = job.thread_count;
    std::vector<RcOverride> overrides;
    if (!ParseRcOverride(job.rc_override_text, &overrides)) {
        fail_with_status(run, kStatusBadOverride, TextWith(kBadOverride, job.rc_override_text));
        return;
    }
    if (!overrides.empty()) {
        c->rc_override = static_cast<RcOverride*>(av_malloc_array(overrides.size(), sizeof(RcOverride)));
        if (c->rc_override) {
            std::memcpy(c->rc_override, overrides.data(), overrides.size() * sizeof(RcOverride));
            c->rc_override_count = int(overrides.size());
        }
    }
    c->rc_max_rate = job.rc_max_rate;
    c->rc_min_rate = job.rc_min_rate;
    c->rc_buffer_size = job.rc_buffer_size;
    c->rc_initial_buffer_occupancy = int(int64_t(job.rc_buffer_size) * 3 / 4);
    set_private(c, "rc_buf_aggressivity", job.rc_buffer_aggressivity);
    set_private(c, "rc_init_cplx", job.rc_initial_cplx);
    c->i_quant_factor = job.i_qfactor;
    c->b_quant_factor = job.b_qfactor;
    c->i_quant_offset = job.i_qoffset;
    c->b_quant_offset = job.b_qoffset;
    c->intra_dc_precision = job.intra_dc_precision - 8;
    c->strict_std_compliance = job.strict_std_compliance;
    set_private_int(c, "error_rate", job.error_rate);
    set_private_int(c, "sc_threshold", job.scene_change_threshold);
    c->me_range = job.me_range;
    set_private_int(c, "mepc", job.me_penalty_compensation);
    set_private_int(c, "skip_threshold", job.frame_skip_threshold);
    set_private_int(c, "skip_factor", job.frame_skip_factor);
    set_private_int(c, "skip_exp", job.frame_skip_exp);
    if (job.psnr)
        c->flags |= AV_CODEC_FLAG_PSNR;
    av_opt_set(c, "motion_est", motion_method_name(job.motion_method), AV_OPT_SEARCH_CHILDREN);
    if (job.pass)
        c->flags |= job.pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
}

void AddAudioStream(TranscodeRun& run)
{
    _JOB_OPTIONS& job = *run.job;
    const AVOutputFormat* format = run.container->oformat;
    int codec_id = av_guess_codec(format, nullptr, job.output_path.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
    if (job.audio_codec_id)
        codec_id = job.audio_codec_id;
    _OUTPUT_STREAM* ost = new_output_stream(run, AVMEDIA_TYPE_AUDIO, codec_id,
                                            job.audio_codec_id ? job.audio_codec_name : std::string());
    if (!ost)
        return;
    AVCodecContext* c = ost->encoder;
    apply_named_options(job, c, AV_OPT_FLAG_AUDIO_PARAM);
    // Two passes are the video encoder's: a pass flag among the named
    // options would have the audio encoder read a log no pass wrote.
    c->flags &= ~(AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2);
    c->bit_rate = job.audio_bit_rate;
    if (job.audio_qscale > -99999) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        ost->quality = float(FF_QP2LAMBDA) * job.audio_qscale;
        c->global_quality = int(ost->quality);
    }
    c->strict_std_compliance = job.strict_std_compliance;
    c->thread_count = job.thread_count;
    int channels = job.audio_channels;
    if (channels >= 3 && codec_id != AV_CODEC_ID_AC3 && codec_id != AV_CODEC_ID_DTS)
        channels = 2;
    choose_layout(ost->codec, channels > 0 ? channels : 2, &c->ch_layout);
    c->sample_rate = job.audio_sample_rate;
    c->time_base = AVRational{1, job.audio_sample_rate > 0 ? job.audio_sample_rate : 1};
    c->sample_fmt = ost->codec && ost->codec->sample_fmts ? ost->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

void OpenOutputFile(TranscodeRun& run)
{
    _JOB_OPTIONS& job = *run.job;
    if (job.output_path.empty()) {
        fail_with_status(run, kStatusNoOutputName, kNoOutputName);
        return;
    }
    const AVOutputFormat* format =
        job.output_format ? job.output_format : av_guess_format(nullptr, job.output_path.c_str(), nullptr);
    if (!format) {
        fail_with_status(run, kStatusNoContainer, TextWith(kNoContainer, job.output_path));
        return;
    }
    job.output_format = format;
    // What the output, its thumbnail and the two-pass logs may never be.
    run.protect = ProtectedFilesOf(job.source_path, run.input->input_files);
    AVFormatContext* container = nullptr;
    if (avformat_alloc_output_context2(&container, format, nullptr, job.output_path.c_str()) < 0 ||
        !container) {
        fail_with_status(run, kStatusNoContainer, TextWith(kNoContainer, job.output_path));
        return;
    }
    job.run.output_files[0] = container;
    job.run.output_count = 1;
    run.container = container;

    const bool want_video = format->video_codec != AV_CODEC_ID_NONE || job.video_codec_id;
    const bool want_audio = format->audio_codec != AV_CODEC_ID_NONE || job.audio_codec_id;
    if (want_video && !job.video_disable) {
        AddVideoStream(run);
        if (job.status)
            return;
    }
    if (want_audio && !job.audio_disable) {
        AddAudioStream(run);
        if (job.status)
            return;
    }
    if (container->nb_streams == 0) {
        fail_with_status(run, kStatusNoStreams, kNoStreams);
        return;
    }
    if (job.timestamp) {
        // The containers read the recording time as an ISO 8601 text.
        const time_t seconds = time_t(job.timestamp);
        struct tm utc {};
        char text[64];
        if (gmtime_r(&seconds, &utc) && std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc))
            av_dict_set(&container->metadata, "creation_time", text, 0);
    }
    set_metadata(container, "title", job.title);
    set_metadata(container, "author", job.author);
    set_metadata(container, "copyright", job.copyright);
    set_metadata(container, "comment", job.comment);
    if ((format->flags & AVFMT_NEEDNUMBER) &&
        !av_filename_number_test(job.output_path.c_str())) {
        fail_with_status(run, kStatusNeedsNumber, TextWith(kNeedsNumber, job.output_path));
        return;
    }
    if (!(format->flags & AVFMT_NOFILE) && !open_write_file(run))
        return;
    container->packet_size = unsigned(std::max(job.mux_packet_size, 0));
    container->max_delay = int(job.mux_max_delay * 1000000);
    // The program-stream muxers keep the mux rate (bit/s) and preload (µs)
    // among their own options; other containers have neither.
    if (container->priv_data) {
        const int64_t preload = int64_t(job.mux_preload * 1000000);
        for (const auto& [name, value] :
             {std::pair<const char*, int64_t>{"muxrate", job.mux_rate}, {"preload", preload}}) {
            if (!av_opt_find(container->priv_data, name, nullptr, 0, 0))
                continue;
            if (av_opt_set_int(container->priv_data, name, value, 0) < 0) {
                fail_with_status(run, kStatusBadParameters, kBadParameters);
                return;
            }
        }
    }
}

KeptOutput CloseOutputFile(TranscodeRun& run, ConversionEnd end)
{
    _JOB_OPTIONS& job = *run.job;
    // The container's I/O is the run's own: the container goes without it.
    if (run.container && run.written)
        run.container->pb = nullptr;
    job.run.release();
    run.container = nullptr;
    KeptOutput kept;
    const bool keep = end != ConversionEnd::Failed;
    const bool logs_written = FinishPassLogs(run, end == ConversionEnd::Complete);
    // Containers that write no file of their own keep what they wrote.
    if (!run.written) {
        if (keep)
            kept.path = job.output_path;
        return kept;
    }
    const std::unique_ptr<OutputDescriptor> out = std::move(run.written);
    out->io.reset();
    if (!keep)
        return kept;  // the private file goes with `out`
    // What was written is what is placed, even if its private name was
    // taken away from under it.
    if (!KeepWrittenFileAtItsName(&out->file, job.output_path)) {
        RunError(run, WriteFailedText(AVERROR(errno)));
        return kept;
    }
    // The thumbnail is made from the file just written, read through its
    // descriptor, into a private file of its own beside the name it will
    // take; both take their names together.
    PrivateFile thumbnail;
    std::string thumbnail_error;
    if (job.psp_thumbnail) {
        std::vector<uint8_t> jpeg;
        const ThumbnailResult made_jpeg = PspThumbnailJpegOf(out->file.descriptor(), &jpeg);
        if (made_jpeg == ThumbnailResult::EncodeFailed)
            thumbnail_error = kThumbnailNotMade;
        else if (made_jpeg == ThumbnailResult::Written &&
                 (!WriteWholeFileBeside(PspThumbnailPath(job.output_path), jpeg.data(), jpeg.size(), &thumbnail) ||
                  !KeepWrittenFileAtItsName(&thumbnail, PspThumbnailPath(job.output_path))))
            thumbnail_error = std::strerror(errno);
    }
    const WrittenOutput written{job.output_path, &out->file, thumbnail.is_open() ? &thumbnail : nullptr,
                                job.psp_thumbnail != 0};
    // Only a complete output with its thumbnail and its two-pass logs may
    // take the place of what is there.
    const bool complete = end == ConversionEnd::Complete && thumbnail_error.empty() && logs_written;
    const PlacedOutput placed = PlaceOutput(written, run.protect, complete && run.input->replace_existing);
    // An earlier file of the user's that could not be put back is said
    // where it waits, whether or not the output took its place.
    if (placed.path.empty()) {
        RunError(run, placed.failure);
        return kept;
    }
    if (!placed.earlier_kept.empty())
        RunWarning(run, placed.earlier_kept.substr(1));
    if (!placed.thumbnail_failure.empty() && thumbnail_error.empty())
        thumbnail_error = placed.thumbnail_failure;
    kept.path = placed.path;
    kept.thumbnail_path = placed.thumbnail_path;
    kept.log_failed = !logs_written;
    if (placed.path != written.output) {
        kept.not_replaced_reason = placed.not_replaced_reason;
        // A complete output not where it was asked for: the run says where
        // it is (an incomplete one has said why already, unless another
        // file came to the name as it was placed).
        if ((complete || placed.swap_caught) && placed.say_where)
            RunWarning(run, TextWith(kKeptBeside, placed.path, placed.not_replaced_reason));
    }
    if (!thumbnail_error.empty()) {
        kept.thumbnail_failed = true;
        RunError(run, TextWith(kThumbnailFailed, PspThumbnailPath(placed.path), thumbnail_error));
    }
    return kept;
}
