// lumadra-dump convert (--ifo PATH [--title N] | --file PATH) --profile "NAME"
// [--audio K] [--subpicture S] [--frame-rate IDX] [--start S] [--end S]
// [--option NAME=VALUE ...] [--overwrite] [--] OUT: converts the title
// through the transcoder with the named output profile and prints a JSON
// summary line. An existing OUT is replaced only with --overwrite and only by
// a complete output; SIGINT, SIGTERM and SIGHUP stop the run as the Stop
// button does. Exit 0 means OUT now holds the new complete output and the
// summary was written; every other end, a source that cannot be opened and
// a summary that could not be written included, exits 1; arguments that are
// not a command (an option given twice or after OUT, an empty name, a
// number that is not all digits or not within what the option allows, a
// title or stream the source does not have, an encoder option's value its
// encoder refuses) print the problem and the usage and exit 2.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "convert/output_target.h"
#include "convert/transcoder_source.h"
#include "convert/transcoder_texts.h"
#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_convert_arguments.h"
#include "tools/lumadra-dump/dump_convert_texts.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_stop.h"
#include "tools/lumadra-dump/dump_title_json.h"

namespace {

int run_convert(const DumpArgs& args);
const DumpCommand convert_command(
    "convert",
    "(--ifo PATH [--title N] | --file PATH) --profile NAME [--audio K] [--subpicture S] "
    "[--frame-rate 0-4] [--start S] [--end S] [--option NAME=VALUE ...] [--overwrite] [--] OUT",
    run_convert);

using namespace convert_tool_text;

// The moments a signal can come at the end of a run, or while the source
// opens, are too short for a test to aim at from outside: in the build the
// tests run, a test names the signal in a variable, and the tool raises it
// itself at that moment. The program built for users has no such hook.
enum class TestMoment { SourceOpens, RunEnds, SummaryWritten };

#ifdef LUMADRA_DUMP_TEST_HOOKS
void raise_test_signal(TestMoment moment)
{
    const char* variable = moment == TestMoment::SourceOpens ? "LUMADRA_DUMP_SIGNAL_AT_OPEN"
                           : moment == TestMoment::RunEnds   ? "LUMADRA_DUMP_SIGNAL_AT_END"
                                                             : "LUMADRA_DUMP_SIGNAL_AFTER_SUMMARY";
    if (const char* number = std::getenv(variable))
        if (const std::optional<int> signal_number = dump_whole_number(number))
            std::raise(*signal_number);
}
#else
void raise_test_signal(TestMoment) {}
#endif

// Arguments that are not a command: the problem, the usage, and the
// profiles NAME may be.
int usage(const std::string& problem)
{
    dump_usage(convert_command, problem);
    std::fputs(convert_profile_lines().c_str(), stderr);
    return 2;
}

// Boxes go to stderr; a question is answered No, so nothing is replaced
// without a person asking for it.
class ConsoleReporter : public ConversionReporter {
public:
    int message_box(const char* text, const char* caption, unsigned type) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, dump_one_line(text ? text : "").c_str());
        return (type & 0xf) == MB_YESNO ? IDNO : IDOK;
    }
    bool stop_requested() override { return dump_stop_requested(); }
};

const char* end_name(ConversionEnd end)
{
    switch (end) {
    case ConversionEnd::Complete: return "complete";
    case ConversionEnd::Incomplete: return "incomplete";
    case ConversionEnd::Stopped: return "stopped";
    default: return "failed";
    }
}

// A box as the console shows it: on stderr, after its caption.
void show_box(const char* caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption, dump_one_line(text).c_str());
}

// One summary line of one shape whatever the end, so that a script finds
// every key: a run that did not start has no counters and writes nothing,
// and its output is the name asked for.
struct Summary {
    const char* status = "failed";
    int job_status = 0;
    int frames = 0;
    int video_frames = 0;
    int64_t audio_samples = 0;
    double seconds = 0;
    // What the output lacks by the run's own count (the warning shows it
    // rounded up to whole seconds).
    double missing_seconds = 0;
    std::string output;
    std::vector<std::string> messages;
};

// Prints the summary and ends the tool's standard output; `exit_code`, or
// 1 with the reason on stderr when the line could not be written (a full
// disk, a closed stream, a reader gone): a script that finds no summary
// must not read success.
int report(const Summary& summary, int exit_code)
{
    std::printf("{\"status\": \"%s\", \"job_status\": %d, \"frames\": %d, \"video_frames\": %d, "
                "\"audio_samples\": %lld, \"seconds\": %.3f, \"missing_seconds\": %.3f, \"output\": %s, "
                "\"messages\": %s}\n",
                summary.status, summary.job_status, summary.frames, summary.video_frames,
                static_cast<long long>(summary.audio_samples), summary.seconds, summary.missing_seconds,
                json_text(summary.output.c_str()).c_str(), json_text_list(summary.messages).c_str());
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int error = errno;
    if (written && std::fclose(stdout) == 0)
        return exit_code;
    show_box(transcoder_text::kErrorCaption, dump_format(kSummaryNotWritten, std::strerror(written ? errno : error)));
    return 1;
}

// A run that could not start: its reasons on stderr and in the summary.
int refuse(const std::vector<std::string>& reasons, const std::string& output)
{
    for (const std::string& reason : reasons)
        show_box(transcoder_text::kErrorCaption, reason);
    Summary summary;
    summary.output = output;
    summary.messages = reasons;
    return report(summary, 1);
}

