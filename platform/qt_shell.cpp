#include "platform/qt_shell.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

QUrl ShellTarget(const std::string& folder_or_url)
{
    const QString text = QString::fromStdString(folder_or_url);
    // "mailto:" has no "//": a scheme is recognised by its letters and colon.
    static const QRegularExpression scheme("^[A-Za-z]+:");
    return scheme.match(text).hasMatch() ? QUrl(text) : QUrl::fromLocalFile(text);
}

bool QtShell::open(const std::string& folder_or_url)
{
    return QDesktopServices::openUrl(ShellTarget(folder_or_url));
}
