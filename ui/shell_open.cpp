#include "ui/shell_open.h"

#include "base/callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/window_services.h"
#include "ui/text_format.h"
#include "ui/ui_texts.h"

bool OpenWithShell(WindowServices& services, QWidget* owner, const std::string& folder_or_url)
{
    if (services.shell.open(folder_or_url))
        return true;
    services.prompts.message_box(owner, FormatWithText(ui_text::kCannotOpen, folder_or_url), ui_text::kCaptionError,
                                 MB_OK | MB_ICONERROR);
    return false;
}
