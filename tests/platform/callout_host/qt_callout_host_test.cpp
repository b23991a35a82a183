// The Qt call-out host, offscreen: boxes, progress, pumping.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt_callout_host.h"
#include "engine/callouts.h"
#include "tests/support/hang_guard.h"

namespace {

struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool owner_set = false;
};

// Answers the next modal message box by pressing `button` once it is shown.
void answer_next_box(QMessageBox::StandardButton button, SeenBox& seen)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.owner_set = box->parentWidget() != nullptr;
        timer->stop();
        timer->deleteLater();
        box->button(button)->click();
    });
    timer->start();
}

// The boxes' clock, which only a test moves.
std::chrono::milliseconds box_time{1000000};

class QtCallouts : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetCalloutHost(&host_);
        LastErrorText.clear();
        SetBoxClockForTesting([] { return box_time; });
    }
    void TearDown() override
    {
        SetBoxClockForTesting({});
        SetCalloutHost(previous_);
        ScanGauge = nullptr;
        ScanStatusPanel = nullptr;
    }
    QtCalloutHost host_;
    CalloutHost* previous_ = nullptr;
};

TEST_F(QtCallouts, BoxesShowTextCaptionIconAndButtonsAndReturnTheAnswer)
{
    struct Case {
        unsigned type;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONWARNING, QMessageBox::No, IDNO, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Cancel, IDCANCEL, QMessageBox::Information,
         QMessageBox::Ok | QMessageBox::Cancel},
        {MB_OK, QMessageBox::Ok, IDOK, QMessageBox::NoIcon, QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        answer_next_box(c.press, seen);
        EXPECT_EQ(EngineMessageBox(nullptr, "Detect unknown audio track", "Warning", c.type), c.answer);
        EXPECT_EQ(seen.text, "Detect unknown audio track");
        EXPECT_EQ(seen.caption, "Warning");
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

// A key as the box's focused control gets it from the keyboard, at the
// window system's time `stamp` (0: a key made by a program, with no time).
void send_key(QMessageBox& box, int key, bool auto_repeat = false, QEvent::Type type = QEvent::KeyPress,
              ulong stamp = 0)
{
    QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
    const QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? "\x1b" : QKeySequence(key).toString().toLower();
    QKeyEvent event(type, key, Qt::NoModifier, text, auto_repeat);
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(target, &event);
}

// Acts on the next modal box once it is shown.
void act_on_next_box(std::function<void(QMessageBox&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*box);
    });
    timer->start();
}

