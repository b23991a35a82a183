// The convert window's conversion worker over a fake title decoder and a
// stand-in conversion: the messages of a run in order, Convert with no clip
// checked, Stop, boxes raised on the worker, the end states and closing.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "convert/clip_window_messages.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tests/convert/window/worker_window.h"
#include "tests/support/hang_guard.h"

namespace {

TEST(ConversionWorker, ARunSendsItsMessagesInOrderAndEndsIdle)
{
    WorkerWindow w;
    std::vector<ConversionClip> seen_clips;
    w.form->set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
        seen_clips = input.clips;
        EXPECT_EQ(input.job, &w.record->job);
        EXPECT_EQ(input.codec_log != nullptr, true);
        return scripted_run(input, reporter, 3);
    });
    w.open();
    ASSERT_TRUE(w.form->source_open);
    w.form->ConvertBtn->click();
    EXPECT_TRUE(w.form->worker_running());
    w.wait_idle();
    EXPECT_EQ(w.form->handled_messages,
              (std::vector<unsigned>{kState2, WM_CLIP_TOTAL, WM_CLIP_PREVIEW, WM_CLIP_PROGRESS, WM_CLIP_PROGRESS,
                                     WM_CLIP_PREVIEW, WM_CLIP_PROGRESS, kState1, kState0}));
    EXPECT_EQ(w.form->ConvertBtn->text(), "Convert");
    EXPECT_EQ(w.form->CapacityText->text(), "Convert complete");
    EXPECT_EQ(w.form->MainGauge->maximum(), 3);
    EXPECT_EQ(w.form->MainGauge->value(), 3);
    EXPECT_EQ(w.form->TrackBar1->value(), 500);
    EXPECT_FALSE(w.form->converting);
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
    EXPECT_EQ(MessageBoxHook, nullptr);
    EXPECT_EQ(ActiveConvertForm.load(), nullptr);
    // "Convert All" was checked: one clip over the whole title, exact times.
    ASSERT_EQ(seen_clips.size(), 4u);
    EXPECT_TRUE(seen_clips[0].checked);
    EXPECT_DOUBLE_EQ(seen_clips[0].end_second, 35.75);
    // A manual window stays open and may convert again.
    EXPECT_TRUE(w.form->isVisible());
    w.form->ConvertBtn->click();
    w.wait_idle();
    EXPECT_EQ(w.form->handled_messages.size(), 18u);
}

TEST(ConversionWorker, NoClipCheckedAsksAndCancelStartsNothing)
{
    WorkerWindow w;
    int runs = 0;
    w.form->set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
        ++runs;
        EXPECT_TRUE(input.clips[0].checked);
        return scripted_run(input, reporter, 1);
    });
    w.open();
    for (_CLIP_INFO& clip : w.form->clips)
        clip.checked = false;
    w.fakes.prompts.answers = {IDCANCEL};
    w.form->ConvertBtn->click();
    EXPECT_FALSE(w.form->worker_running());
    ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(w.fakes.prompts.asked[0].text, "No clip is selected,do you want to convert all?");
    EXPECT_EQ(w.fakes.prompts.asked[0].caption, "QUERY");
    EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OKCANCEL));
    w.fakes.prompts.answers = {IDOK};
    w.form->ConvertBtn->click();
    EXPECT_TRUE(w.form->clips[0].checked);
    EXPECT_EQ(w.form->ClipListBox->item(0)->checkState(), Qt::Checked);
    w.wait_idle();
    EXPECT_EQ(runs, 1);
}

TEST(ConversionWorker, StopEndsTheRunAndAnAutomaticWindowStaysOpen)
{
    WorkerWindow w(true);
    std::atomic<bool> started{false};
    w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
        reporter.clip_total(1000000);
        int done = 0;
        started = true;
        while (!reporter.stop_requested())
            reporter.progress(++done, 0);
        EXPECT_EQ(g_abort_read.load(), 1);
        return ended(ConversionEnd::Stopped, done);
    });
    w.open();  // automatic: opens and starts converting
    pump_until([&] { return started.load() && w.form->converting; });
    EXPECT_EQ(w.form->ConvertBtn->text(), "&Stop");
    // The window refuses to close while converting.
    w.form->close();
    w.form->reject();
    EXPECT_TRUE(w.form->isVisible());
    w.form->ConvertBtn->click();
    w.form->ConvertBtn->click();  // a second click while stopping changes nothing
    w.wait_idle();
    EXPECT_EQ(w.form->ConvertBtn->text(), "Convert");
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Stopped);
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(std::count(w.form->handled_messages.begin(), w.form->handled_messages.end(), kState1), 0);
    w.form->close();
    EXPECT_FALSE(w.form->isVisible());
}

