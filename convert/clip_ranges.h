// The convert window's clips as a run takes them: the checked ones merged
// into ranges, and a span's whole pictures at the run's rate. The run and
// the window's progress both count by these.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dvd_title.h"

// One clip of the convert window's list: a stretch of the title.
struct ConversionClip {
    int32_t start_sector = 0;
    int32_t end_sector = 0;
    double start_second = 0;
    double end_second = 0;
    bool checked = true;
};

// The checked clips, overlapping ones merged, in list order.
void MergeCheckedClips(const std::vector<ConversionClip>& clips, std::vector<ConversionClip>* ranges);

// The window's seconds-to-frames rule: whole frames at the target rate,
// truncated.
int SecondsToFrames(double seconds, int frame_rate_choice);
