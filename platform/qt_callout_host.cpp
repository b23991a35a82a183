#include "platform/qt_callout_host.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QThread>
#include <QWindow>

#include "platform/qt_box_text.h"

QProgressBar* ScanGauge = nullptr;
QLabel* ScanStatusPanel = nullptr;

namespace {

int pump_depth = 0;  // GUI thread only

bool on_gui_thread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Refuses to close the windows that were open when an engine call started
// to pump, whoever asks (the title bar's close button and code alike go
// through QWindow::close): the calling window must outlive the engine call.
// Windows opened inside the pump, a message box say, close as usual.
class CloseRefuser final : public QObject {
public:
    CloseRefuser()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            open_.insert(widget);
            if (QWindow* window = widget->windowHandle())
                open_.insert(window);
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !open_.contains(receiver))
            return false;
        event->ignore();
        return true;
    }

private:
    QSet<QObject*> open_;  // compared by address only, never followed
};

QMessageBox::Icon icon_of(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons buttons_of(unsigned type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// The answer when no box can be shown: the one that goes on least.
int unshown_answer(unsigned type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int answer_of(int button, unsigned type)
{
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Ok:
        return IDOK;
    default:
        return unshown_answer(type);
    }
}

// A key is known by the keyboard's own code where the platform gives one
// (the X keycode, which the keymap query reports in too), else by Qt's key.
quint32 key_identity(const QKeyEvent& key)
{
    return key.nativeScanCode() != 0 ? key.nativeScanCode() : 0x80000000u | quint32(key.key());
}

// X sends a held key's repeat as a release and a press with the same time
// stamp; a person cannot lift and press a key again within this many ms.
constexpr quint32 kRepeatPairMs = 5;

// When each key was last released while a box was up, kept from one box to
// the next: a key held across the opening of a box may have sent the
// release of a repeat to the box before and its press to this one. Zero
// time stamps (events made by a program) are never kept. GUI thread only.
QHash<quint32, quint32>& release_times()
{
    static QHash<quint32, quint32> times;
    return times;
}

// How long after a box opens a key press answers nothing. A fast double
// press of Return answered the replace question and then, 20-30 ms later,
// the batch's summary that opened under the second press: the batch's only
// record closed before anyone read it. A press made just before a box
// appeared can reach it too. As browsers hold a dialog's buttons for a
// moment, the box takes no key until it has been up this long; a click is
// taken at once (a pointer is aimed at what it clicks).
constexpr std::chrono::milliseconds kOpeningQuiet{500};

// The time the key rule reads; a test's clock when one is set. GUI thread
// only.
std::function<std::chrono::milliseconds()>& box_clock()
{
    static std::function<std::chrono::milliseconds()> clock;
    return clock;
}

std::chrono::milliseconds box_now()
{
    if (box_clock())
        return box_clock()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// Keeps a box from being answered by a key that was not pressed for it: a
// key pressed in the box's first moments (kOpeningQuiet), or held down
// since, would answer a box nobody saw -- Return held over a question
// answered it, and then the batch's summary that opened under it at its
// first repeat. The X server repeats a held key as release/press pairs
// that Qt need not flag as repeats, so the rule does not trust the flag
// alone: a press answers only when it comes after the quiet moment and is
// no repeat (flagged, or the press of a release/press pair); a release
// answers only after such a press. A key held across the opening thus
// answers nothing: its own press came before, and what it sends after is
// repeats.
class StaleKeyFilter final : public QObject {
public:
    explicit StaleKeyFilter(QWidget& box) : box_(box), opened_(box_now())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StaleKeyFilter() override { QCoreApplication::instance()->removeEventFilter(this); }
    StaleKeyFilter(const StaleKeyFilter&) = delete;
    StaleKeyFilter& operator=(const StaleKeyFilter&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type kind = event->type();
        // The quiet moment runs from when the box is shown, not made.
        if (kind == QEvent::Show && receiver == &box_) {
            opened_ = box_now();
            return false;
        }
        if (kind != QEvent::KeyPress && kind != QEvent::KeyRelease && kind != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || (widget != &box_ && !box_.isAncestorOf(widget)))
            return false;
        if (takes(*static_cast<QKeyEvent*>(event)))
            return false;
        // An accepted override keeps the key from a shortcut (a button's
        // "&Yes"); the key press that follows is dropped here too.
        event->accept();
        return true;
    }

private:
    // One decision per event: an event the focused control leaves passes
    // on to its parents, and through this filter again.
    bool takes(const QKeyEvent& key)
    {
        const Seen seen{&key, key.type(), key_identity(key), quint32(key.timestamp()), key.isAutoRepeat()};
        if (seen == last_)
            return last_takes_;
        last_ = seen;
        last_takes_ = decide(key, seen.identity);
        return last_takes_;
    }

    bool decide(const QKeyEvent& key, quint32 identity)
    {
        const auto stamp = quint32(key.timestamp());
        switch (key.type()) {
        case QEvent::ShortcutOverride:
            return press_is_fresh(key, identity, stamp);
        case QEvent::KeyPress:
            if (!press_is_fresh(key, identity, stamp))
                return false;
            pressed_.insert(identity);
            return true;
        default:  // KeyRelease
            if (stamp != 0)
                release_times().insert(identity, stamp);
            // A repeat flagged as one is not the key's last release: that
            // one may still answer (Space clicks on it).
            if (key.isAutoRepeat())
                return false;
            return pressed_.remove(identity);
        }
    }

    bool press_is_fresh(const QKeyEvent& key, quint32 identity, quint32 stamp) const
    {
        if (key.isAutoRepeat() || box_now() - opened_ < kOpeningQuiet)
            return false;
        const auto released = release_times().constFind(identity);
        return stamp == 0 || released == release_times().constEnd() || quint32(stamp - *released) > kRepeatPairMs;
    }

    struct Seen {
        const QKeyEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        quint32 identity = 0;
        quint32 stamp = 0;
        bool auto_repeat = false;
        bool operator==(const Seen&) const = default;
    };

    QWidget& box_;
    std::chrono::milliseconds opened_;  // when the box was shown
    QSet<quint32> pressed_;             // keys pressed for the box, not yet released
    Seen last_;
    bool last_takes_ = false;
};

}  // namespace

std::unique_ptr<QMessageBox> MakeQtMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                              unsigned type)
{
    auto box = std::make_unique<QMessageBox>(icon_of(type), caption, text, buttons_of(type), owner);
    // Enter, Escape and closing the box take the answer that goes on least:
    // no stray key replaces or removes a file. Enter says No where there is
    // a No, Escape cancels where there is a Cancel.
    const QMessageBox::StandardButtons buttons = box->standardButtons();
    if (buttons.testFlag(QMessageBox::No))
        box->setDefaultButton(QMessageBox::No);
    else if (buttons.testFlag(QMessageBox::Cancel))
        box->setDefaultButton(QMessageBox::Cancel);
    if (buttons.testFlag(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(QMessageBox::No))
        box->setEscapeButton(QMessageBox::No);
    UseWrappingText(*box);
    return box;
}

int ShowQtMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    const std::unique_ptr<QMessageBox> box = MakeQtMessageBox(owner, text, caption, type);
    const StaleKeyFilter stale_keys(*box);
    return answer_of(box->exec(), type);
}

void SetBoxClockForTesting(std::function<std::chrono::milliseconds()> now) { box_clock() = std::move(now); }

bool EnginePumpActive() { return pump_depth > 0; }

int QtCalloutHost::message_box(void* owner, const char* text, const char* caption, unsigned type)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return unshown_answer(type);
    const QString message = QString::fromUtf8(text ? text : "");
    const QString title = QString::fromUtf8(caption ? caption : "");
    if (on_gui_thread())
        return ShowQtMessageBox(static_cast<QWidget*>(owner), message, title, type);
    // A widget may only be made on the GUI thread. The owner belongs to the
    // GUI thread too, so only a null owner is passed across.
    int answer = unshown_answer(type);
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowQtMessageBox(nullptr, message, title, type); }, Qt::BlockingQueuedConnection);
    return answer;
}