// ---- Stop, then Convert again ----------------------------------------------
// A stop belongs to the run it stopped: the next run starts with no stop
// asked for, neither of the window nor of the engine's reading and decoding.

TEST(ConversionWorker, AfterAStopConvertAgainRunsToTheEnd)
{
    WorkerWindow w;
    struct Start {
        bool stop_requested;
        int abort_read;
        int decoder_stop;
    };
    std::vector<Start> starts;
    std::atomic<bool> started{false};
    // Until a stop, like the transcoder: the reporter's stop, or the engine
    // giving up its read.
    w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
        starts.push_back({reporter.stop_requested(), g_abort_read.load(), g_decoder_stop.load()});
        constexpr int kPictures = 50;
        reporter.clip_total(kPictures);
        started = true;
        int done = 0;
        while (done < kPictures) {
            if (reporter.stop_requested() || g_abort_read.load())
                return ended(ConversionEnd::Stopped, done);
            ++done;
            reporter.progress(done, done * 10);
            // The first run waits here for its Stop.
            while (starts.size() == 1 && !reporter.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reporter.state(1, "ignored text");
        return ended(ConversionEnd::Complete, done);
    });
    w.open();
    w.form->ConvertBtn->click();
    // Stop once the first picture is shown (a Stop before it would end
    // the run with none).
    pump_until([&] { return started.load() && w.form->converting && w.form->MainGauge->value() == 1; });
    w.form->ConvertBtn->click();  // Stop
    w.wait_idle();
    ASSERT_EQ(end_of(*w.form), ConversionEnd::Stopped);
    EXPECT_EQ(w.form->MainGauge->value(), 1);

    g_decoder_stop = 1;  // a decoder stop left over from elsewhere is not this run's
    w.form->handled_messages.clear();
    w.form->ConvertBtn->click();  // Convert again
    w.wait_idle();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_FALSE(starts[1].stop_requested);
    EXPECT_EQ(starts[1].abort_read, 0);
    EXPECT_EQ(starts[1].decoder_stop, 0);
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
    EXPECT_EQ(w.form->MainGauge->value(), 50);
    EXPECT_EQ(w.form->TrackBar1->value(), 500);
    EXPECT_EQ(std::count(w.form->handled_messages.begin(), w.form->handled_messages.end(), WM_CLIP_PROGRESS), 50);
    EXPECT_EQ(w.form->handled_messages.back(), kState0);
    EXPECT_EQ(std::count(w.form->handled_messages.begin(), w.form->handled_messages.end(), kState1), 1);
    EXPECT_EQ(w.form->CapacityText->text(), "Convert complete");
}

// ---- end of Stop, then Convert again ---------------------------------------

// The run moves the slider and the "Jump to" time box as it goes (300 of
// 500 on the 35.75 s title: 21.45 s); after Stop both and the picture stay
// where it got to, in either mode.
TEST(ConversionWorker, TheTimeBoxFollowsTheRunAndStaysAfterStop)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        WorkerWindow w(automatic);
        std::atomic<bool> started{false};
        w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
            reporter.clip_total(1000);
            reporter.progress(600, 300);
            started = true;
            while (!reporter.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return ended(ConversionEnd::Stopped, 600);
        });
        w.open();
        if (!automatic)
            w.form->ConvertBtn->click();
        pump_until([&] { return started.load() && w.form->converting; });
        EXPECT_EQ(w.form->TrackBar1->value(), 300);
        EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:21");
        w.form->ConvertBtn->click();  // Stop
        w.wait_idle();
        ASSERT_EQ(end_of(*w.form), ConversionEnd::Stopped);
        EXPECT_TRUE(w.form->source_open);
        EXPECT_EQ(w.form->TrackBar1->value(), 300);
        EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:21");
        EXPECT_TRUE(w.form->JumpToTimeEdit->isEnabled());
    }
}

