// The platform stand-ins: the manual-reset event, posted window messages
// with the worker's synchronous exchange, and the dialog filter text.
#include <atomic>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/manual_reset_event.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/qt_window_messages.h"

namespace {

// Three waiters block until the single set() releases them all, and join returns only after each
// has passed, so passed reaches 3; the event then stays set until reset() clears it.
TEST(ManualResetEvent, StaysSetUntilResetAndReleasesEveryWaiter)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.is_set());
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++passed;
        });
    event.set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed, 3);
    EXPECT_TRUE(event.is_set());
    event.wait();  // still set: passes at once
    event.reset();
    EXPECT_FALSE(event.is_set());
}

// Handles window messages on the GUI thread, records them and answers the
// worker's exchange.
class Receiver final : public QObject {
public:
    // Set by the handler after each message; the worker hands it to PostWindowMessageAndWait as
    // the event to wait on.
    ManualResetEvent done;
    std::vector<std::tuple<unsigned, intptr_t, intptr_t>> seen;
    // ANDed with every check, so a single message handled off the GUI thread leaves it false.
    bool on_gui_thread = true;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != WindowMessageEvent::type())
            return;
        auto* message = static_cast<WindowMessageEvent*>(event);
        // The handler must run on the application's thread even though the worker thread posted
        // the message.
        on_gui_thread = on_gui_thread && QThread::currentThread() == qApp->thread();
        seen.emplace_back(message->message, message->wparam, message->lparam);
        done.set();
    }
};

TEST(WindowMessages, WorkerExchangeWaitsForTheHandlerInOrder)
{
    Receiver receiver;
    std::atomic<bool> finished{false};
    // The second message is posted only after the first exchange returns, so seen must hold the
    // two in posting order.
    std::thread worker([&] {
        PostWindowMessageAndWait(&receiver, receiver.done, WM_USER + 0x111, 7, -1);
        PostWindowMessageAndWait(&receiver, receiver.done, WM_USER + 0x112, 0, 123456789);
        finished = true;
    });
    // Handlers run only while this loop spins on the GUI thread, and without it the worker would
    // wait forever; the 1 ms timer quits the loop once both exchanges are done.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    worker.join();
    ASSERT_EQ(receiver.seen.size(), 2u);
    // WM_USER is 0x400, so WM_USER + 0x111 arrives as 0x511, and the negative lparam comes through
    // unchanged.
    EXPECT_EQ(receiver.seen[0], std::make_tuple(0x511u, intptr_t(7), intptr_t(-1)));
    EXPECT_EQ(receiver.seen[1], std::make_tuple(0x512u, intptr_t(0), intptr_t(123456789)));
    EXPECT_TRUE(receiver.on_gui_thread);
}

// Addresses with a scheme go to the desktop as URLs, everything else as a
// local path ("mailto:" has no "//").
TEST(ShellTarget, SchemesAreUrlsAndEverythingElseAPath)
{
    struct Row {
        const char* text;
        const char* url;
        bool local;
    };
    // A leading slash makes a path even with a colon in it, while a bare file name or text like
    // "2024:notes" becomes a relative file: URL rather than a scheme.
    const Row rows[] = {
        {"mailto:support@vexaware.example?subject=Lumadra%20support",
         "mailto:support@vexaware.example?subject=Lumadra%20support", false},
        {"https://vexaware.example/lumadra", "https://vexaware.example/lumadra", false},
        {"file:///tmp/out", "file:///tmp/out", true},
        {"/home/user/Videos", "file:///home/user/Videos", true},
        {"/home/user/a:b", "file:///home/user/a:b", true},
        {"Lumadra.html", "file:Lumadra.html", true},
        {"2024:notes", "file:2024:notes", true},
    };
    for (const Row& row : rows) {
        const QUrl url = ShellTarget(row.text);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), row.url) << row.text;
        EXPECT_EQ(url.isLocalFile(), row.local) << row.text;
    }
}

TEST(DialogFilter, PairsBecomeQtFiltersWithCapitalPatterns)
{
    // Any parenthesised text in a description is replaced by the real pattern list, each
    // lower-case pattern gains an upper-case twin, and *.* becomes *.
    EXPECT_EQ(QtFilterFromPairs("IFO file(*.ifo)|*.ifo|VOB file(*.vob)|*.vob|*.*|*.*"),
              "IFO file (*.ifo *.IFO);;VOB file (*.vob *.VOB);;*.* (*)");
    EXPECT_EQ(QtFilterFromPairs("All Files(*.*)|*.*"), "All Files (*)");
    EXPECT_EQ(QtFilterFromPairs("Movies (*.mpg)|*.mpg;*.m2v"), "Movies (*.mpg *.MPG *.m2v *.M2V)");
    // A pattern already in capitals gains no lower-case twin.
    EXPECT_EQ(QtFilterFromPairs("Videos|*.mp4;*.MPG"), "Videos (*.mp4 *.MP4 *.MPG)");
    // An empty pattern side gives empty parentheses, and text with no "|" gives no filter at all.
    EXPECT_EQ(QtFilterFromPairs("odd|"), "odd ()");
    EXPECT_EQ(QtFilterFromPairs("no pattern"), "");
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any test builds an event loop or asks for qApp's
    // thread.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