// A run stopped before it began: nothing is written.
int report_stopped_before_the_run(const std::string& output)
{
    Summary summary;
    summary.status = end_name(ConversionEnd::Stopped);
    summary.output = output;
    return report(summary, 1);
}

// Why OUT is refused before the run, as the module that decides about
// output names judges it (the output with its thumbnail, against the files
// the source protects) and its rule answers for a user who gave or did not
// give --overwrite: a source file or a name that cannot be always; anything
// at the name without --overwrite; with it, what can neither be replaced
// nor have the output kept beside it. Empty when the run may go.
std::string refusal_of(const std::string& output, const _JOB_OPTIONS& job, const ConversionInput& input,
                       bool overwrite)
{
    const OutputVerdict verdict =
        JudgeOutput(output, ProtectedFilesOf(job.source_path, input.input_files), job.psp_thumbnail != 0);
    const OutputDecision decision = DecideOutput(verdict, {OutputSituation::Question::Answered, overwrite});
    if (decision.action != OutputAction::Refuse)
        return {};
    // What --overwrite would have replaced says so.
    if (!overwrite && MayReplace(verdict))
        return dump_format(verdict.existing.size() > 1 ? kOutputsExist : kOutputExists, decision.reason.c_str());
    return decision.reason;
}

int run_convert(const DumpArgs& args)
{
    ConvertArguments arguments;
    if (const std::string problem = read_convert_arguments(args, &arguments); !problem.empty())
        return usage(problem);
    const std::string& output = arguments.output;

    ConversionSource source;
    raise_test_signal(TestMoment::SourceOpens);
    const ConvertSourceOpened opened = convert_open_source(arguments, &source);
    const std::vector<std::string>& open_failure = opened.failure;
    const std::string& misfit = opened.misfit;
    if (!misfit.empty()) {
        source.close();
        return usage(misfit);
    }
    // A stop that broke off the opening (a read of a stalled drive) is
    // the stop, not the source's fault.
    if (!open_failure.empty() && dump_stop_requested()) {
        source.close();
        return report_stopped_before_the_run(output);
    }
    if (!open_failure.empty()) {
        source.close();
        return refuse(open_failure, output);
    }

    // A new source's job: the defaults, the main window's 720x480, then the
    // profile.
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    OptSetFrameSize(&job, "720x480");
    job.source_path = arguments.ifo.empty() ? arguments.file : arguments.ifo;
    ApplyOutputProfile(arguments.profile, &job);
    job.output_path = output;
    for (const auto& [name, value] : arguments.options)
        OptSetNamed(&job, name.c_str(), value.c_str());
    std::vector<ConversionClip> clips;
    if (arguments.start || arguments.end)
        clips.push_back(source.clip(arguments.start ? arguments.start->value : 0,
                                    arguments.end ? arguments.end->value : -1));
    ConversionInput input = source.input(&job, clips);
    input.preview_interval = 0;

    input.replace_existing = arguments.overwrite;
    const std::string refusal = refusal_of(output, job, input, arguments.overwrite);
    if (!refusal.empty()) {
        source.close();
        return refuse({refusal}, output);
    }

    // A stop that came before the run (while the source opened) ends it
    // here: nothing is written.
    if (dump_stop_requested()) {
        source.close();
        return report_stopped_before_the_run(output);
    }

    ConsoleReporter reporter;
    const auto began = std::chrono::steady_clock::now();
    const ConversionResult result = RunConversion(input, reporter);
    // As the convert window says it: a stopped run whose output could not
    // be kept (no name beside what is at OUT fits) was still stopped. Read
    // now, before a signal after the run could change it.
    const bool stopped = dump_stop_requested();
    raise_test_signal(TestMoment::RunEnds);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A complete output that could not take OUT's place (a read-only file
    // or a folder there) was saved under the next free name: OUT is not the
    // new output, and a script must not take it for one. The run says so
    // unless the user left what is there alone: a file that came to OUT
    // during a run without --overwrite is said here.
    std::vector<std::string> messages = result.messages;
    const bool in_place = result.output_path == output;
    if (result.end == ConversionEnd::Complete && !in_place) {
        const std::string kept = dump_format(transcoder_text::kKeptBeside, result.output_path.c_str(),
                                             result.not_replaced_reason.c_str());
        if (std::find(messages.begin(), messages.end(), kept) == messages.end()) {
            messages.push_back(kept);
            show_box(transcoder_text::kWarningCaption, kept);
        }
    }
    Summary summary;
    summary.status = end_name(result.end == ConversionEnd::Failed && stopped ? ConversionEnd::Stopped : result.end);
    summary.job_status = job.status;
    summary.frames = result.frames_done;
    summary.video_frames = result.video_frames;
    summary.audio_samples = result.audio_samples;
    summary.seconds = seconds;
    summary.missing_seconds = result.missing_seconds;
    summary.output = result.output_path.empty() ? output : result.output_path;
    for (const std::string& message : messages)
        summary.messages.push_back(dump_one_line(message));
    source.close();
    const int exit_code = report(summary, result.end == ConversionEnd::Complete && in_place ? 0 : 1);
    raise_test_signal(TestMoment::SummaryWritten);
    return exit_code;
}

}  // namespace