// The gauge, the slider, the time box and "Converting frame n / N" come
// from the stamp of the picture the decoder handed out last, whatever the
// run counts: at 20 s, then past a gap at 30.5 s of the 35.75 s title
// (893 pictures at 25 a second). After Stop the window ends on the last
// picture, which no preview showed, with the place it had.
TEST(ConversionWorker, TheWindowReadsThePicturesStampNotTheRunsCount)
{
    WorkerWindow w;
    std::atomic<int> step{0};
    w.form->set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
        reporter.clip_total(893);
        _FRAME_INFO frame;
        int32_t width = 0, height = 0;
        const int16_t* pcm = nullptr;
        int32_t count = 0;
        w.decoder.stamp = 20.0;
        w.decoder.next_frame(&frame, &width, &height, &pcm, &count);
        frame.stamp = 20.0;
        reporter.preview(frame, input.width, input.height, "Converting frame 5 / 893");
        reporter.progress(6, 12);
        step = 1;
        while (step == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w.decoder.paint(60);  // another picture
        w.decoder.stamp = 30.5;
        w.decoder.next_frame(&frame, &width, &height, &pcm, &count);
        reporter.progress(7, 14);
        step = 3;
        while (!reporter.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ended(ConversionEnd::Stopped, 7);
    });
    w.open();
    w.form->ConvertBtn->click();
    pump_until([&] { return step == 1; });
    EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:20");
    EXPECT_EQ(w.form->TrackBar1->value(), 280);  // 20 / 35.75 of 500
    EXPECT_EQ(w.form->MainGauge->value(), 501);  // the 501st picture is shown
    EXPECT_EQ(w.form->CapacityText->text().toStdString(), "Converting frame 500 / 893");
    const QImage first = w.form->VideoShow->picture();
    step = 2;
    pump_until([&] { return step == 3; });
    EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:30");
    EXPECT_EQ(w.form->TrackBar1->value(), 427);
    EXPECT_EQ(w.form->MainGauge->value(), 763);
    w.form->ConvertBtn->click();  // Stop
    w.wait_idle();
    ASSERT_EQ(end_of(*w.form), ConversionEnd::Stopped);
    EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:30");
    EXPECT_EQ(w.form->TrackBar1->value(), 427);
    EXPECT_EQ(w.form->MainGauge->value(), 763);
    EXPECT_EQ(std::count(w.form->handled_messages.begin(), w.form->handled_messages.end(), WM_CLIP_PREVIEW), 2);
    EXPECT_NE(w.form->VideoShow->picture(), first);
    EXPECT_EQ(w.form->CapacityText->text().toStdString(), "Convert stopped");
}

TEST(ConversionWorker, AnAutomaticRunThatCompletesClosesTheWindow)
{
    WorkerWindow w(true);
    w.form->set_conversion([](const ConversionInput& input, ConversionReporter& reporter) {
        return scripted_run(input, reporter, 2);
    });
    w.open();
    w.wait_idle();
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
}

