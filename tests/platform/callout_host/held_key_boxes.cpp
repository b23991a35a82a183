// held_key_boxes FILE: the program's boxes on the display
// the environment names, opened when standard input says "open" and the
// boxes, of "replace", "warning" and "summary", each opened as soon as the
// one before is answered, as a batch does ("quit" ends). It prints
// "ready" once its window has the keyboard, "shown NAME" once a box has it,
// and "answer NAME CODE" when the box is answered. Yes to the replace
// question replaces FILE, as the program's run would.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "base/callout_host.h"
#include "convert/clip_window_texts.h"
#include "convert/transcoder_texts.h"
#include "platform/qt_prompts.h"
#include "ui/list_commands.h"
#include "ui/text_format.h"

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Says "shown NAME" once the box waiting in the modal loop has the keyboard.
void say_when_shown(const std::string& name)
{
    auto* timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        timer->stop();
        timer->deleteLater();
        say("shown " + name);
    });
    timer->start();
}

int open_box(QtPrompts& prompts, QWidget& window, const std::string& name, const std::string& file)
{
    if (name == "replace")
        return prompts.message_box(&window, FormatWithText(clip_text::kOutputExists, file), clip_text::kCaptionQuery,
                                   MB_YESNO | MB_ICONQUESTION);
    if (name == "warning")
        return prompts.message_box(&window, FormatWithText(transcoder_text::kIncomplete, "00:02", "00:10"),
                                   transcoder_text::kWarningCaption, MB_OK | MB_ICONWARNING);
    ConversionResult skipped;
    skipped.end = ConversionEnd::Skipped;
    const BatchReport report = SummariseBatch({{"VTS_01_0.IFO", skipped, file}});
    return prompts.message_box(&window, report.text, report.caption, report.type);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: held_key_boxes FILE\n");
        return 2;
    }
    QApplication application(argc, argv);
    const std::string file = argv[1];
    QtPrompts prompts;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumadra"));
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QTimer ready;
    ready.setInterval(2);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (QApplication::activeWindow() != &window)
            return;
        ready.stop();
        say("ready");
    });
    ready.start();

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(bytes, size_t(got));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "quit") {
                QApplication::quit();
                return;
            }
            if (command.rfind("open ", 0) != 0)
                continue;
            // The boxes' modal loops run inside this handler: no command is
            // read until the last is answered.
            input.setEnabled(false);
            std::istringstream names(command.substr(5));
            for (std::string name; names >> name;) {
                say_when_shown(name);
                const int answer = open_box(prompts, window, name, file);
                if (name == "replace" && answer == IDYES)
                    std::ofstream(file, std::ios::binary | std::ios::trunc) << "replaced";
                say("answer " + name + " " + std::to_string(answer));
            }
            input.setEnabled(true);
        }
    });
    return application.exec();
}