// Whether the keys sent left the box open; one left open is closed by
// clicking `closer`, so that the next row runs. A button's key clicks it
// after a short animation.
bool left_open_then_closed(QMessageBox& box, QAbstractButton* closer)
{
    QElapsedTimer waited;
    waited.start();
    while (box.isVisible() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const bool left_open = box.isVisible();
    if (left_open)
        closer->click();
    return left_open;
}

// A key answers a box only when it was pressed for it: the auto-repeat of
// a key held when the box opened, and the release of a key pressed before,
// are dropped, so a held Return cannot answer box after box unseen. Enter
// and Escape take the answer that goes on least: No where there is one
// (Escape: Cancel where there is one), so no stray key replaces a file.
TEST_F(QtCallouts, OnlyAKeyPressedForABoxAnswersItAndEnterGoesOnLeast)
{
    struct Case {
        const char* name;
        unsigned type;
        int stale_key;  // held before the box opened: its auto-repeat and release come first; 0 none
        int key;        // then pressed and released for the box
        int answer;
        // The stale key repeats as an X server sends it: release/press
        // pairs of one time stamp, not flagged as repeats.
        bool unflagged_pairs = false;
        // The key pressed for the box is held: flagged repeats before its
        // release.
        int repeats_of_key = 0;
    };
    const Case cases[] = {
        {"Return on Yes/No", MB_YESNO | MB_ICONQUESTION, 0, Qt::Key_Return, IDNO},
        {"Return on Yes/No/Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, 0, Qt::Key_Return, IDNO},
        {"Return on OK/Cancel", MB_OKCANCEL | MB_ICONQUESTION, 0, Qt::Key_Return, IDCANCEL},
        {"Escape on Yes/No", MB_YESNO | MB_ICONQUESTION, 0, Qt::Key_Escape, IDNO},
        {"Escape on Yes/No/Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, 0, Qt::Key_Escape, IDCANCEL},
        {"the key of Yes", MB_YESNO | MB_ICONQUESTION, 0, Qt::Key_Y, IDYES},
        {"a held Return over a warning", MB_OK | MB_ICONWARNING, Qt::Key_Return, Qt::Key_Return, IDOK},
        {"a held Y over a question", MB_YESNO | MB_ICONQUESTION, Qt::Key_Y, Qt::Key_Escape, IDNO},
        {"a held Escape over a question", MB_YESNO | MB_ICONQUESTION, Qt::Key_Escape, Qt::Key_Y, IDYES},
        {"X's repeat pairs of a held Return over a warning", MB_OK | MB_ICONWARNING, Qt::Key_Return,
         Qt::Key_Return, IDOK, true},
        {"X's repeat pairs of a held Y over a question", MB_YESNO | MB_ICONQUESTION, Qt::Key_Y, Qt::Key_Escape,
         IDNO, true},
        {"X's repeat pairs of a held Y, then Y afresh", MB_YESNO | MB_ICONQUESTION, Qt::Key_Y, Qt::Key_Y, IDYES,
         true},
        // Space clicks the focused button (No) on its last release.
        {"Space pressed for the box and held", MB_YESNO | MB_ICONQUESTION, 0, Qt::Key_Space, IDNO, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool open_after_stale_keys = false;
        bool left_open = false;
        act_on_next_box([&](QMessageBox& box) {
            // Past the box's first half second, in which it takes no key.
            box_time += std::chrono::milliseconds(500);
            // First repeat 660 ms after the press, then every 40 ms.
            ulong stamp = 100000;
            if (c.stale_key && c.unflagged_pairs) {
                for (int i = 0; i < 4; ++i, stamp += 40) {
                    send_key(box, c.stale_key, false, QEvent::KeyRelease, stamp);
                    send_key(box, c.stale_key, false, QEvent::KeyPress, stamp);
                }
                send_key(box, c.stale_key, false, QEvent::KeyRelease, stamp);
            } else if (c.stale_key) {
                for (int i = 0; i < 4; ++i)
                    send_key(box, c.stale_key, true);
                send_key(box, c.stale_key, false, QEvent::KeyRelease);
            }
            QCoreApplication::processEvents();
            open_after_stale_keys = box.isVisible();
            stamp = c.unflagged_pairs ? stamp + 300 : 0;
            send_key(box, c.key, false, QEvent::KeyPress, stamp);
            for (int i = 0; i < c.repeats_of_key; ++i) {
                send_key(box, c.key, true, QEvent::KeyRelease);
                send_key(box, c.key, true, QEvent::KeyPress);
            }
            send_key(box, c.key, false, QEvent::KeyRelease, stamp ? stamp + 80 : 0);
            // A box the keys left open fails the row.
            left_open = left_open_then_closed(box, box.buttons().front());
        });
        EXPECT_EQ(EngineMessageBox(nullptr, "The file exists. Replace it?", "QUERY", c.type), c.answer);
        EXPECT_TRUE(open_after_stale_keys);
        EXPECT_FALSE(left_open) << "the key pressed for the box did not answer it";
    }
}

// A box takes no key in its first half second after it is shown, so that a
// key pressed for the box before (the second press of a fast double press)
// or just before it appeared never answers it unseen; a key pressed then
// and held answers nothing later either. A click answers at once.
TEST_F(QtCallouts, ABoxTakesNoKeyInItsFirstHalfSecond)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        int key;
        milliseconds pressed;         // after the box was shown
        milliseconds released;        // after the box was shown
        int repeats = 0;              // flagged repeats while held
        bool clicked = false;         // the default button clicked instead
        std::optional<int> answer;    // nothing: the box stays open
    };
    const Case cases[] = {
        {"Return at once", Qt::Key_Return, milliseconds(0), milliseconds(60), 0, false, std::nullopt},
        {"Return at 250 ms", Qt::Key_Return, milliseconds(250), milliseconds(310), 0, false, std::nullopt},
        {"Return at 499 ms", Qt::Key_Return, milliseconds(499), milliseconds(559), 0, false, std::nullopt},
        {"Return at 500 ms", Qt::Key_Return, milliseconds(500), milliseconds(560), 0, false, IDNO},
        {"Return at 2 s", Qt::Key_Return, milliseconds(2000), milliseconds(2060), 0, false, IDNO},
        {"the key of Yes at 30 ms", Qt::Key_Y, milliseconds(30), milliseconds(90), 0, false, std::nullopt},
        {"the key of Yes at 500 ms", Qt::Key_Y, milliseconds(500), milliseconds(560), 0, false, IDYES},
        {"Escape at 100 ms", Qt::Key_Escape, milliseconds(100), milliseconds(160), 0, false, std::nullopt},
        // Released after the quiet moment: its press came within it.
        {"Return pressed at 400 ms, released at 700 ms", Qt::Key_Return, milliseconds(400), milliseconds(700), 0,
         false, std::nullopt},
        {"Space pressed at 300 ms, held, released at 1.5 s", Qt::Key_Space, milliseconds(300), milliseconds(1500), 5,
         false, std::nullopt},
        {"Space pressed at 600 ms", Qt::Key_Space, milliseconds(600), milliseconds(660), 0, false, IDNO},
        {"a click at once", 0, milliseconds(0), milliseconds(0), 0, true, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool left_open = false;
        act_on_next_box([&](QMessageBox& box) {
            const milliseconds shown = box_time;
            if (c.clicked) {
                box.defaultButton()->click();
            } else {
                box_time = shown + c.pressed;
                send_key(box, c.key);
                for (int i = 0; i < c.repeats; ++i) {
                    box_time += milliseconds(40);
                    send_key(box, c.key, true, QEvent::KeyRelease);
                    send_key(box, c.key, true, QEvent::KeyPress);
                }
                box_time = shown + c.released;
                send_key(box, c.key, false, QEvent::KeyRelease);
            }
            left_open = left_open_then_closed(box, box.button(QMessageBox::Yes));
        });
        const int answer = EngineMessageBox(nullptr, "The file exists. Replace it?", "QUERY", MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(left_open, !c.answer.has_value());
        EXPECT_EQ(answer, c.answer.value_or(IDYES));
    }
}

// A file name of `bytes` UTF-8 bytes ending with `end`, drawn from `draw`:
// letters, digits, a few spaces and dots, and two-byte letters.
std::string random_name(std::mt19937& draw, size_t bytes, const std::string& end)
{
    static const char* const pieces[] = {"a", "Q", "z", "7", "_", "-", ".", " ", "\xc3\xa9", "\xc3\x9f"};
    std::string name;
    for (;;) {
        const std::string piece = pieces[draw() % std::size(pieces)];
        if (name.size() + piece.size() + end.size() > bytes)
            break;
        name += piece;
    }
    return name + end;
}

// Where the character at `position` of the box's text shows in the widget
// that shows the text, in the widget's coordinates, or nothing when it is
// outside what the widget shows (cut at its edge).
std::optional<QRect> shown_at(QWidget& shown, int position)
{
    if (auto* text = qobject_cast<QTextEdit*>(&shown)) {
        QTextCursor cursor(text->document());
        cursor.setPosition(position);
        const QRect at = text->cursorRect(cursor);
        if (!text->viewport()->rect().contains(at.center()))
            return std::nullopt;
        return at.translated(text->viewport()->pos());
    }
    // Qt's label: laid out as it lays out a plain text that wraps at words.
    auto* label = qobject_cast<QLabel*>(&shown);
    if (!label)
        return std::nullopt;
    QString text = label->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const QRect area = label->contentsRect();
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const QTextLine line = layout.lineForTextPosition(position);
    if (!line.isValid())
        return std::nullopt;
    const QRect at(area.left() + int(line.cursorToX(position)), area.top() + int(line.y()), 1, int(line.height()));
    if (!area.contains(at.center()))
        return std::nullopt;
    return at;
}

// The widget among the box's own that shows its text.
QWidget* text_shown_by(QMessageBox& box)
{
    for (QWidget* widget : box.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (auto* text = qobject_cast<QTextEdit*>(widget); text && text->toPlainText() == box.text())
            return widget;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text() == box.text())
            return widget;
    }
    return nullptr;
}

// Every box fits a 1024x768 screen whatever names it holds, shows where each
// name ends (its extension, its " (2)") and keeps the whole text for the
// user to select and copy.
TEST_F(QtCallouts, BoxesWithLongestNamesFitASmallScreenAndShowWhereEachNameEnds)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;  // each must be seen to its end
        unsigned type;
    };
    const std::string folder = "/home/user/Videos/";
    const std::string video(251, 'v');
    const std::string kept = std::string(247, 'k') + " (2).mp4";
    std::vector<Case> cases = {
        {"The files \"" + folder + video + ".mp4\" and \"" + folder + video + ".thm\" already exist. Replace them?",
         {video + ".mp4", video + ".thm"}, MB_YESNO | MB_ICONQUESTION},
        {"Not every source was converted:\nVTS_01_0.IFO: incomplete (kept as \"" + folder + kept +
             "\")\nclip.mpg: complete (saved as \"" + folder + kept + "\")\nfilm.vob: skipped",
         {kept, kept}, MB_OK | MB_ICONWARNING},
        {"\"" + video + ".MP4\" and \"" + video + ".THM\" already exist in the folder \"/media/user/PSP/MP_ROOT/100MNV01\".\n"
         "Do you want to replace them?",
         {video + ".MP4", video + ".THM"}, MB_YESNO | MB_ICONQUESTION},
    };
    // Names of any letters, 200 to 255 bytes long, from a fixed seed.
    std::mt19937 draw(54);
    for (int row = 0; row < 12; ++row) {
        const std::string first = random_name(draw, 200 + draw() % 56, " (2).mp4");
        const std::string second = random_name(draw, 200 + draw() % 56, ".thm");
        cases.push_back({"The files \"" + folder + first + "\" and \"" + folder + second + "\" already exist. Replace them?",
                         {first, second}, MB_YESNO | MB_ICONQUESTION});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<QMessageBox> box = MakeQtMessageBox(nullptr, QString::fromStdString(c.text), "QUERY", c.type);
        box->show();
        QCoreApplication::processEvents();
        EXPECT_LE(box->frameGeometry().width(), 1024);
        EXPECT_LE(box->frameGeometry().height(), 768);
        QWidget* shown = text_shown_by(*box);
        ASSERT_NE(shown, nullptr);
        auto* selectable = qobject_cast<QTextEdit*>(shown);
        EXPECT_TRUE(selectable && selectable->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
            << "the whole text cannot be selected";
        const QString text = box->text();
        qsizetype from = 0;
        for (const std::string& name : c.names) {
            const QString whole = QString::fromStdString(name);
            const qsizetype at = text.indexOf(whole, from);
            ASSERT_GE(at, 0);
            from = at + whole.size();
            // The name's last character, and the one its end starts with.
            for (const qsizetype position : {from - 1, from - 4}) {
                const std::optional<QRect> where = shown_at(*shown, int(position));
                EXPECT_TRUE(where && shown->rect().contains(where->center()))
                    << name << ": character " << position << " is not shown";
            }
        }
        box->hide();
    }
}

TEST_F(QtCallouts, ErrorBoxIsOwnedByTheActiveWindowAndShownOnce)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(ActiveWindow(), &window);

    SeenBox seen;
    answer_next_box(QMessageBox::Ok, seen);
    ShowErrorOnce("Failed to open IFO");
    EXPECT_EQ(seen.text, "Failed to open IFO");
    EXPECT_EQ(seen.caption, "Lumadra Error");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.owner_set);
    // The repeat shows nothing: no box waits to be answered.
    ShowErrorOnce("Failed to open IFO");
}

