#include "ui/program_runners.h"

#include "convert/korvo_dvd2vcd_form.h"
#include "ui/psp_video_form.h"

void ProgramPspTransfer::run(QWidget* owner, const std::string& folder) { ShowPspVideoForm(owner, services_, folder); }

ConvertResult ConvertWindowRunner::run(QWidget* owner, _VOB_INFO* record, bool automatic)
{
    ClipSourceOutcome outcome = ClipSourceOutcome::Pending;
    std::string failure;
    {
        TKorvoDVD2VCDForm form(owner, automatic, record, services_, decoder_);
        form.exec();
        outcome = form.outcome;
        failure = form.failure_text;
    }
    ConvertResult result;
    switch (outcome) {
    case ClipSourceOutcome::Done:
        result.outcome = ConvertOutcome::Completed;
        break;
    case ClipSourceOutcome::Failed:
        result.outcome = ConvertOutcome::NotOpened;
        break;
    case ClipSourceOutcome::ConvertFailed:
        result.outcome = ConvertOutcome::Failed;
        result.message = failure;
        break;
    case ClipSourceOutcome::Incomplete:
        result.outcome = ConvertOutcome::Incomplete;
        break;
    case ClipSourceOutcome::Skipped:
        result.outcome = ConvertOutcome::Skipped;
        break;
    case ClipSourceOutcome::Stopped:
    case ClipSourceOutcome::Pending:
        // Closed before a conversion finished: not converted.
        result.outcome = ConvertOutcome::Stopped;
        break;
    }
    return result;
}
