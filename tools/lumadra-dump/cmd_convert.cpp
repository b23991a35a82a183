// lumadra-dump convert (--ifo PATH --title N | --file PATH) --profile "NAME"
// [--audio K] [--subpicture S] [--frame-rate IDX] [--start S --end S]
// [--option NAME=VALUE ...] [--overwrite] OUT: converts the title through
// the transcoder with the named output profile and prints a JSON summary.
// An existing OUT is replaced only with --overwrite and only by a complete
// output; SIGINT, SIGTERM and SIGHUP stop the run as the Stop button does.
// Exit 0 means OUT now holds the new complete output; every other end,
// a source that cannot be opened included, prints the summary and exits 1.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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
#include "tools/lumadra-dump/dump_convert_texts.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_title_json.h"

namespace {

int run_convert(const DumpArgs& args);
const DumpCommand convert_command(
    "convert",
    "(--ifo PATH --title N | --file PATH) --profile NAME [--audio K] [--subpicture S] "
    "[--frame-rate IDX] [--start S --end S] [--option NAME=VALUE ...] [--overwrite] OUT",
    run_convert);

using namespace convert_tool_text;

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int) { g_stop_signal = 1; }

// While the run lasts, the signals that end a program in a terminal stop it
// instead, so that it finishes a playable output and leaves no temporary
// file behind.
class StopSignals {
public:
    StopSignals()
    {
        g_stop_signal = 0;
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &previous_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_{};
};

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

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size_t(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// A box as the console shows it: on stderr, after its caption.
void show_box(const char* caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
}

// A run that could not start: its reasons on stderr and in the summary.
int refuse(const std::vector<std::string>& reasons)
{
    for (const std::string& reason : reasons)
        show_box(transcoder_text::kErrorCaption, reason);
    std::printf("{\"status\": \"failed\", \"messages\": %s}\n", json_text_list(reasons).c_str());
    return 1;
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
            return {format_text(kNoSuchTitle, ifo.c_str(), title_index + 1)};
        if (source.files.empty())
            return {format_text(kNoVobParts, ifo.c_str())};
    } else if (dvd_scan_found_no_video()) {
        return {format_text(kNoMpegVideo, file.c_str())};
    }
    return {format_text(kCannotOpenSource, (ifo.empty() ? file : ifo).c_str())};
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
    if (!overwrite && DecideOutput(verdict, {OutputSituation::Question::Answered, true}).action == OutputAction::Replace)
        return format_text(verdict.existing.size() > 1 ? kOutputsExist : kOutputExists, decision.reason.c_str());
    return decision.reason;
}

int run_convert(const DumpArgs& all_args)
{
    // By default a reader that went away (`| head`) and a file-size limit
    // end the program wherever it writes next, between the output's last
    // byte and the rename that names it too, leaving only a temporary file.
    // Ignored to the end of the program (the summary is flushed at exit), a
    // closed pipe loses only text, and the limit makes a write fail, which
    // the run reports and cleans up after like any other.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // --overwrite is the one option without a value.
    DumpArgs args = all_args;
    const bool overwrite = std::find(args.begin(), args.end(), "--overwrite") != args.end();
    args.erase(std::remove(args.begin(), args.end(), "--overwrite"), args.end());
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    const _OUTPUT_PROFILE* profile = FindOutputProfile(dump_option(args, "--profile").c_str());
    const std::vector<std::string> positional = dump_positional(args);
    if ((ifo.empty() && file.empty()) || !profile || positional.size() != 1)
        return dump_usage(convert_command);

    ConversionSource source;
    source.open.audio_stream = std::atoi(dump_option(args, "--audio", "0").c_str());
    source.open.audio_format = -1;
    source.open.subpic_stream = std::atoi(dump_option(args, "--subpicture", "-1").c_str());
    source.open.target_rate = std::atoi(dump_option(args, "--frame-rate", "2").c_str());
    dvd_set_decode_mode(kDecodeAudioVideo);
    const std::vector<std::string> open_failure =
        open_source(source, ifo, file, std::atoi(dump_option(args, "--title", "1").c_str()) - 1);
    if (!open_failure.empty()) {
        source.close();
        return refuse(open_failure);
    }

    // A new source's job: the defaults, the main window's 720x480, then the
    // profile.
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    OptSetFrameSize(&job, "720x480");
    job.source_path = ifo.empty() ? file : ifo;
    ApplyOutputProfile(profile, &job);
    job.output_path = positional[0];
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--option")
            continue;
        const std::string& pair = args[i + 1];
        const size_t equals = pair.find('=');
        OptSetNamed(&job, pair.substr(0, equals).c_str(),
                    equals == std::string::npos ? "" : pair.substr(equals + 1).c_str());
    }
    std::vector<ConversionClip> clips;
    const std::string start = dump_option(args, "--start");
    const std::string end = dump_option(args, "--end");
    if (!start.empty() || !end.empty())
        clips.push_back(source.clip(std::atof(start.c_str()), end.empty() ? -1 : std::atof(end.c_str())));
    ConversionInput input = source.input(&job, clips);
    input.preview_interval = 0;

    input.replace_existing = overwrite;
    const std::string& output = positional[0];
    const std::string refusal = refusal_of(output, job, input, overwrite);
    if (!refusal.empty()) {
        source.close();
        return refuse({refusal});
    }

    ConsoleReporter reporter;
    const auto began = std::chrono::steady_clock::now();
    ConversionResult result;
    {
        const StopSignals stop_signals;
        result = RunConversion(input, reporter);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A complete output that could not take OUT's place (a read-only file
    // or a folder there) was saved under the next free name: OUT is not the
    // new output, and a script must not take it for one. The run says so
    // unless the user left what is there alone: a file that came to OUT
    // during a run without --overwrite is said here.
    std::vector<std::string> messages = result.messages;
    const bool in_place = result.output_path == output;
    if (result.end == ConversionEnd::Complete && !in_place) {
        const std::string kept = format_text(transcoder_text::kKeptBeside, result.output_path.c_str(),
                                             result.not_replaced_reason.c_str());
        if (std::find(messages.begin(), messages.end(), kept) == messages.end()) {
            messages.push_back(kept);
            show_box(transcoder_text::kWarningCaption, kept);
        }
    }
    std::printf("{\"status\": \"%s\", \"job_status\": %d, \"frames\": %d, \"video_frames\": %d, "
                "\"audio_samples\": %lld, \"seconds\": %.3f, \"output\": %s, \"messages\": %s}\n",
                end_name(result.end), job.status, result.frames_done, result.video_frames,
                static_cast<long long>(result.audio_samples), seconds, json_text(result.output_path.c_str()).c_str(),
                json_text_list(messages).c_str());
    source.close();
    return result.end == ConversionEnd::Complete && in_place ? 0 : 1;
}

}  // namespace
