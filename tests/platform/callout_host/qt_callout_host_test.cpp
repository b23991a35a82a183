// The Qt call-out host, offscreen: boxes, progress, pumping.
#include <atomic>
#include <functional>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt_callout_host.h"
#include "engine/callouts.h"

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

class QtCallouts : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetCalloutHost(&host_);
        LastErrorText.clear();
    }
    void TearDown() override
    {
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
    return RUN_ALL_TESTS();
}
