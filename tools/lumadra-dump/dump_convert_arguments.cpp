#include "tools/lumadra-dump/dump_convert_arguments.h"

#include <algorithm>
#include <cmath>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "convert/job_options.h"
#include "convert/option_codecs.h"
#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_convert_texts.h"
#include "tools/lumadra-dump/dump_messages.h"

namespace {

using namespace convert_tool_text;

// The options that take a value. --option may come again; the others
// once, since a second value would silently win or lose.
constexpr const char* kValueOptions[] = {"--ifo",   "--file",       "--title",      "--profile", "--audio",
                                         "--subpicture", "--frame-rate", "--start", "--end",     "--option"};

bool takes_value(const std::string& name)
{
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), name) != std::end(kValueOptions);
}

// Seconds as a person writes them: "2", "35.75". Cut (not rounded) to the
// millisecond, so that a title's length given back as --end is within it:
// the last millisecond whose text reads back (as --end is read) as no
// more than `seconds`. A length that is a whole millisecond short by the
// last bit of a double (13076 pictures at 25 a second) keeps that
// millisecond, which reads back as the very same double.
std::string seconds_text(double seconds)
{
    const double milliseconds = std::floor(seconds * 1000);
    const std::string next = dump_format("%.3f", (milliseconds + 1) / 1000);
    const std::optional<double> next_read = dump_seconds(next);
    std::string text = next_read && *next_read <= seconds ? next : dump_format("%.3f", milliseconds / 1000);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// Stream numbers as a list: runs of three or more as "first to last".
std::string streams_text(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty())
        return kNoStreams;
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += last >= i + 2 ? dump_format("%d to %d", numbers[i], numbers[last]) : std::to_string(numbers[i]);
        i = last >= i + 2 ? last + 1 : i + 1;
    }
    return text;
}

// `carried`: for loose files, the streams the scan met packets of (bit n
// for stream n); the title lists every stream number, and a choice of one
// without packets would make an output without that stream.
std::string stream_misfit(const char* kind, const std::optional<GivenNumber<int>>& asked, const int32_t* streams,
                          int count, std::optional<uint32_t> carried)
{
    if (!asked)
        return {};
    // The count comes from the source's data: never past the table.
    const int listed_count = std::clamp(count, 0, int(kTitleMaxStreams));
    std::vector<int> listed;
    for (int i = 0; i < listed_count; ++i)
        if (!carried || (streams[i] >= 0 && streams[i] < 32 && (*carried >> streams[i]) & 1u))
            listed.push_back(streams[i]);
    if (std::find(listed.begin(), listed.end(), asked->value) != listed.end())
        return {};
    return dump_format(kNoSuchStream, kind, asked->text.c_str(), kind, streams_text(listed).c_str());
}

// The encoders a run of `job` opens, each with the kind of option it
// takes, as the run chooses them: the job's codec, else the container's.
struct JobEncoder {
    const AVCodec* codec;
    int kind_flag;
};

std::vector<JobEncoder> job_encoders(const _JOB_OPTIONS& job)
{
    const AVOutputFormat* format = job.output_format;
    std::vector<JobEncoder> encoders;
    if (!job.video_disable && (job.video_codec_id || (format && format->video_codec != AV_CODEC_ID_NONE)))
        encoders.push_back({FindJobEncoder(job.video_codec_name,
                                           job.video_codec_id ? job.video_codec_id : int(format->video_codec)),
                            AV_OPT_FLAG_VIDEO_PARAM});
    if (!job.audio_disable && (job.audio_codec_id || (format && format->audio_codec != AV_CODEC_ID_NONE)))
        encoders.push_back({FindJobEncoder(job.audio_codec_name,
                                           job.audio_codec_id ? job.audio_codec_id : int(format->audio_codec)),
                            AV_OPT_FLAG_AUDIO_PARAM});
    return encoders;
}

// FFmpeg's reason for refusing `value` of the option `name` on an encoder
// of `codec`; empty when it takes it or has no such option of its kind.
std::string encoder_refusal(const AVCodec* codec, int kind_flag, const std::string& name, const std::string& value)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return {};
    std::string reason;
    // The same test as the run's before it sets an option on an encoder.
    const AVOption* option = av_opt_find(context, name.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN);
    if (option && (option->flags & AV_OPT_FLAG_ENCODING_PARAM) && (option->flags & kind_flag)) {
        const int result = av_opt_set(context, name.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
        if (result < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, text, sizeof text);
            reason = text;
        }
    }
    avcodec_free_context(&context);
    return reason;
}

