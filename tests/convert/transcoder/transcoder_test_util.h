// Helpers of the transcoder's tests: a reporter that records what the run
// tells the window, and the fixture title the runs convert.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "convert/source_protection.h"
#include "convert/transcoder.h"
#include "convert/transcoder_source.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

class RecordingReporter : public ConversionReporter {
public:
    int message_box(const char* text, const char* caption, unsigned type) override
    {
        boxes.push_back({text, caption, type});
        return (type & 0xf) == MB_YESNO ? yes_no_answer : IDOK;
    }
    void clip_total(int frames) override { totals.push_back(frames); }
    void preview(const _FRAME_INFO&, int, int, const char* text) override { previews.push_back(text); }
    void progress(int frames_done, int position) override
    {
        progress_frames.push_back(frames_done);
        positions.push_back(position);
    }
    void state(int state, const char* text) override { states.push_back(std::to_string(state) + " " + text); }
    void source_open(bool open) override { source_changes.push_back(open); }
    bool stop_requested() override
    {
        return stop_after >= 0 && int(progress_frames.size()) >= stop_after;
    }

    int yes_no_answer = IDNO;
    int stop_after = -1;  // progress reports before Stop is pressed; -1 never
    std::vector<RecordedBox> boxes;
    std::vector<int> totals;
    std::vector<std::string> previews;
    std::vector<int> progress_frames;
    std::vector<int> positions;
    std::vector<std::string> states;
    std::vector<bool> source_changes;
};

// A new source's job: defaults, the main window's 720x480, the profile,
// and the given output path.
inline _JOB_OPTIONS profile_job(const char* profile_name, const std::string& output)
{
    _JOB_OPTIONS job;
    JobOptionsInit(job);
    OptSetFrameSize(&job, "720x480");
    const _OUTPUT_PROFILE* profile = FindOutputProfile(profile_name);
    EXPECT_NE(profile, nullptr) << profile_name;
    if (profile)
        ApplyOutputProfile(profile, &job);
    job.output_path = output;
    return job;
}

// `text` with every "%F" replaced by `folder`: expected texts name the
// scratch folder a test makes.
inline std::string with_folder(std::string text, const std::filesystem::path& folder)
{
    for (size_t at; (at = text.find("%F")) != std::string::npos;)
        text.replace(at, 2, folder.string());
    return text;
}

// Which of `candidates` and of the files in `folders` a run's protection
// refuses as output, sorted: what a source protects, seen as the run sees it.
inline std::vector<std::string> protected_among(const ProtectedFiles& protect,
                                                const std::vector<std::filesystem::path>& folders,
                                                std::vector<std::string> candidates = {})
{
    for (const std::filesystem::path& folder : folders) {
        for (const std::string& name : names_in(folder))
            candidates.push_back((folder / name).string());
    }
    std::vector<std::string> refused;
    for (const std::string& candidate : candidates) {
        if (protect.contains(candidate))
            refused.push_back(candidate);
    }
    std::sort(refused.begin(), refused.end());
    return refused;
}

// Title 2 of the dvd1 fixture: 2 s of PAL colour bars with stereo AC-3.
inline bool open_two_second_title(ConversionSource* source)
{
    dvd_set_decode_mode(kDecodeAudioVideo);
    source->open.audio_format = -1;
    return source->open_ifo((fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), 1);
}
