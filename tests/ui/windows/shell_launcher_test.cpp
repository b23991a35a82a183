// The desktop's launcher is watched: Help > Support, Home and Help hand
// their target to a stand-in `xdg-open` first on PATH, the window goes on
// while it runs, and when it ends with an error the box names the target.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt_shell.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_home.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/lumadra_application.h"

namespace fs = std::filesystem;

namespace {

// A launcher that notes its argument, waits until the test lets it go and
// exits with `code` (after a long while it exits with 9 by itself).
void write_launcher(const fs::path& folder, int code)
{
    const fs::path path = folder / "xdg-open";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$1\" >> '" << (folder / "asked").string() << "'\n"
                        << "n=0\n"
                        << "while [ ! -e '" << (folder / "go").string() << "' ]; do\n"
                        << "  n=$((n + 1)); [ $n -gt 3000 ] && exit 9; sleep 0.01\n"
                        << "done\n"
                        << "exit " << code << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// PATH with a folder first, for the object's life.
class PathFirst {
public:
    explicit PathFirst(const fs::path& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", (folder.string() + ":" + old_).c_str(), 1);
    }
    ~PathFirst() { ::setenv("PATH", old_.c_str(), 1); }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;

private:
    std::string old_;
};

// Runs the event loop until no launcher runs (or a minute has gone).
void wait_for_launchers(const QtShell& shell)
{
    const QDeadlineTimer deadline(60000);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (shell.running() == 0 || deadline.hasExpired())
            loop.quit();
    });
    tick.start(10);
    loop.exec();
}

TEST(ShellLauncher, ALauncherThatFailsIsReportedWithoutHoldingTheWindow)
{
    const std::string help = QDir(QCoreApplication::applicationDirPath()).filePath("Lumadra.html").toStdString();
    const std::string mail = "mailto:support@vexaware.example?subject=Lumadra%20support";
    const std::string home = "https://vexaware.example/lumadra";
    struct Row {
        int exit_code;
        QAction* TKorvoDVDMainForm::*entry;
        std::string target;
        bool box;
    };
    const Row rows[] = {
        {1, &TKorvoDVDMainForm::Support1, mail, true},
        {1, &TKorvoDVDMainForm::Home1, home, true},
        {1, &TKorvoDVDMainForm::Help2, help, true},
        {0, &TKorvoDVDMainForm::Support1, mail, false},
        {0, &TKorvoDVDMainForm::Help2, help, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target + " exits " + std::to_string(row.exit_code));
        ScratchFolder scratch("launcher");
        write_launcher(scratch.path, row.exit_code);
        const PathFirst path(scratch.path);
        FakeWindowServices fakes;
        QtShell shell;
        WindowServices services{fakes.prompts, fakes.settings, shell, fakes.ticks};
        TKorvoDVDMainForm window(services);

        (window.*row.entry)->trigger();
        // The command has returned while the launcher still runs.
        EXPECT_EQ(shell.running(), 1);
        EXPECT_TRUE(fakes.prompts.asked.empty());
        std::ofstream(scratch / "go").put('\n');
        wait_for_launchers(shell);
        ASSERT_EQ(shell.running(), 0);
        EXPECT_EQ(read_file(scratch / "asked"), row.target + "\n");
        std::vector<std::string> boxes;
        for (const PromptRecord& asked : fakes.prompts.asked)
            boxes.push_back(asked.caption + ": " + asked.text);
        EXPECT_EQ(boxes, row.box ? std::vector<std::string>{"ERROR: Could not open \"" + row.target + "\"."}
                                 : std::vector<std::string>{});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const ScratchHome home;  // the window makes its default output folder there
    LumadraApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