// Opens the title-set title or the loose file. On failure, why: the boxes
// the engine raised while opening, else what the tool found missing.
std::vector<std::string> open_source(ConversionSource& source, const std::string& ifo, const std::string& file,
                                     int title_index)
{
    const DumpMessages engine_boxes;
    if (ifo.empty() ? source.open_file(file) : source.open_ifo(ifo, title_index))
        return {};
    if (!engine_boxes.texts().empty())
        return engine_boxes.texts();
    if (!ifo.empty()) {
        if (title_index < 0 || title_index >= g_title_list.count)
            return {dump_format(kNoSuchTitle, ifo.c_str(), title_index + 1)};
        if (source.files.empty())
            return {dump_format(kNoVobParts, ifo.c_str())};
    } else if (dvd_scan_found_no_video()) {
        return {dump_format(kNoMpegVideo, file.c_str())};
    }
    return {dump_format(kCannotOpenSource, (ifo.empty() ? file : ifo).c_str())};
}

}  // namespace

std::string convert_profile_list()
{
    std::string list;
    for (const _OUTPUT_PROFILE* profile = OutputProfileTable; profile->name; ++profile)
        list += (list.empty() ? "" : kProfileListSeparator) + dump_format(kProfileInList, profile->name);
    return list;
}

std::string convert_profile_lines()
{
    std::string lines = std::string(kProfilesHeading) + "\n";
    for (const _OUTPUT_PROFILE* profile = OutputProfileTable; profile->name; ++profile)
        lines += std::string("  ") + profile->name + "\n";
    return lines;
}

std::string convert_option_refusal(const _OUTPUT_PROFILE* profile,
                                   const std::vector<std::pair<std::string, std::string>>& options)
{
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    ApplyOutputProfile(profile, &job);
    const std::vector<JobEncoder> encoders = job_encoders(job);
    // FFmpeg logs a refused value on standard error; the refusal says it
    // here once.
    const int log_level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    std::string refusal;
    for (const auto& [name, value] : options) {
        // The name and value the run would set: the option's current name,
        // a switch given no value turned on. A value refused even on a
        // context without an encoder is left out there, and tried as given.
        _JOB_OPTIONS trial;
        JobOptionsInit(trial);
        const bool taken = OptApplyCodecOption(&trial, name.c_str(), value.c_str()) == 0;
        const std::string set_name = taken ? trial.codec_template.back().first : name;
        const std::string set_value = taken ? trial.codec_template.back().second : value;
        for (const JobEncoder& encoder : encoders) {
            if (!encoder.codec)
                continue;
            if (const std::string reason = encoder_refusal(encoder.codec, encoder.kind_flag, set_name, set_value);
                !reason.empty()) {
                refusal = dump_format(kOptionRefused, (name + "=" + value).c_str(), encoder.codec->name, reason.c_str());
                break;
            }
        }
        if (!refusal.empty())
            break;
    }
    av_log_set_level(log_level);
    return refusal;
}

