/*
 * Carries out the main list's commands on plain records and builds the batch's closing report. The
 * copy helpers take the first record's job after the option wizard's OK, either whole or one value
 * of it, to another record. FocusComboOf names the wizard combo box for the same value.
 * SummariseBatch turns each entry's end into a line and picks either the done box or the warning
 * box. BatchSourceNames picks the names those lines use by lengthening each path's tail until no
 * other listed path ends the same way.
 */
#include "ui/list_commands.h"

#include <algorithm>

#include "base/callout_host.h"
#include "base/path_names.h"
#include "convert/output_profiles.h"
#include "convert/source_record.h"
#include "ui/text_format.h"
#include "ui/ui_texts.h"

void CopyJobToRecord(const _VOB_INFO& first, _VOB_INFO& other)
{
    // The job is assigned first so the output name below is made from the copied profile name;
    // when that name finds no profile, no new output name is made.
    JobOptionsAssign(other.job, first.job);
    if (const _OUTPUT_PROFILE* profile = FindOutputProfile(other.job.profile_name.c_str()))
        MakeOutputFileName(&other.job, profile);
}

void CopySetOutputValue(SetOutputValue value, const _VOB_INFO& first, _VOB_INFO& other)
{
    // Each case copies the fields that form one value together, width with height and rate with
    // its base, so a record never gets half of a size or a rate.
    switch (value) {
    case SetOutputValue::FrameSize:
        other.job.frame_width = first.job.frame_width;
        other.job.frame_height = first.job.frame_height;
        break;
    case SetOutputValue::FrameRate:
        other.job.frame_rate = first.job.frame_rate;
        other.job.frame_rate_base = first.job.frame_rate_base;
        break;
    case SetOutputValue::SampleRate:
        other.job.audio_sample_rate = first.job.audio_sample_rate;
        break;
    }
}

const char* FocusComboOf(SetOutputValue value)
{
    switch (value) {
    case SetOutputValue::FrameSize:
        return "FrameSizeComboBox";
    case SetOutputValue::FrameRate:
        return "FrameRateComboBox";
    case SetOutputValue::SampleRate:
        return "SampleRateComboBox";
    }
    // Reached only for a value outside the enum's three names.
    return nullptr;
}

std::string OutputFolderToOpen(const std::string& output_path, const std::string& current_folder)
{
    // For "/home/a/x.mpg" the separator is at 7 and the folder is "/home/a". For "/x.mpg" it is at
    // 0 and "/" is returned, because the substring up to 0 would be empty.
    const size_t at = LastSeparatorOf(output_path);
    if (at == std::string::npos)
        return current_folder;
    if (at == 0)
        return output_path.substr(0, 1);
    return output_path.substr(0, at);
}

namespace {

const char* end_text(ConversionEnd end)
{
    switch (end) {
    case ConversionEnd::Complete: return ui_text::kOutcomeComplete;
    case ConversionEnd::Incomplete: return ui_text::kOutcomeIncomplete;
    case ConversionEnd::Failed: return ui_text::kOutcomeFailed;
    case ConversionEnd::NotOpened: return ui_text::kOutcomeNotOpened;
    case ConversionEnd::Stopped: return ui_text::kOutcomeStopped;
    case ConversionEnd::Skipped: return ui_text::kOutcomeSkipped;
    case ConversionEnd::NotRun: return ui_text::kOutcomeNotRun;
    }
    // A value outside the enum reads as a failure.
    return ui_text::kOutcomeFailed;
}

// What follows a source's end in its line: why it failed, or where the
// partial output went; empty when nothing needs saying.
std::string end_detail(const ConversionResult& result, const std::string& planned)
{
    // A complete source is mentioned only when its output went somewhere other than the planned
    // name, for example planned "a.mpg" but saved as "a_1.mpg". A failed source shows its last
    // message, or nothing when it has none.
    switch (result.end) {
    case ConversionEnd::Complete:
        if (result.output_path.empty() || result.output_path == planned)
            return {};
        return FormatWithText(ui_text::kSavedAsFormat, result.output_path);
    case ConversionEnd::Failed:
        return result.messages.empty() ? std::string() : result.messages.back();
    case ConversionEnd::Incomplete:
    case ConversionEnd::Stopped:
        if (result.output_path.empty())
            return {};
        return FormatWithText(ui_text::kKeptAsFormat, result.output_path);
    default:
        return {};
    }
}

// The path's last `count` names with the separators between them; the
// whole path when it has no more.
std::string trailing_names(const std::string& path, size_t count)
{
    // Each step moves `at` to the next separator to the left. For "a/b/c" with count 2, the first
    // search finds 3 and the second finds 1, so the result is "b/c". With count 3 the third search
    // finds none and the whole path comes back.
    size_t at = path.size();
    for (size_t taken = 0; taken < count; ++taken) {
        // The search starts at at - 1 to skip the separator found by the step before. At 0 the
        // path began with a separator that is already used, so nothing is left to search.
        const size_t separator = at == 0 ? std::string::npos : LastSeparatorOf(path, at - 1);
        if (separator == std::string::npos)
            return path;
        at = separator;
    }
    return path.substr(at + 1);
}

}  // namespace

BatchReport SummariseBatch(const std::vector<BatchEntry>& entries)
{
    // Starts true, so an empty batch reads as all done.
    bool all_complete = true;
    std::string lines;
    for (const BatchEntry& entry : entries) {
        all_complete = all_complete && entry.result.end == ConversionEnd::Complete;
        // Each line starts with a line feed, so the lines follow the heading text directly.
        lines += "\n" + entry.name + ": " + end_text(entry.result.end);
        const std::string detail = end_detail(entry.result, entry.planned);
        if (!detail.empty())
            lines += " (" + detail + ")";
    }
    if (all_complete)
        return {ui_text::kConvertingDone, ui_text::kCaptionInformation, MB_OK | MB_ICONINFORMATION};
    return {std::string(ui_text::kBatchNotAllConverted) + lines, ui_text::kCaptionWarning, MB_OK | MB_ICONWARNING};
}

std::vector<std::string> BatchSourceNames(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& others)
{
    // The batch's own paths come first, so index i in `listed` is paths[i] and j != i skips only
    // that path; `others` are compared but get no name.
    std::vector<std::string> listed = paths;
    listed.insert(listed.end(), others.begin(), others.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < paths.size(); ++i) {
        // One more name at each step, up to all but the whole path: the
        // loop ends whatever the paths hold.
        const size_t parts = size_t(std::count_if(paths[i].begin(), paths[i].end(),
                                                  [](char c) { return c == '/' || c == '\\'; })) + 1;
        std::string name = paths[i];
        // `count` stays below the number of parts, so the whole path never comes from a tail. When
        // every shorter tail is shared, including when the same path is listed twice, the name
        // stays the whole path. For "d1/VTS_01_0.IFO" and "d2/VTS_01_0.IFO", count 1 gives the
        // shared "VTS_01_0.IFO", and count 2 gives "d1/VTS_01_0.IFO", which no other path ends
        // with.
        for (size_t count = 1; count < parts; ++count) {
            const std::string trailing = trailing_names(paths[i], count);
            bool shared = false;
            for (size_t j = 0; j < listed.size() && !shared; ++j)
                shared = j != i && trailing_names(listed[j], count) == trailing;
            if (!shared) {
                name = trailing;
                break;
            }
        }
        names.push_back(name);
    }
    return names;
}
