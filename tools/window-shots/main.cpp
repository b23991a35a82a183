// window-shots OUTDIR [SOURCE ...]: renders every window of the program
// under every skin into OUTDIR/<skin>-<window>.png, so their looks can be
// reviewed; the SOURCEs are added to the main window's list first.
// Settings are kept in memory; nothing is stored.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QMenu>
#include <QTimer>

#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/settings_store.h"
#include "platform/tick_source.h"
#include "ui/about_form.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/lumadra_application.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/vexa_rect_form.h"
#include "ui/vexa_sel_skin_form.h"

namespace {

void save(QWidget& window, const QString& path)
{
    window.show();
    window.raise();
    QCoreApplication::processEvents();
    if (!window.grab().save(path))
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-shots OUTDIR [SOURCE ...]\n");
        return 2;
    }
    LumadraApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QtPrompts prompts;
    MemorySettingsStore settings;
    QtShell shell;
    SteadyTickSource ticks;
    WindowServices services{prompts, settings, shell, ticks};
    TKorvoDVDMainForm main_window(services);
    // Two sources, when media are given, so the list is seen with rows.
    for (int i = 2; i < argc; ++i)
        main_window.AddSourceFile(argv[i]);
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        LoadSkinSheet(table[row].skin);
        const QString skin = QString(table[row].name).replace(' ', '_').replace('#', 'N');
        save(main_window, out.filePath(skin + "-main.png"));
        main_window.VobPopupMenuPopup();
        main_window.VobPopupMenu->popup(main_window.mapToGlobal(QPoint(200, 200)));
        save(*main_window.VobPopupMenu, out.filePath(skin + "-popup.png"));
        main_window.VobPopupMenu->hide();
        TVexaSelSkinForm chooser(&main_window, table.data(), settings);
        save(chooser, out.filePath(skin + "-skins.png"));
        TAboutForm about(&main_window);
        save(about, out.filePath(skin + "-about.png"));
        TVexaRectForm rect(&main_window, 2, 4, 6, 8);
        save(rect, out.filePath(skin + "-rect.png"));
    }
    return 0;
}
