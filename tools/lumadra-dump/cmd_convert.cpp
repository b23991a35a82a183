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
#include <fcntl.h>
#include <unistd.h>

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
#include "tools/lumadra-dump/dump_title_json.h"

namespace {

int run_convert(const DumpArgs& args);
const DumpCommand convert_command(
    "convert",
    "(--ifo PATH [--title N] | --file PATH) --profile NAME [--audio K] [--subpicture S] "
    "[--frame-rate 0-4] [--start S] [--end S] [--option NAME=VALUE ...] [--overwrite] [--] OUT",
    run_convert);

using namespace convert_tool_text;

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int) { g_stop_signal = 1; }

// From the program's start, the signals that end a program in a terminal
// stop it instead, so that it finishes a playable output and leaves no
// temporary file behind, and one that comes while the source opens still
// gets its summary. They are never given back: one that came after the
// run, up to the program's exit, would end it with the output in place and
// no summary said, or with an exit code that belies the summary. A call
// the signal comes in is restarted, not failed.
void stop_on_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

// A standard stream started closed would hand its number to the first file
// the tool opens: the summary, or a box, would be written into the output
// or a source. Each is held on /dev/null opened for reading only, so that
// writing to it still fails as writing to a closed stream does.
void hold_closed_standard_streams()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY);  // takes the lowest free number: this one
}

// The moments a signal can come at the end of a run, or while the source
// opens, are too short for a test to aim at from outside: in the build the
// tests run, a test names the signal in a variable, and the tool raises it
// itself at that moment. The program built for users has no such hook.
enum class TestMoment { SourceOpens, RunEnds };

#ifdef LUMADRA_DUMP_TEST_HOOKS
void raise_test_signal(TestMoment moment)
{
    const char* variable =
        moment == TestMoment::SourceOpens ? "LUMADRA_DUMP_SIGNAL_AT_OPEN" : "LUMADRA_DUMP_SIGNAL_AT_END";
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
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return (type & 0xf) == MB_YESNO ? IDNO : IDOK;
    }
    bool stop_requested() override { return g_stop_signal != 0; }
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
    std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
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
    if (!overwrite && verdict.state == OutputState::Taken && verdict.replaceable)
        return dump_format(verdict.existing.size() > 1 ? kOutputsExist : kOutputExists, decision.reason.c_str());
    return decision.reason;
}

int run_convert(const DumpArgs& args)
{
    // By default a reader that went away (`| head`) and a file-size limit
    // end the program wherever it writes next, between the output's last
    // byte and the rename that names it too, leaving only a temporary file.
    // Ignored to the end of the program (the summary is flushed at exit), a
    // closed pipe loses only text, and the limit makes a write fail, which
    // the run reports and cleans up after like any other.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    stop_on_signals();
    hold_closed_standard_streams();
    ConvertArguments arguments;
    if (const std::string problem = read_convert_arguments(args, &arguments); !problem.empty())
        return usage(problem);
    const std::string& output = arguments.output;

    ConversionSource source;
    source.open.audio_stream = arguments.audio ? arguments.audio->value : 0;
    source.open.audio_format = -1;
    source.open.subpic_stream = arguments.subpicture ? arguments.subpicture->value : -1;
    source.open.target_rate = arguments.frame_rate ? arguments.frame_rate->value : kFrameRateDefault;
    dvd_set_decode_mode(kDecodeAudioVideo);
    raise_test_signal(TestMoment::SourceOpens);
    const std::vector<std::string> open_failure =
        open_source(source, arguments.ifo, arguments.file, (arguments.title ? arguments.title->value : 1) - 1);
    // A title, stream or time the source does not have was asked for by
    // mistake, like a number mistyped.
    const std::string misfit =
        open_failure.empty()
            ? convert_title_misfit(arguments, g_title_list.titles[source.title], source.seconds())
            : convert_title_number_misfit(arguments, g_title_list.count);
    if (!misfit.empty()) {
        source.close();
        return usage(misfit);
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
    if (g_stop_signal) {
        source.close();
        Summary summary;
        summary.status = end_name(ConversionEnd::Stopped);
        summary.output = output;
        return report(summary, 1);
    }

    ConsoleReporter reporter;
    const auto began = std::chrono::steady_clock::now();
    const ConversionResult result = RunConversion(input, reporter);
    // As the convert window says it: a stopped run whose output could not
    // be kept (no name beside what is at OUT fits) was still stopped. Read
    // now, before a signal after the run could change it.
    const bool stopped = g_stop_signal != 0;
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
    summary.messages = std::move(messages);
    source.close();
    const int exit_code = report(summary, result.end == ConversionEnd::Complete && in_place ? 0 : 1);
    raise_test_signal(TestMoment::RunEnds);
    return exit_code;
}

}  // namespace
