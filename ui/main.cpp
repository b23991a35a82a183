// The program's entry: the application object, the main window, the event
// loop. No command-line argument is read.
#include <exception>

#include <QTimer>

#include "convert/preview_scaler.h"
#include "convert/title_decoder.h"
#include "engine/callouts.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/qt_settings_store.h"
#include "platform/qt_shell.h"
#include "platform/tick_source.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/lumadra_application.h"
#include "ui/program_runners.h"

int main(int argc, char** argv)
{
    // FFmpeg 5.1 registers its codecs, containers and protocols itself.
    LumadraApplication application(argc, argv);
    QtPrompts prompts;
    QtSettingsStore settings;
    QtShell shell;
    SteadyTickSource ticks;
    QtCalloutHost callouts;
    SetCalloutHost(&callouts);
    application.set_prompts(&prompts);
    WindowServices services{prompts, settings, shell, ticks};
    // The cubic preview scaler's weights, once, before any window scales.
    BuildBicubicTable();
    ProgramPspTransfer psp(services);
    EngineTitleDecoder decoder;
    ConvertWindowRunner convert(services, decoder);
    WindowRunners runners;
    runners.psp = &psp;
    runners.convert = &convert;
    OptionWizardRunner wizard(services);
    runners.wizard = &wizard;
    try {
        TKorvoDVDMainForm window(services, nullptr, runners);
        window.show();
        // For the start-up smoke test: quit once the window is up.
        if (qEnvironmentVariableIsSet("LUMADRA_QUIT_WHEN_SHOWN"))
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
        application.exec();
    } catch (const std::exception& error) {
        application.ShowException(error.what());
    } catch (...) {
        application.ShowException("");
    }
    SetCalloutHost(nullptr);
    return 0;
}
