// convert-bench [FILE] [--repeat R]: converts a program stream to the PSP
// and DivX AVI profiles through our transcoder (our decoders, FFmpeg's
// encoders and muxers) and through the ffmpeg command line doing the same
// job (same encoders, picture size, frame rate and bit rates, one thread),
// and prints the best time of each and, last, "ratio=X": FFmpeg's time over
// ours, the geometric mean of the two profiles. Without FILE an 8 s PAL DVD
// stream with AC-3 is made with ffmpeg first.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "convert/transcoder_source.h"
#include "engine/engine_globals.h"

extern char** environ;

namespace {

// Runs a program with these arguments (no shell); true when it exits 0.
bool run_program(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string> kFfmpeg = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};

std::string make_stream()
{
    const std::string path = "/tmp/convert-bench-pal-dvd.mpg";
    if (std::ifstream(path).good())
        return path;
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

// One conversion through our transcoder; seconds, or -1 on failure.
double convert_ours(const std::string& input, const char* profile_name, const std::string& output)
{
    const auto start = std::chrono::steady_clock::now();
    ConversionSource source;
    source.open.audio_format = -1;
    dvd_set_decode_mode(kDecodeAudioVideo);
    if (!source.open_file(input))
        return -1;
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
    return result.end == ConversionEnd::Complete ? seconds_since(start) : -1;
}

double convert_ffmpeg(const std::vector<std::string>& job)
{
    std::vector<std::string> command = kFfmpeg;
    command.insert(command.end(), job.begin(), job.end());
    const auto start = std::chrono::steady_clock::now();
    return run_program(command) ? seconds_since(start) : -1;
}

struct Comparison {
    const char* profile;
    const char* extension;
    // The ffmpeg command line's part after the input: the profile's
    // encoders, size, rate and bit rates as a new source's job has them.
    std::vector<std::string> options;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string input;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            input = argv[i];
    }
    if (input.empty())
        input = make_stream();
    const Comparison comparisons[] = {
        {"PSP Video Format", "mp4",
         {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "mpeg4", "-s", "320x240", "-r", "30000/1001", "-b:v", "652k",
          "-g", "12", "-c:a", "aac", "-ar", "24000", "-ac", "2", "-b:a", "64k", "-threads", "1", "-f", "psp"}},
        {"DivX Movie", "avi",
         {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "msmpeg4", "-s", "720x480", "-r", "25", "-b:v", "200k",
          "-g", "12", "-c:a", "libmp3lame", "-ar", "44100", "-ac", "2", "-b:a", "128k", "-threads", "1", "-f",
          "avi"}},
    };
    double log_sum = 0;
    int measured = 0;
    for (const Comparison& c : comparisons) {
        const std::string ours_path = std::string("/tmp/convert-bench-ours.") + c.extension;
        const std::string theirs_path = std::string("/tmp/convert-bench-ffmpeg.") + c.extension;
        std::vector<std::string> theirs_job = {"-threads", "1", "-filter_threads", "1", "-i", input};
        theirs_job.insert(theirs_job.end(), c.options.begin(), c.options.end());
        theirs_job.push_back(theirs_path);
        double ours = 1e30, theirs = 1e30;
        for (int r = 0; r < repeat; ++r) {
            // Alternating, so that both see the same machine load.
            const double a = convert_ours(input, c.profile, ours_path);
            const double b = convert_ffmpeg(theirs_job);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "convert-bench: %s failed (ours %s, ffmpeg %s)\n", c.profile,
                             a < 0 ? "failed" : "ok", b < 0 ? "failed" : "ok");
                return 1;
            }
            ours = std::min(ours, a);
            theirs = std::min(theirs, b);
        }
        std::printf("%s: ours %.3f s, ffmpeg %.3f s, ratio=%.3f\n", c.profile, ours, theirs, theirs / ours);
        log_sum += std::log(theirs / ours);
        ++measured;
    }
    std::printf("ratio=%.3f\n", std::exp(log_sum / measured));
    return 0;
}
