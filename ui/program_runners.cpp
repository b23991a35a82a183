#include "ui/program_runners.h"

#include "convert/korvo_dvd2vcd_form.h"
#include "ui/psp_video_form.h"

void ProgramPspTransfer::run(QWidget* owner, const std::string& folder) { ShowPspVideoForm(owner, services_, folder); }

ConversionResult ConvertWindowRunner::run(QWidget* owner, _VOB_INFO* record, bool automatic)
{
    TKorvoDVD2VCDForm form(owner, automatic, record, services_, decoder_);
    form.exec();
    if (form.outcome)
        return *form.outcome;
    // Closed before any run ended (the question about converting it all
    // answered Cancel): not converted, and the batch ends as after a stop.
    ConversionResult closed;
    closed.end = ConversionEnd::Stopped;
    return closed;
}
