#include "ui/list_commands.h"

#include "base/callout_host.h"
#include "convert/output_profiles.h"
#include "convert/source_record.h"
#include "ui/ui_texts.h"

void CopyJobToRecord(const _VOB_INFO& first, _VOB_INFO& other)
{
    JobOptionsAssign(other.job, first.job);
    if (const _OUTPUT_PROFILE* profile = FindOutputProfile(other.job.profile_name.c_str()))
        MakeOutputFileName(&other.job, profile);
}

void CopySetOutputValue(SetOutputValue value, const _VOB_INFO& first, _VOB_INFO& other)
{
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
    return nullptr;
}

std::string OutputFolderToOpen(const std::string& output_path, const std::string& current_folder)
{
    const size_t at = output_path.find_last_of("/\\");
    if (at == std::string::npos)
        return current_folder;
    if (at == 0)
        return output_path.substr(0, 1);
    return output_path.substr(0, at);
}

namespace {

const char* outcome_text(ConvertOutcome outcome)
{
    switch (outcome) {
    case ConvertOutcome::Completed: return ui_text::kOutcomeComplete;
    case ConvertOutcome::Incomplete: return ui_text::kOutcomeIncomplete;
    case ConvertOutcome::Failed: return ui_text::kOutcomeFailed;
    case ConvertOutcome::NotOpened: return ui_text::kOutcomeNotOpened;
    case ConvertOutcome::Stopped: return ui_text::kOutcomeStopped;
    case ConvertOutcome::Skipped: return ui_text::kOutcomeSkipped;
    case ConvertOutcome::NotRun: return ui_text::kOutcomeNotRun;
    }
    return ui_text::kOutcomeFailed;
}

}  // namespace

BatchReport SummariseBatch(const std::vector<BatchEntry>& entries)
{
    bool all_complete = true;
    std::string lines;
    for (const BatchEntry& entry : entries) {
        all_complete = all_complete && entry.result.outcome == ConvertOutcome::Completed;
        lines += "\n" + entry.name + ": " + outcome_text(entry.result.outcome);
        if (!entry.result.message.empty())
            lines += " (" + entry.result.message + ")";
    }
    if (all_complete)
        return {ui_text::kConvertingDone, ui_text::kCaptionInformation, MB_OK | MB_ICONINFORMATION};
    return {std::string(ui_text::kBatchNotAllConverted) + lines, ui_text::kCaptionWarning, MB_OK | MB_ICONWARNING};
}
