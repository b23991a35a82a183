/*
 * A window that mirrors a line vector shared with its owner and guarded by the owner's mutex. A
 * 500 ms timer runs Timer1Timer, which appends to the read-only memo only the lines past the count
 * already shown, then moves to the last line. The constructor runs it once, so existing lines show
 * without waiting a tick.
 */
#include "ui/vexa_video_log_form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ui_texts.h"

TVexaVideoLogForm::TVexaVideoLogForm(QWidget* owner, const std::vector<std::string>& lines, std::mutex& lock)
    : QWidget(owner, Qt::Window), lines_(lines), lock_(lock)
{
    setObjectName("TVexaVideoLogForm");
    setWindowTitle(ui_text::kCodecLogsCaption);
    VideoCodecMemo = new QPlainTextEdit(this);
    VideoCodecMemo->setObjectName("VideoCodecMemo");
    VideoCodecMemo->setReadOnly(true);
    VideoCodecMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    VideoCodecMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VideoCodecMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VideoCodecMemo->setFont(QFont("Arial"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VideoCodecMemo);
    // The window is sized before centering, since the centering offset uses rect().
    resize(471, 371);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TVexaVideoLogForm::Timer1Timer);
    Timer1->start();
    Timer1Timer();
}

namespace {

// A log line keeps its line feed; the memo makes its own.
QString without_line_end(const std::string& line)
{
    std::size_t end = line.size();
    // Every trailing CR and LF is stripped, so abc followed by CR LF becomes abc; line ends inside
    // the text stay.
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(end));
}

}  // namespace

void TVexaVideoLogForm::Timer1Timer()
{
    std::lock_guard guard(lock_);
    // With nothing new, it returns before touching the cursor, so a user scrolled elsewhere stays
    // there between updates.
    if (shown_ == lines_.size())
        return;
    VideoCodecMemo->setUpdatesEnabled(false);
    // A shorter vector means the log was cleared. With 10 shown and 3 now held, the memo is
    // emptied and all 3 are copied again.
    if (lines_.size() < shown_) {
        VideoCodecMemo->clear();
        shown_ = 0;
    }
    for (; shown_ < lines_.size(); ++shown_)
        VideoCodecMemo->appendPlainText(without_line_end(lines_[shown_]));
    VideoCodecMemo->setUpdatesEnabled(true);
    QTextCursor cursor = VideoCodecMemo->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Moving to the start of the last line keeps the horizontal scroll at the left, since lines do
    // not wrap.
    cursor.movePosition(QTextCursor::StartOfBlock);
    VideoCodecMemo->setTextCursor(cursor);
    VideoCodecMemo->ensureCursorVisible();
}

void TVexaVideoLogForm::keyPressEvent(QKeyEvent* event)
{
    // A plain window, not a dialog: nothing else gives Esc its meaning. The
    // read-only memo leaves the key to its window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
