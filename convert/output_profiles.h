// The 28 output profiles: each fills a job with its container, codecs,
// picture size, frame rate and bit rates, and names the option pages the
// wizard shows for its family.
#pragma once

#include <string>

#include "convert/job_options.h"
#include "convert/output_profile_pages.h"

struct _OUTPUT_PROFILE {
    const char* name;
    const char* extension;
    void (*setup)(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
    PageFillRoutine fill_pages;  // fills the option wizard's lists for the family
};

// 28 rows, then a row whose name is null.
extern const _OUTPUT_PROFILE OutputProfileTable[];
constexpr int kOutputProfileCount = 28;

// Frame-rate texts by television norm: PAL, NTSC, film.
extern const char* const NormRateTexts[3];

// The folder new output files go to (the main window's output folder).
extern std::string g_outputing_path;

void ApplyOutputProfile(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void MakeOutputFileName(_JOB_OPTIONS* job, const _OUTPUT_PROFILE* profile);
// The first row of that name ignoring letter case, or null.
const _OUTPUT_PROFILE* FindOutputProfile(const char* name);
// "name (*.ext)", as the profile lists show it.
std::string OutputProfileListText(const _OUTPUT_PROFILE* profile);
