/*
 * Holds the table of output profiles and applies one to a job. ApplyOutputProfile first clears
 * what belongs to a single profile (the PSP thumbnail flag and the profile's codec options), then
 * runs the row's set-up, then renames the output for the row's extension through
 * MakeOutputFileName. FindOutputProfile walks the table up to its end row, whose name is null, and
 * OutputProfileListText builds the text the profile lists show. g_outputing_path is the folder a
 * job without an output path gets its file in.
 */
#include "convert/output_profiles.h"

#include <strings.h>

#include <string_view>

#include "base/path_names.h"
#include "convert/option_setters.h"
#include "convert/output_profile_setups.h"

// Indexed PAL, NTSC, film; the first two are the same texts as kPal and kNtsc in the settings
// rows.
const char* const NormRateTexts[3] = {"25", "30000/1001", "24000/1001"};

std::string g_outputing_path;

// Rows are in list order, and several share a set-up and a page routine; the all-null row ends the
// table and is what FindOutputProfile stops at.
const _OUTPUT_PROFILE OutputProfileTable[] = {
    {"PSP Video Format", "mp4", SetupProfilePsp, PageFillMp4},
    {"MPEG-4 Video Format", "mp4", SetupProfileMp4, PageFillMp4},
    {"iPod MPEG-4 Movie", "mp4", SetupProfileMp4, PageFillMp4},
    {"VideoCD Format", "mpg", SetupProfileVcd, PageFillMpeg1},
    {"MPEG-1 Video Format", "mpg", SetupProfileMpeg1, PageFillMpeg1},
    {"MPEG-2 Video Format", "vob", SetupProfileMpeg2, PageFillMpeg2},
    {"Super VideoCD Format", "vob", SetupProfileSvcd, PageFillMpeg2},
    {"DVD Video Format", "vob", SetupProfileDvd, PageFillMpeg2},
    {"Archos AV500/GMini402", "avi", SetupProfileArchosAv500, PageFillAvi},
    {"Archos AV700", "avi", SetupProfileArchosAv700, PageFillAvi},
    {"AVI - Audio-Video Interleaved", "avi", SetupProfileAvi, PageFillAvi},
    {"Creative Zen Vision", "avi", SetupProfileAviPlayer, PageFillAvi},
    {"iRiver RMP-100", "avi", SetupProfileAviPlayer, PageFillAvi},
    {"DivX Movie", "avi", SetupProfileAvi, PageFillAvi},
    {"WMV Windows Media Video", "wmv", SetupProfileWmv, PageFillAvi},
    {"ASF - Advanced Streaming Format", "asf", SetupProfileAsf, PageFillAvi},
    {"RM - RealPlayer Video Format", "rm", SetupProfileRm, PageFillRm},
    {"3GPP - 3rd Generation Partnership Project", "3gp", SetupProfile3gp, PageFillMp4},
    {"3GPP2 - 3rd Generation Partnership Project 2", "3g2", SetupProfile3g2, PageFillMp4},
    {"MOV - QuickTime", "mov", SetupProfileMov, PageFillMp4},
    {"MP3 - MPEG Layer-3 Audio", "mp3", SetupProfileMp3, PageFillAudio},
    {"MP2 - MPEG Layer-2 Audio", "mp2", SetupProfileMp2, PageFillAudio},
    {"M4A - MPEG-4 Audio", "m4a", SetupProfileM4a, PageFillAudio},
    {"WMA - Windows Media Audio", "wma", SetupProfileWma, PageFillAudio},
    {"AC3 - Dobly Digital AC-3", "ac3", SetupProfileAc3, PageFillAudio},
    {"OGG - Ogg Vorbis Audio", "ogg", SetupProfileOgg, PageFillAudio},
    {"RA - RealAudio", "ra", SetupProfileRa, PageFillAudio},
    {"WAV Format", "wav", SetupProfileWav, PageFillWav},
    {nullptr, nullptr, nullptr, nullptr},
};

// Keeps kOutputProfileCount in step with the rows: adding a row without raising the count, or the
// reverse, fails to compile.
static_assert(sizeof OutputProfileTable / sizeof OutputProfileTable[0] == kOutputProfileCount + 1);

namespace {

// Codec options that belong to one profile; applying any profile takes them
// out first, so they do not follow the job into another profile.
constexpr const char* kProfileCodecOptions[] = {"scan_offset"};

}  // namespace

// A null profile, a row without set-up (the end row) or a null job change nothing. The clearing
// comes before the set-up because set-ups only ever switch these on.
void ApplyOutputProfile(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!profile || !profile->setup || !job)
        return;
    job->psp_thumbnail = 0;
    for (const char* option : kProfileCodecOptions)
        OptRemoveCodecOption(job, option);
    profile->setup(profile, job);
    MakeOutputFileName(job, profile);
}

// With an output path already set, its folder is kept and its base name renamed; else the source's
// base name goes into g_outputing_path. E.g. output /x/clip.vob with extension mpg gives JoinPath
// of /x and clip.mpg.
void MakeOutputFileName(_JOB_OPTIONS* job, const _OUTPUT_PROFILE* profile)
{
    std::string folder = g_outputing_path;
    const std::string* from = &job->source_path;
    if (!job->output_path.empty()) {
        from = &job->output_path;
        size_t at = LastSeparatorOf(job->output_path);
        // An output path without a separator gives an empty folder for JoinPath.
        folder = at == std::string::npos ? std::string() : job->output_path.substr(0, at);
    }
    size_t at = LastSeparatorOf(*from);
    std::string base = at == std::string::npos ? *from : from->substr(at + 1);
    // Only the last dot and what follows go: clip.part.avi becomes clip.part, and a name without a
    // dot keeps all of it.
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    base += '.';
    base += profile->extension;
    job->output_path = JoinPath(folder, base);
}

const _OUTPUT_PROFILE* FindOutputProfile(const char* name)
{
    if (!name)
        return nullptr;
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row)
        if (strcasecmp(row->name, name) == 0)
            return row;
    return nullptr;
}

std::string OutputProfileListText(const _OUTPUT_PROFILE* profile)
{
    // profile must not be null; e.g. the WAV row gives "WAV Format (*.wav)".
    return std::string(profile->name) + " (*." + profile->extension + ")";
}