TEST_F(QtCallouts, BoxFromAWorkerIsShownOnTheGuiThread)
{
    SeenBox seen;
    answer_next_box(QMessageBox::Yes, seen);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    void* worker_window = &answer;
    std::thread worker([&] {
        worker_window = ActiveWindow();
        answer = EngineMessageBox(nullptr, "question", "Warning", MB_YESNO);
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    worker.join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(seen.text, "question");
    EXPECT_EQ(worker_window, nullptr);
}

TEST_F(QtCallouts, ProgressDrivesTheRegisteredGaugeAndPanel)
{
    QProgressBar gauge;
    QLabel panel;
    gauge.setRange(0, 10);
    gauge.setValue(7);
    ScanGauge = &gauge;
    ScanStatusPanel = &panel;

    ScanProgressBegin("Scanning vob file");
    EXPECT_EQ(gauge.minimum(), 0);
    EXPECT_EQ(gauge.maximum(), 100);
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_TRUE(gauge.isTextVisible());
    EXPECT_TRUE(gauge.text().startsWith("Scan... ")) << gauge.text().toStdString();
    EXPECT_EQ(panel.text(), "Scanning vob file");

    ScanProgressStep("Scanning", 40);
    EXPECT_EQ(gauge.value(), 40);
    EXPECT_EQ(gauge.text(), "Scan... 40%");
    EXPECT_EQ(panel.text(), "Scanning");

    ScanProgressEnd();
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_FALSE(gauge.isTextVisible());
    EXPECT_EQ(gauge.format(), "");
    EXPECT_EQ(panel.text(), "");
}

TEST_F(QtCallouts, ProgressWithoutRegisteredControlsOrOffTheGuiThreadChangesNothing)
{
    QProgressBar gauge;
    QLabel panel("before");
    gauge.setValue(0);
    ScanGauge = nullptr;
    ScanStatusPanel = nullptr;
    ScanProgressBegin("x");
    ScanProgressStep("x", 50);
    ScanProgressEnd();

    ScanGauge = &gauge;
    ScanStatusPanel = &panel;
    std::thread worker([] {
        ScanProgressBegin("x");
        ScanProgressStep("x", 50);
    });
    worker.join();
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_EQ(panel.text(), "before");
}

TEST_F(QtCallouts, PumpRunsWaitingEventsOnTheGuiThreadOnly)
{
    int ran = 0;
    QTimer::singleShot(0, [&ran] { ++ran; });
    std::thread worker([] { PumpMessages(); });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(EnginePumpActive());

    bool active_inside = false;
    QTimer::singleShot(0, [&active_inside] { active_inside = EnginePumpActive(); });
    PumpMessages();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(active_inside);
    EXPECT_FALSE(EnginePumpActive());
}

TEST_F(QtCallouts, PumpKeepsOpenWindowsOpen)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(window.windowHandle());

    // QWindow::close() goes through the platform window, the way the title
    // bar's close button arrives; QWidget::close() takes the same road.
    // While an engine call pumps, the windows open before it stay open.
    bool closed = true;
    QTimer::singleShot(0, [&] { closed = window.windowHandle()->close(); });
    PumpMessages();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    QTimer::singleShot(0, [&] { closed = window.close(); });
    PumpMessages();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());

    // A window opened inside the pump, a message box here, closes as usual.
    SeenBox seen;
    int answer = 0;
    QTimer::singleShot(0, [&] {
        answer_next_box(QMessageBox::Yes, seen);
        answer = EngineMessageBox(&window, "inside", "Warning", MB_YESNO);
    });
    PumpMessages();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(seen.text, "inside");

    // Outside an engine call a close works as ever.
    EXPECT_TRUE(window.windowHandle()->close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtCallouts, MessageBoxHookStillTakesPrecedence)
{
    MessageBoxHook = [](void*, const char*, const char*, unsigned) -> int { return IDNO; };
    EXPECT_EQ(EngineMessageBox(nullptr, "x", "y", MB_YESNO), IDNO);
    MessageBoxHook = nullptr;
}

}  // namespace

// Widgets need a QApplication for the whole run, made before the tests and
// destroyed before the program's static objects.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
