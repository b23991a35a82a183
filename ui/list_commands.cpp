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

BatchReport SummariseBatch(const std::vector<BatchEntry>& entries)
{
    std::string lines;
    for (const BatchEntry& entry : entries) {
        const char* what = nullptr;
        switch (entry.result.outcome) {
        case ConvertOutcome::Completed:
            continue;
        case ConvertOutcome::Failed:
            what = ui_text::kOutcomeFailed;
            break;
        case ConvertOutcome::NotOpened:
            what = ui_text::kOutcomeNotOpened;
            break;
        case ConvertOutcome::Stopped:
            what = ui_text::kOutcomeStopped;
            break;
        }
        lines += "\n" + entry.name + ": " + what;
        if (!entry.result.message.empty())
            lines += " (" + entry.result.message + ")";
    }
    if (lines.empty())
        return {ui_text::kConvertingDone, ui_text::kCaptionInformation, MB_OK | MB_ICONINFORMATION};
    return {std::string(ui_text::kBatchNotAllConverted) + lines, ui_text::kCaptionWarning, MB_OK | MB_ICONWARNING};
}