void* QtCalloutHost::active_window()
{
    if (!on_gui_thread() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QApplication::activeWindow();
}

// The progress call-outs touch widgets, which only the GUI thread may do;
// the gauge and panel are registered only around GUI-thread engine calls.
void QtCalloutHost::progress_begin(const char* text)
{
    if (!on_gui_thread())
        return;
    if (ScanGauge) {
        ScanGauge->setRange(0, 100);
        ScanGauge->setValue(0);
        ScanGauge->setFormat(QStringLiteral("Scan... %p%"));
        ScanGauge->setTextVisible(true);
    }
    if (ScanStatusPanel)
        ScanStatusPanel->setText(QString::fromUtf8(text ? text : ""));
}

void QtCalloutHost::progress_step(const char* text, int percent)
{
    if (!on_gui_thread())
        return;
    if (ScanGauge)
        ScanGauge->setValue(percent);
    if (ScanStatusPanel)
        ScanStatusPanel->setText(QString::fromUtf8(text ? text : ""));
}

void QtCalloutHost::progress_end()
{
    if (!on_gui_thread())
        return;
    if (ScanGauge) {
        ScanGauge->setRange(0, 100);
        ScanGauge->setValue(0);
        ScanGauge->setFormat(QString());
        ScanGauge->setTextVisible(false);
    }
    if (ScanStatusPanel)
        ScanStatusPanel->setText(QString());
}

void QtCalloutHost::pump_messages()
{
    // A worker has no window messages of its own.
    if (!on_gui_thread())
        return;
    std::optional<CloseRefuser> refuser;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        refuser.emplace();
        QCoreApplication::instance()->installEventFilter(&*refuser);
    }
    ++pump_depth;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --pump_depth;
    if (refuser)
        QCoreApplication::instance()->removeEventFilter(&*refuser);
}