std::string read_convert_arguments(const DumpArgs& args, ConvertArguments* out)
{
    ConvertArguments read;
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg.empty() || arg[0] != '-') {
            if (arg.empty())
                return kEmptyOutput;
            names.push_back(arg);
        } else if (!names.empty()) {
            // Read as an option it would change what a name before it
            // means; read as a name it would be a second output.
            return dump_format(kOptionAfterOutput, arg.c_str());
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--overwrite") {
            if (read.overwrite)
                return dump_format(kGivenTwice, arg.c_str());
            read.overwrite = true;
        } else if (!takes_value(arg)) {
            return dump_format(kUnknownOption, arg.c_str());
        } else if (i + 1 == args.size()) {
            return dump_format(kMissingValue, arg.c_str());
        } else if (arg == "--option") {
            const std::string& pair = args[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0)
                return dump_format(kNotOptionPair, pair.c_str());
            read.options.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (!values.emplace(arg, args[++i]).second) {
            return dump_format(kGivenTwice, arg.c_str());
        }
    }

    // A name given empty (an unset shell variable) is not taken for a
    // missing option.
    for (const char* name : {"--ifo", "--file", "--profile"})
        if (values.count(name) && values[name].empty())
            return dump_format(kEmptyName, name);
    const auto value_of = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    read.ifo = value_of("--ifo");
    read.file = value_of("--file");
    if (read.ifo.empty() && read.file.empty())
        return kNoSource;
    if (!read.ifo.empty() && !read.file.empty())
        return kTwoSources;
    if (values.count("--title") && !read.file.empty())
        return kTitleWithFile;
    const std::string profile = value_of("--profile");
    if (profile.empty())
        return kNoProfile;
    read.profile = FindOutputProfile(profile.c_str());
    if (!read.profile)
        return dump_format(kUnknownProfile, profile.c_str(), convert_profile_list().c_str());

    // Each number is read by `parse`; `wrong` says what its option takes.
    std::string problem;
    const auto number = [&](const char* name, const auto& parse, const char* wrong, auto* into) {
        if (!problem.empty() || !values.count(name))
            return;
        const std::string& text = values[name];
        if (const auto value = parse(text)) {
            into->emplace();
            (*into)->value = *value;
            (*into)->text = text;
        } else {
            problem = dump_format(wrong, name, text.c_str());
        }
    };
    number("--title", dump_whole_number, kNotWholeNumber, &read.title);
    number("--audio", dump_whole_number, kNotWholeNumber, &read.audio);
    number("--subpicture", dump_whole_number, kNotWholeNumber, &read.subpicture);
    number("--frame-rate", dump_whole_number, kNotWholeNumber, &read.frame_rate);
    number("--start", dump_seconds, kNotSeconds, &read.start);
    number("--end", dump_seconds, kNotSeconds, &read.end);
    if (!problem.empty())
        return problem;
    if (read.frame_rate && read.frame_rate->value >= kFrameRateCount)
        return dump_format(kNoSuchFrameRate, read.frame_rate->text.c_str());

    if (names.empty())
        return kNoOutput;
    if (names.size() > 1)
        return dump_format(kSeveralOutputs, int(names.size()));
    read.output = names[0];
    if (const std::string refused = convert_option_refusal(read.profile, read.options); !refused.empty())
        return refused;
    *out = std::move(read);
    return {};
}

std::string convert_title_number_misfit(const ConvertArguments& args, int title_count)
{
    const int title = args.title ? args.title->value : 1;
    if (args.ifo.empty() || title_count <= 0 || (title >= 1 && title <= title_count))
        return {};
    return dump_format(kNoSuchTitleNumber, args.ifo.c_str(), args.title ? args.title->text.c_str() : "1",
                       title_count);
}

std::string convert_title_misfit(const ConvertArguments& args, const _TITLE_INFO& title, double seconds)
{
    const bool loose = title.loose_files != 0;
    std::string misfit = stream_misfit("audio", args.audio, title.audio_stream, title.audio_count,
                                       loose ? std::optional<uint32_t>(title.audio_carried) : std::nullopt);
    if (misfit.empty())
        misfit = stream_misfit("subpicture", args.subpicture, title.subpic_stream, title.subpic_count,
                               loose ? std::optional<uint32_t>(title.subpic_carried) : std::nullopt);
    if (!misfit.empty())
        return misfit;
    if (args.end && args.end->value > seconds)
        return dump_format(kEndPastTitle, args.end->text.c_str(), seconds_text(seconds).c_str());
    const double start = args.start ? args.start->value : 0;
    const double end = args.end ? args.end->value : seconds;
    if (!(start < end))
        return dump_format(kClipEmpty, args.start ? args.start->text.c_str() : "0",
                           args.end ? args.end->text.c_str() : seconds_text(seconds).c_str());
    return {};
}

ConvertSourceOpened convert_open_source(const ConvertArguments& args, ConversionSource* source)
{
    source->open.audio_stream = args.audio ? args.audio->value : 0;
    source->open.audio_format = -1;
    source->open.subpic_stream = args.subpicture ? args.subpicture->value : -1;
    source->open.target_rate = args.frame_rate ? args.frame_rate->value : kFrameRateDefault;
    dvd_set_decode_mode(kDecodeAudioVideo);
    ConvertSourceOpened opened;
    opened.failure = open_source(*source, args.ifo, args.file, (args.title ? args.title->value : 1) - 1);
    // A title, stream or time the source does not have was asked for by
    // mistake, like a number mistyped.
    opened.misfit = opened.failure.empty()
                        ? convert_title_misfit(args, g_title_list.titles[source->title], source->seconds())
                        : convert_title_number_misfit(args, g_title_list.count);
    return opened;
}
