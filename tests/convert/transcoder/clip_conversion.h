// The missing-time tests' conversion: clips of an opened source at a small
// MPEG-1 size (they are about what the source misses), and the pictures
// libavformat counts in the output, which are their truth.
#pragma once

#include <string>
#include <vector>

#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

struct ClipSeconds {
    double start;
    double end;      // below 0: the title's end
};

struct ClipsOutcome {
    ConversionResult result;
    int pictures = 0;        // in the output, as libavformat reads them
    double period = 0;       // the output's picture period
};

// Converts `clips` of `source` (open; closed after the run) to `output`,
// replacing what is there.
inline ClipsOutcome convert_clips(ConversionSource& source, const std::vector<ClipSeconds>& clips,
                                  const std::string& output)
{
    ClipsOutcome outcome;
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    OptSetFrameSize(&job, "160x112");
    std::vector<ConversionClip> ranges;
    for (const ClipSeconds& clip : clips)
        ranges.push_back(source.clip(clip.start, clip.end));
    ConversionInput input = source.input(&job, ranges);
    input.replace_existing = true;
    RecordingReporter reporter;
    outcome.result = RunConversion(input, reporter);
    source.close();
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(outcome.result.output_path);
    outcome.pictures = int(packets.size());
    outcome.period = packets.empty() ? 0 : packets[0].duration;
    return outcome;
}
