// The main window's language loading, offscreen.
#include <chrono>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "base/callout_host.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "ui/korvo_language.h"
#include "ui/language_engine_strings.h"
#include "ui/qt_language_load.h"

namespace {

// A Strings section that loading rejects. Callers pass sizeof kBroken - 1, so the array's
// terminating null is not counted in the length.
const unsigned char kBroken[] = ":+Strings\r\n13 = -1\r\n:-";

TEST(WindowLanguage, EmbeddedFileLoadsAndServesTheEngine)
{
    QWidget window;
    FakeWindowServices fakes;
    KorvoMultiLanguage language;
    // This overload is given no data, so it reads the embedded file, which loads cleanly and asks
    // nothing of the prompts.
    EXPECT_TRUE(LoadWindowLanguage(language, fakes.prompts, &window));
    EXPECT_EQ(EngineStringLookup("13"), "Can't read");
    EXPECT_TRUE(fakes.prompts.asked.empty());
    // Detaches the engine from this test's language object before it is destroyed, so later
    // lookups do not go through it.
    SetEngineLanguage(nullptr);
}

// The box is asked of the window's prompts, as every box a window shows:
// no box of its own waits unanswered.
TEST(WindowLanguage, BrokenFileShowsTheBoxAndLeavesDefaults)
{
    // Ends the test instead of waiting forever if a box is left unanswered.
    const HangGuard guard;
    QWidget window;
    FakeWindowServices fakes;
    KorvoMultiLanguage language;
    EXPECT_FALSE(LoadWindowLanguage(language, fakes.prompts, &window, kBroken, sizeof kBroken - 1));
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].kind, "box");
    EXPECT_EQ(fakes.prompts.asked[0].text, "Failed to load language!");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(fakes.prompts.asked[0].type, unsigned(MB_OK));
    // The failure is recorded in the language object as error 2 on the file's second line.
    EXPECT_EQ(language.error, 2);
    EXPECT_EQ(language.line, 2);
    EXPECT_EQ(EngineStringLookup("13"), "");
    SetEngineLanguage(nullptr);
    EXPECT_EQ(EngineStringLookup("13"), "Can't read");
}

// The program's box for a broken language file is one of the boxes every
// window shows: its text wraps and can be selected, and it takes no key in
// its first half second (a key pressed at start-up does not close it
// unseen), then Return answers it.
TEST(WindowLanguage, TheBrokenFilesBoxIsTheProgramsBox)
{
    const HangGuard guard;
    // Static, so the clock lambda below can read it without capturing anything. The test advances
    // it by hand to step through the box's early period.
    static std::chrono::milliseconds box_time{50000};
    SetBoxClockForTesting([] { return box_time; });
    QWidget window;
    QtPrompts prompts;
    KorvoMultiLanguage language;
    QString text, caption;
    bool owned = false, selectable = false, open_after_early_key = false, answered_by_key = false;
    // LoadWindowLanguage blocks inside the box's modal loop, so this timer checks every 5 ms for
    // the box from within that loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stops polling once the box is found. deleteLater frees the timer, which has no parent.
        timer->stop();
        timer->deleteLater();
        text = box->text();
        caption = box->windowTitle();
        owned = box->parentWidget() == &window;
        auto* shown = box->findChild<QTextEdit*>("BoxText");
        selectable = shown && shown->isVisible() && shown->toPlainText() == box->text() &&
                     shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        const auto press_return = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(target, &release);
            // Gives the box up to 30 rounds of 10 ms each to close after the key.
            for (int i = 0; i < 30 && box->isVisible(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        // Only 200 ms of the box's time have passed: still inside its first half second, so Return
        // must leave it open.
        box_time += std::chrono::milliseconds(200);
        press_return();
        open_after_early_key = box->isVisible();
        // Now 500 ms have passed, so the same key is expected to answer the box.
        box_time += std::chrono::milliseconds(300);
        press_return();
        answered_by_key = !box->isVisible();
        // Clicks OK if the key did not close the box, so the load call returns and the test can
        // report the failure.
        if (box->isVisible())
            box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    EXPECT_FALSE(LoadWindowLanguage(language, prompts, &window, kBroken, sizeof kBroken - 1));
    // Restores the real clock so it does not carry over into later tests.
    SetBoxClockForTesting({});
    SetEngineLanguage(nullptr);
    EXPECT_EQ(text, "Failed to load language!");
    EXPECT_EQ(caption, "ERROR");
    EXPECT_TRUE(owned);
    EXPECT_TRUE(selectable) << "the box's text is not the shared wrapping text";
    EXPECT_TRUE(open_after_early_key) << "a key in the box's first half second answered it";
    EXPECT_TRUE(answered_by_key);
}

}  // namespace
