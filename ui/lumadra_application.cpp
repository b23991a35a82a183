#include "ui/lumadra_application.h"

#include <exception>

#include "base/callout_host.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "ui/ui_texts.h"

LumadraApplication::LumadraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ui_text::kProductTitle);
    setOrganizationName(ui_text::kOrganisation);
    setStyle("Fusion");
}

bool LumadraApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt cannot carry an exception through its event loop: it is shown here
    // and the loop goes on, as the handler's event was handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error.what());
    } catch (...) {
        ShowException("");
    }
    return true;
}

void LumadraApplication::ShowException(const char* text)
{
    if (prompts_) {
        prompts_->message_box(activeWindow(), text, ui_text::kProductTitle, MB_OK | MB_ICONERROR);
        return;
    }
    ShowQtMessageBox(activeWindow(), QString::fromUtf8(text), ui_text::kProductTitle, MB_OK | MB_ICONERROR);
}
