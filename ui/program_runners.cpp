#include "ui/program_runners.h"

#include "ui/psp_video_form.h"

void ProgramPspTransfer::run(QWidget* owner, const std::string& folder) { ShowPspVideoForm(owner, services_, folder); }
