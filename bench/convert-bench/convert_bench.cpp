// convert-bench [FILE] [--repeat R] [--title-seconds S]: converts to the PSP
// and DivX AVI profiles through our transcoder (our decoders, FFmpeg's
// encoders and muxers) and through the ffmpeg command line doing the same
// job (same encoders, picture size, frame rate and bit rates, one thread),
// and prints the best time of each and, last, "ratio=X": FFmpeg's time over
// ours, the geometric mean of all comparisons. Two sources: a program
// stream (FILE, or an 8 s PAL DVD stream with AC-3 made with ffmpeg first)
// and a DVD title (S seconds, 60 by default, of 720x480 29.97 video with
// AC-3 made with ffmpeg -target ntsc-dvd and dvdauthor), which is converted
// at the title's own frame rate (frame-rate choice 3). Beside the wall-clock
// times each line gives the processor time of both sides. Everything it
// makes goes in a folder of its own, removed when it ends: the test suite
// runs it beside other runs, which must never meet its files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "convert/transcoder_source.h"
#include "engine/engine_globals.h"

extern char** environ;

namespace {

// Runs a program with these arguments (no shell); true when it exits 0.
// A quiet program's output goes nowhere.
bool run_program(const std::vector<std::string>& arguments, bool quiet = false)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string> kFfmpeg = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};

// The folder every file of this run goes in: a new one in the temporary
// folder, removed at the end (a static, so also by std::exit).
class WorkFolder {
public:
    WorkFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "convert-bench-XXXXXX").string();
        if (mkdtemp(name.data()))
            path = name;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::string path;  // empty when it could not be made
};

std::string make_stream(const std::string& work)
{
    const std::string path = work + "/pal-dvd.mpg";
    std::vector<std::string> command = kFfmpeg;
    for (const char* a : {"-threads", "1", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25", "-f", "lavfi",
                          "-i", "sine=frequency=440:sample_rate=48000", "-t", "8", "-vf",
                          "noise=alls=12:allf=t", "-map", "0:v", "-map", "1:a", "-target", "pal-dvd", "-ac", "2"})
        command.push_back(a);
    command.push_back(path);
    if (!run_program(command)) {
        std::fprintf(stderr, "convert-bench: ffmpeg could not make the stream\n");
        std::exit(2);
    }
    return path;
}

// The NTSC DVD title set of `seconds` seconds; its IFO's path.
std::string make_title(const std::string& work, int seconds)
{
    const std::string folder = work + "/ntsc-dvd";
    const std::string ifo = folder + "/VIDEO_TS/VTS_01_0.IFO";
    const std::string stream = folder + ".mpg";
    std::vector<std::string> command = kFfmpeg;
    for (const char* a : {"-threads", "1", "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001", "-f",
                          "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-vf", "noise=alls=12:allf=t",
                          "-map", "0:v", "-map", "1:a", "-target", "ntsc-dvd", "-ac", "2", "-t"})
        command.push_back(a);
    command.push_back(std::to_string(seconds));
    command.push_back(stream);
    const std::string xml = folder + ".xml";
    std::ofstream(xml) << "<dvdauthor dest=\"" << folder << "\"><vmgm/><titleset><titles><pgc><vob file=\""
                       << stream << "\"/></pgc></titles></titleset></dvdauthor>\n";
    // dvdauthor takes the video standard from the environment.
    if (!run_program(command) || setenv("VIDEO_FORMAT", "NTSC", 1) != 0 ||
        !run_program({"dvdauthor", "-x", xml}, true) || !std::ifstream(ifo).good()) {
        std::fprintf(stderr, "convert-bench: ffmpeg and dvdauthor could not make the title\n");
        std::exit(2);
    }
    std::remove(stream.c_str());
    std::remove(xml.c_str());
    return ifo;
}

// Processor seconds (user and system) of this process or of its children.
double processor_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class QuietReporter : public ConversionReporter {
public:
    int message_box(const char* text, const char* caption, unsigned) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 2;
    }
};

struct Timing {
    double wall = -1;       // -1: failed
    double processor = 0;
};

// A source of the comparisons: a loose file, or a title set's first title
// converted at the frame-rate choice.
struct Source {
    std::string path;
    bool title_set = false;
    int frame_rate_choice = 2;
    std::string name;
};

// One conversion through our transcoder.
Timing convert_ours(const Source& input, const char* profile_name, const std::string& output)
{
    const double processor = processor_seconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    ConversionSource source;
    source.open.audio_format = -1;
    source.open.target_rate = input.frame_rate_choice;
    dvd_set_decode_mode(kDecodeAudioVideo);
    if (!(input.title_set ? source.open_ifo(input.path, 0) : source.open_file(input.path)))
        return {};
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    OptSetFrameSize(&job, "720x480");
    ApplyOutputProfile(FindOutputProfile(profile_name), &job);
    job.output_path = output;
    ConversionInput in = source.input(&job);
    in.preview_interval = 0;
    in.replace_existing = true;  // each round replaces the last round's file
    QuietReporter reporter;
    const ConversionResult result = RunConversion(in, reporter);
    source.close();
    if (result.end != ConversionEnd::Complete)
        return {};
    return {seconds_since(start), processor_seconds(RUSAGE_SELF) - processor};
}

