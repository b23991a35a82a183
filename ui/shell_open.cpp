/*
 * Opens a folder, file or address through the shell, showing one error box whether the shell
 * refuses at once or reports a failure later.
 */
#include "ui/shell_open.h"

#include <QPointer>
#include <QWidget>

#include "base/callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/window_services.h"
#include "ui/text_format.h"
#include "ui/ui_texts.h"

bool OpenWithShell(WindowServices& services, QWidget* owner, const std::string& folder_or_url)
{
    Prompts& prompts = services.prompts;
    // Becomes null if `owner` is destroyed before a late failure, so the box then gets no owner
    // rather than a dangling one.
    const QPointer<QWidget> box_owner(owner);
    // The address and guarded owner are captured by value because `tell` may run after this
    // function returns.
    const auto tell = [&prompts, box_owner, folder_or_url] {
        prompts.message_box(box_owner.data(), FormatWithText(ui_text::kCannotOpen, folder_or_url),
                            ui_text::kCaptionError, MB_OK | MB_ICONERROR);
    };
    if (services.shell.open(folder_or_url, tell))
        return true;
    tell();
    return false;
}