TEST(ConversionWorker, BoxesOnTheWorkerAreShownByTheWindowAndAnswered)
{
    WorkerWindow w;
    std::vector<int> answers;
    std::atomic<bool> worker_asked{false};
    w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
        answers.push_back(reporter.message_box("Can't open codec. Continue?", "ERROR", MB_OKCANCEL));
        // The engine's boxes go through its hook.
        answers.push_back(EngineMessageBox(nullptr, "Detect DVD Audio format is DTS. Do you want to Continue?",
                                           "Warning", MB_YESNO | MB_ICONWARNING));
        worker_asked = true;
        while (!reporter.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ended(ConversionEnd::Failed);
    });
    w.fakes.prompts.answers = {IDOK, IDNO, IDYES};
    w.open();
    w.form->ConvertBtn->click();
    pump_until([&] { return worker_asked.load(); });
    // A box asked for on the GUI thread while the hook is in place is shown
    // directly.
    EXPECT_EQ(HookedMessageBox(nullptr, "on the GUI thread", "Information", MB_YESNO), IDYES);
    w.form->ConvertBtn->click();
    w.wait_idle();
    EXPECT_EQ(answers, (std::vector<int>{IDOK, IDNO}));
    ASSERT_EQ(w.fakes.prompts.asked.size(), 3u);
    EXPECT_EQ(w.fakes.prompts.asked[0].caption + ": " + w.fakes.prompts.asked[0].text,
              "ERROR: Can't open codec. Continue?");
    EXPECT_EQ(w.fakes.prompts.asked[1].type, unsigned(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(w.fakes.prompts.asked[2].text, "on the GUI thread");
    EXPECT_EQ(std::count(w.form->handled_messages.begin(), w.form->handled_messages.end(), WM_CLIP_MSGBOX), 2);
}

// Boxes of a run that ask nothing (the decoder's errors, the run's errors
// and warnings) are shown once it has ended; when it ended incomplete, the
// decoder's errors before its last warning are that warning's reasons, in
// one box. Anything that asks is shown at once, after what was held.
TEST(ConversionWorker, AnIncompleteRunSaysWhyInItsWarning)
{
    struct Box {
        const char* caption;
        const char* text;
        unsigned type;
    };
    const unsigned warning = MB_OK | MB_ICONWARNING;
    const unsigned error = MB_OK | MB_ICONERROR;
    struct Case {
        const char* name;
        ConversionEnd end;
        std::vector<Box> raised;
        std::vector<std::string> shown;  // "caption: text", in order
    };
    const Case cases[] = {
        {"incomplete",
         ConversionEnd::Incomplete,
         {{"Lumadra Error", "read error", error}, {"Lumadra Error", "seek error", error},
          {"WARNING", "The output is incomplete.", warning}},
         {"WARNING: The output is incomplete.\nReason: read error; seek error"}},
        {"incomplete, a warning before",
         ConversionEnd::Incomplete,
         {{"WARNING", "silent", warning}, {"Lumadra Error", "read error", error},
          {"WARNING", "The output is incomplete.", warning}, {"Lumadra Error", "late error", error}},
         {"WARNING: silent", "WARNING: The output is incomplete.\nReason: read error", "Lumadra Error: late error"}},
        {"complete with a warning", ConversionEnd::Complete,
         {{"Lumadra Error", "read error", error}, {"WARNING", "silent", warning}},
         {"Lumadra Error: read error", "WARNING: silent"}},
        {"failed",
         ConversionEnd::Failed,
         {{"Lumadra Error", "read error", error}, {"ERROR", "Can't open the source again.", error}},
         {"Lumadra Error: read error", "ERROR: Can't open the source again."}},
        {"a question is shown at once",
         ConversionEnd::Incomplete,
         {{"Lumadra Error", "read error", error}, {"Warning", "DTS. Continue?", MB_YESNO},
          {"WARNING", "The output is incomplete.", warning}},
         {"Lumadra Error: read error", "Warning: DTS. Continue?", "WARNING: The output is incomplete."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerWindow w;
        std::vector<int> answers;
        w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
            for (const Box& box : c.raised)
                answers.push_back(reporter.message_box(box.text, box.caption, box.type));
            return ended(c.end);
        });
        // The question is the second box shown when there is one.
        for (const Box& box : c.raised)
            if (box.type == MB_YESNO)
                w.fakes.prompts.answers = {IDOK, IDYES};
        w.open();
        w.form->ConvertBtn->click();
        w.wait_idle();
        std::vector<std::string> shown;
        for (const PromptRecord& asked : w.fakes.prompts.asked)
            shown.push_back(asked.caption + ": " + asked.text);
        EXPECT_EQ(shown, c.shown);
        ASSERT_TRUE(w.form->outcome);
        std::vector<std::string> texts;
        for (const PromptRecord& asked : w.fakes.prompts.asked)
            texts.push_back(asked.text);
        EXPECT_EQ(w.form->outcome->messages, texts);
        // The question's answer reaches the run; what asks nothing is OK.
        ASSERT_EQ(answers.size(), c.raised.size());
        for (size_t i = 0; i < c.raised.size(); ++i)
            EXPECT_EQ(answers[i], c.raised[i].type == MB_YESNO ? IDYES : IDOK) << i;
    }
}

TEST(ConversionWorker, AFailedRunIsRecordedWithItsReasonAndAnExceptionStillEndsIdle)
{
    WorkerWindow w;
    w.form->set_conversion([](const ConversionInput& input, ConversionReporter& reporter) {
        input.job->status = 7;
        reporter.message_box("Could not open output file \"/x.mp4\".", "ERROR", MB_OK);
        return ended(ConversionEnd::Failed);
    });
    w.open();
    w.form->ConvertBtn->click();
    w.wait_idle();
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
    EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{"Could not open output file \"/x.mp4\"."});
    // The window says how the run ended (the ending state) before the box
    // that says why.
    EXPECT_EQ(w.form->handled_messages, (std::vector<unsigned>{kState2, kStateEnded, WM_CLIP_MSGBOX, kState0}));

    w.form->set_conversion([](const ConversionInput&, ConversionReporter&) -> ConversionResult {
        throw std::runtime_error("boom");
    });
    w.form->ConvertBtn->click();
    w.wait_idle();
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
    EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{"status 7"});
    EXPECT_EQ(w.form->ConvertBtn->text(), "Convert");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