Timing convert_ffmpeg(const std::vector<std::string>& job)
{
    std::vector<std::string> command = kFfmpeg;
    command.insert(command.end(), job.begin(), job.end());
    const double processor = processor_seconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (!run_program(command))
        return {};
    return {seconds_since(start), processor_seconds(RUSAGE_CHILDREN) - processor};
}

struct Comparison {
    const Source* source;
    const char* profile;
    const char* extension;
    // The ffmpeg command line's part after the input: the profile's
    // encoders, size, rate and bit rates as a new source's job has them.
    std::vector<std::string> options;
};

}  // namespace

int main(int argc, char** argv)
{
    Source stream;
    stream.name = "program stream";
    int repeat = 3;
    int title_seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--title-seconds") == 0 && i + 1 < argc)
            title_seconds = std::max(1, std::atoi(argv[++i]));
        else
            stream.path = argv[i];
    }
    static const WorkFolder work;
    if (work.path.empty()) {
        std::perror("convert-bench: no folder for its files");
        return 2;
    }
    if (stream.path.empty())
        stream.path = make_stream(work.path);
    Source title;
    title.path = make_title(work.path, title_seconds);
    title.title_set = true;
    title.frame_rate_choice = 3;
    title.name = "NTSC DVD title";
    const std::string title_vob = title.path.substr(0, title.path.size() - 5) + "1.VOB";
    const Comparison comparisons[] = {
        {&stream, "PSP Video Format", "mp4",
         {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "mpeg4", "-s", "320x240", "-r", "30000/1001", "-b:v", "652k",
          "-g", "12", "-c:a", "aac", "-ar", "24000", "-ac", "2", "-b:a", "64k", "-threads", "1", "-f", "psp"}},
        {&stream, "DivX Movie", "avi",
         {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "msmpeg4", "-s", "720x480", "-r", "25", "-b:v", "200k",
          "-g", "12", "-c:a", "libmp3lame", "-ar", "44100", "-ac", "2", "-b:a", "128k", "-threads", "1", "-f",
          "avi"}},
        // The title's pictures at their own rate: the PSP's size and rate
        // need a scaler but no change of rate; DivX keeps the size and
        // drops pictures down to 25 per second.
        {&title, "PSP Video Format", "mp4",
         {"-map", "0:v:0", "-map", "0:a:0", "-vf", "scale=320:240:flags=bicubic", "-r", "30000/1001", "-c:v",
          "mpeg4", "-b:v", "652k", "-g", "12", "-c:a", "aac", "-b:a", "64k", "-ar", "24000", "-ac", "2",
          "-threads", "1", "-f", "psp"}},
        {&title, "DivX Movie", "avi",
         {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "msmpeg4", "-s", "720x480", "-r", "25", "-b:v", "200k",
          "-g", "12", "-c:a", "libmp3lame", "-ar", "44100", "-ac", "2", "-b:a", "128k", "-threads", "1", "-f",
          "avi"}},
    };
    double log_sum = 0;
    int measured = 0;
    for (const Comparison& c : comparisons) {
        const std::string ours_path = work.path + "/ours." + c.extension;
        const std::string theirs_path = work.path + "/ffmpeg." + c.extension;
        const std::string& theirs_input = c.source->title_set ? title_vob : c.source->path;
        std::vector<std::string> theirs_job = {"-threads", "1", "-filter_threads", "1", "-i", theirs_input};
        theirs_job.insert(theirs_job.end(), c.options.begin(), c.options.end());
        theirs_job.push_back(theirs_path);
        Timing ours{1e30, 1e30}, theirs{1e30, 1e30};
        for (int r = 0; r < repeat; ++r) {
            // Alternating, so that both see the same machine load.
            const Timing a = convert_ours(*c.source, c.profile, ours_path);
            const Timing b = convert_ffmpeg(theirs_job);
            if (a.wall < 0 || b.wall < 0) {
                std::fprintf(stderr, "convert-bench: %s, %s failed (ours %s, ffmpeg %s)\n", c.source->name.c_str(),
                             c.profile, a.wall < 0 ? "failed" : "ok", b.wall < 0 ? "failed" : "ok");
                return 1;
            }
            ours = {std::min(ours.wall, a.wall), std::min(ours.processor, a.processor)};
            theirs = {std::min(theirs.wall, b.wall), std::min(theirs.processor, b.processor)};
        }
        std::printf("%s, %s: ours %.3f s (processor %.3f s), ffmpeg %.3f s (processor %.3f s), ratio=%.3f\n",
                    c.source->name.c_str(), c.profile, ours.wall, ours.processor, theirs.wall, theirs.processor,
                    theirs.wall / ours.wall);
        log_sum += std::log(theirs.wall / ours.wall);
        ++measured;
    }
    std::printf("ratio=%.3f\n", std::exp(log_sum / measured));
    return 0;
}
