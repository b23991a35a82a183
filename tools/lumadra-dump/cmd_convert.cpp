// lumadra-dump convert (--ifo PATH --title N | --file PATH) --profile "NAME"
// [--audio K] [--subpicture S] [--frame-rate IDX] [--start S --end S]
// [--option NAME=VALUE ...] OUT: converts the title through the transcoder
// with the named output profile and prints a JSON summary.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "convert/transcoder_source.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tools/lumadra-dump/dump_command.h"

namespace {

int run_convert(const DumpArgs& args);
const DumpCommand convert_command(
    "convert",
    "convert (--ifo PATH --title N | --file PATH) --profile NAME [--audio K] [--subpicture S] "
    "[--frame-rate IDX] [--start S --end S] [--option NAME=VALUE ...] OUT",
    run_convert);

// Boxes go to stderr; a question is answered No, so nothing read-only is
// replaced without a person asking for it.
class ConsoleReporter : public ConversionReporter {
public:
    int message_box(const char* text, const char* caption, unsigned type) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return (type & 0xf) == MB_YESNO ? IDNO : IDOK;
    }
};

const char* end_name(ConversionEnd end)
{
    switch (end) {
    case ConversionEnd::Complete: return "complete";
    case ConversionEnd::Stopped: return "stopped";
    default: return "failed";
    }
}

int run_convert(const DumpArgs& args)
{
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
    const bool opened = ifo.empty() ? source.open_file(file)
                                    : source.open_ifo(ifo, std::atoi(dump_option(args, "--title", "1").c_str()) - 1);
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", LastErrorText.c_str());
        source.close();
        return 1;
    }

    // A new source's job: the defaults, the main window's 720x480, then the
    // profile.
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    OptSetFrameSize(&job, "720x480");
    job.source_path = source.files.front();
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

    ConsoleReporter reporter;
    const auto began = std::chrono::steady_clock::now();
    const ConversionResult result = RunConversion(input, reporter);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("{\"status\": \"%s\", \"job_status\": %d, \"frames\": %d, \"video_frames\": %d, "
                "\"audio_samples\": %lld, \"seconds\": %.3f}\n",
                end_name(result.end), job.status, result.frames_done, result.video_frames,
                static_cast<long long>(result.audio_samples), seconds);
    source.close();
    return result.end == ConversionEnd::Failed ? 1 : 0;
}

}  // namespace
