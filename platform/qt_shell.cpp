#include "platform/qt_shell.h"

#include <QDesktopServices>
#include <QUrl>

bool QtShell::open(const std::string& folder_or_url)
{
    const QString text = QString::fromStdString(folder_or_url);
    const QUrl url = text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text);
    return QDesktopServices::openUrl(url);
}
