/*
 * Turns a "name|patterns|..." filter string into Qt name filters and passes each question a window
 * asks to a Qt modal dialog: boxes go through ShowQtMessageBox and its key rules, files and
 * folders through QFileDialog's static choosers, whose empty path on cancel becomes no answer.
 */
#include "platform/qt_prompts.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

#include "platform/qt_callout_host.h"

QString QtFilterFromPairs(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are read in pairs, a name and then its patterns; an odd last part has no patterns and
    // is dropped. Four parts give i = 0 and 2.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            // Qt's "*" matches every name, including those without a dot.
            if (pattern == "*.*") {
                patterns << "*";
                continue;
            }
            patterns << pattern;
            // The capital copy is added only when it differs, so "*.IFO" appears once.
            if (pattern.toUpper() != pattern)
                patterns << pattern.toUpper();
        }
        // A name that already shows its patterns ("IFO file(*.ifo)") loses
        // them: the dialog shows each filter once, with the list it uses.
        QString name = parts[i];
        static const QRegularExpression shown_patterns("\\s*\\([^()]*\\)\\s*$");
        name.remove(shown_patterns);
        // A name that was nothing but a pattern list, such as "(*.ifo)", keeps its whole text.
        filters << (name.isEmpty() ? parts[i] : name) + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

int QtPrompts::message_box(QWidget* owner, const std::string& text, const std::string& caption, unsigned type)
{
    return ShowQtMessageBox(owner, QString::fromStdString(text), QString::fromStdString(caption), type);
}

namespace {

std::optional<std::string> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

}  // namespace

std::optional<std::string> QtPrompts::open_file(QWidget* owner, const std::string& filter)
{
    return chosen(QFileDialog::getOpenFileName(owner, QString(), QString(), QtFilterFromPairs(filter)));
}

std::optional<std::string> QtPrompts::save_file(QWidget* owner, const std::string& filter, const std::string& start)
{
    return chosen(QFileDialog::getSaveFileName(owner, QString(), QString::fromStdString(start),
                                               QtFilterFromPairs(filter)));
}

std::optional<std::string> QtPrompts::choose_folder(QWidget* owner, const std::string& title,
                                                     const std::string& start)
{
    return chosen(QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                                    QString::fromStdString(start)));
}
