#include "platform/qt_shell.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

QUrl ShellTarget(const std::string& folder_or_url)
{
    const QString text = QString::fromStdString(folder_or_url);
    // "mailto:" has no "//": a scheme is recognised by its letters and colon.
    static const QRegularExpression scheme("^[A-Za-z]+:");
    return scheme.match(text).hasMatch() ? QUrl(text) : QUrl::fromLocalFile(text);
}

QtShell::QtShell(std::string launcher) : launcher_(std::move(launcher)), launchers_(std::make_unique<QObject>()) {}

QtShell::~QtShell()
{
    // The program is ending: a launcher still running is no longer watched
    // and is stopped; what it has started runs on by itself.
    for (QProcess* process : launchers_->findChildren<QProcess*>()) {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    }
}

bool QtShell::open(const std::string& folder_or_url, Failed failed)
{
    const QUrl target = ShellTarget(folder_or_url);
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(launcher_));
    if (program.isEmpty())
        return QDesktopServices::openUrl(target);
    auto* process = new QProcess(launchers_.get());
    process->setProgram(program);
    process->setArguments({target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded)});
    // The launcher's messages go where the program's own go; nothing is
    // read from it, so nothing it writes may fill a pipe and stop it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const auto ended = [this, process, failed](bool ok) {
        --running_;
        process->disconnect();
        process->deleteLater();
        if (!ok && failed)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0);
    });
    // A launcher that cannot start never finishes; a crash ends in finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(false);
    });
    ++running_;
    process->start();
    return true;
}
