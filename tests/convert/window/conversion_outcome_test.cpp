// How the convert window ends a run and guards the files around it, over a
// fake title decoder, stand-in conversions and temporary folders: the
// question before an existing output is replaced, the refusal of an output
// that is one of the source's files, the status after each end, where a
// partial output went, when an automatic window closes, and a worker
// thread that cannot be created.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QPushButton>
#include <QTimer>

#include "convert/output_placement.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "platform/output_files.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "tests/convert/window/worker_window.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A loose source whose output name is `output`.
std::unique_ptr<_VOB_INFO> loose_record_to(const fs::path& output)
{
    auto record = loose_record();
    record->job.output_path = output.string();
    return record;
}

// A stand-in run that writes "new output" and leaves where it goes to the
// transcoder's own placing (PlaceOutput), told what the window told the
// run: nothing here decides.
struct FileWritingRun {
    ConversionEnd end = ConversionEnd::Complete;
    std::vector<ConversionInput> inputs;

    ConversionFunction function()
    {
        return [this](const ConversionInput& input, ConversionReporter& reporter) {
            inputs.push_back(input);
            reporter.clip_total(2);
            reporter.progress(1, 250);
            // The window's last status before the run ends.
            reporter.preview(blank_frame(), input.width, input.height, "Converting frame 1 / 2");
            ConversionResult result = ended(end, 1);
            const _JOB_OPTIONS& job = *input.job;
            // A failed run keeps nothing.
            PrivateFile written;
            const std::string bytes = "new output";
            if (end != ConversionEnd::Failed && WriteWholeFileBeside(job.output_path, bytes.data(), bytes.size(), &written))
                result.output_path = PlaceOutput({job.output_path, &written, nullptr, job.psp_thumbnail != 0},
                                                 ProtectedFilesOf(job.source_path, input.input_files),
                                                 end == ConversionEnd::Complete && input.replace_existing)
                                         .path;
            if (end == ConversionEnd::Complete)
                reporter.state(1, "Convert complete");
            return result;
        };
    }
};

constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

TEST(ConversionOutcome, AnExistingOutputIsReplacedOnlyWhenTheUserSaysYes)
{
    struct Case {
        const char* name;
        bool automatic;
        int answer;
        int runs;
        bool replace;
        ConversionEnd outcome;
        bool visible;        // the window after the run (or the answer)
        const char* output;  // the file's bytes afterwards
    };
    const Case cases[] = {
        // No keeps the file and skips the source; an automatic window goes
        // on to the batch's next source.
        {"automatic no", true, IDNO, 0, false, ConversionEnd::Skipped, false, "earlier output"},
        {"automatic yes", true, IDYES, 1, true, ConversionEnd::Complete, false, "new output"},
        // A manual window stays for the user to choose another name.
        {"manual no", false, IDNO, 0, false, ConversionEnd::Skipped, true, "earlier output"},
        {"manual yes", false, IDYES, 1, true, ConversionEnd::Complete, true, "new output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("existing-output");
        const fs::path output = scratch / "clip.mp4";
        touch(output, "earlier output");
        WorkerWindow w(c.automatic, loose_record_to(output));
        FileWritingRun run;
        w.form->set_conversion(run.function());
        w.fakes.prompts.answers = {c.answer};
        w.open();
        if (!c.automatic)
            w.form->ConvertBtn->click();
        w.wait_idle();
        ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
        EXPECT_EQ(w.fakes.prompts.asked[0].text, "The file \"" + output.string() + "\" already exists. Replace it?");
        EXPECT_EQ(w.fakes.prompts.asked[0].caption, "QUERY");
        EXPECT_EQ(w.fakes.prompts.asked[0].type, kQuestion);
        ASSERT_EQ(int(run.inputs.size()), c.runs);
        if (c.runs) {
            EXPECT_EQ(run.inputs[0].replace_existing, c.replace);
        }
        EXPECT_EQ(end_of(*w.form), c.outcome);
        EXPECT_EQ(w.form->isVisible(), c.visible);
        EXPECT_EQ(read_file(output), c.output);
        EXPECT_EQ(names_in(scratch), std::vector<std::string>{"clip.mp4"});
    }
}

struct NotAskedRow {
    const char* label;
    bool psp;                  // the job writes a thumbnail beside the video
    const char* read_only;     // the file there that may not be replaced; "" none there
    const char* kept;          // where the output goes
};

// A new name, and what the run may not replace, are not asked about: an
// unattended batch goes on without a question, the run is not told to
// replace, and its output goes beside what is there, which stays as it was.
TEST(ConversionOutcome, NothingIsAskedWhereNothingMayBeReplaced)
{
    const NotAskedRow rows[] = {
        {"new name", false, "", "clip.mp4"},
        {"read-only video", false, "clip.mp4", "clip (2).mp4"},
        {"read-only thumbnail beside a writable video", true, "clip.thm", "clip (2).mp4"},
    };
    for (const NotAskedRow& row : rows) {
        SCOPED_TRACE(row.label);
        ScratchFolder scratch("not-asked");
        const bool earlier = *row.read_only != '\0';
        if (earlier) {
            touch(scratch / "clip.mp4", "earlier output");
            touch(scratch / "clip.thm", "earlier thumbnail");
            fs::permissions(scratch / row.read_only, fs::perms::owner_read | fs::perms::group_read);
        }
        auto record = loose_record_to(scratch / "clip.mp4");
        record->job.psp_thumbnail = row.psp ? 1 : 0;
        WorkerWindow w(true, std::move(record));
        FileWritingRun run;
        w.form->set_conversion(run.function());
        w.open();
        w.wait_idle();
        EXPECT_TRUE(w.fakes.prompts.asked.empty());
        ASSERT_EQ(run.inputs.size(), 1u);
        EXPECT_FALSE(run.inputs[0].replace_existing);
        EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
        EXPECT_FALSE(w.form->isVisible());
        EXPECT_EQ(w.form->outcome->output_path, (scratch / row.kept).string());
        if (earlier) {
            EXPECT_EQ(read_file(scratch / "clip.mp4"), "earlier output");
            EXPECT_EQ(read_file(scratch / "clip.thm"), "earlier thumbnail");
        }
    }
}

// An output that could only be kept beside what is there, where no name
// beside it fits (the longest name, its extension leaving no room for
// " (2)"), is refused before the run with the reason.
TEST(ConversionOutcome, AnOutputThatCouldBeKeptNowhereIsRefusedBeforeTheRun)
{
    ScratchFolder scratch("kept-nowhere");
    const fs::path output = scratch / std::string("r.").append(253, 'r');
    touch(output, "earlier output");
    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read);
    WorkerWindow w(true, loose_record_to(output));
    FileWritingRun run;
    w.form->set_conversion(run.function());
    w.open();
    w.wait_idle();
    EXPECT_TRUE(run.inputs.empty());
    const std::string refusal = "The file \"" + output.string() +
                                "\" is read-only. No name beside it fits the file system to keep the output under."
                                " Choose another output file name.";
    ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(w.fakes.prompts.asked[0].text, refusal);
    EXPECT_EQ(w.fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
    EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{refusal});
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(read_file(output), "earlier output");
    EXPECT_EQ(names_in(scratch), std::vector<std::string>{output.filename().string()});
}

// Every end of a run but a complete one leaves the automatic window open
// with a status that says how the run ended (not the last picture's count),
// and where the run's file went when it could not take the output's name.
TEST(ConversionOutcome, TheStatusSaysHowTheRunEndedAndOnlyACompleteRunClosesTheWindow)
{
    struct Case {
        const char* name;
        ConversionEnd end;
        bool existing;  // a file had the output's name (the user said Yes)
        ConversionEnd outcome;
        const char* status;
        bool visible;
        const char* kept;  // file name of the run's output the window reports, "" none
    };
    const Case cases[] = {
        {"complete", ConversionEnd::Complete, false, ConversionEnd::Complete, "Convert complete", false, "clip.mp4"},
        {"complete over", ConversionEnd::Complete, true, ConversionEnd::Complete, "Convert complete", false,
         "clip.mp4"},
        {"incomplete", ConversionEnd::Incomplete, false, ConversionEnd::Incomplete, "Convert incomplete", true,
         "clip.mp4"},
        {"incomplete over", ConversionEnd::Incomplete, true, ConversionEnd::Incomplete,
         "Convert incomplete; saved as \"clip (2).mp4\"", true, "clip (2).mp4"},
        {"failed", ConversionEnd::Failed, false, ConversionEnd::Failed, "Convert failed", true, ""},
        {"failed over", ConversionEnd::Failed, true, ConversionEnd::Failed, "Convert failed", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("run-end");
        const fs::path output = scratch / "clip.mp4";
        if (c.existing)
            touch(output, "earlier output");
        WorkerWindow w(true, loose_record_to(output));
        FileWritingRun run;
        run.end = c.end;
        w.form->set_conversion(run.function());
        w.fakes.prompts.answers = {IDYES};
        w.open();
        w.wait_idle();
        // The window asks only about the existing file; what a run says
        // (its warning or error) is the run's own box.
        EXPECT_EQ(w.fakes.prompts.asked.size(), c.existing ? 1u : 0u);
        EXPECT_EQ(end_of(*w.form), c.outcome);
        EXPECT_EQ(w.form->CapacityText->text().toStdString(), c.status);
        EXPECT_EQ(w.form->isVisible(), c.visible);
        EXPECT_EQ(w.form->ConvertBtn->text(), "Convert");
        ASSERT_TRUE(w.form->outcome);
        EXPECT_EQ(fs::path(w.form->outcome->output_path).filename().string(), c.kept);
    }
}

// After every end a manual window can go on: a title the run left closed
// (its data ended, or could not be read) is opened again, the controls
// follow it, and the gauge, the slider and the time box stay where the run
// ended (the end of the title for a run that went through) -- never the
// busy animation of a run that announced no pictures, nor the title's
// start.
TEST(ConversionOutcome, AfterEveryEndTheWindowIsUsableAgainAndTheGaugeShowsTheEnd)
{
    struct Case {
        const char* name;
        ConversionEnd end;
        int total;           // pictures announced
        int done;            // pictures taken
        bool closes_title;   // the run leaves the title closed
        bool opens_again;    // the title can be opened again
        int gauge_maximum;
        int gauge_value;
        int slider;
        const char* time;
        const char* gauge_text;
    };
    // The progress stands at 250 of 500 on the 35.75 s title: 17.875 s.
    const Case cases[] = {
        {"complete", ConversionEnd::Complete, 40, 40, false, true, 40, 40, 500, "00:00:35", "100%"},
        {"complete, title closed", ConversionEnd::Complete, 40, 39, true, true, 40, 40, 500, "00:00:35", "100%"},
        {"incomplete", ConversionEnd::Incomplete, 40, 25, true, true, 40, 25, 250, "00:00:17", "62%"},
        {"incomplete to the end", ConversionEnd::Incomplete, 40, 40, true, true, 40, 40, 500, "00:00:35", "100%"},
        {"stopped", ConversionEnd::Stopped, 40, 10, true, true, 40, 10, 250, "00:00:17", "25%"},
        {"failed after pictures", ConversionEnd::Failed, 40, 12, false, true, 40, 12, 250, "00:00:17", "30%"},
        {"failed, none announced", ConversionEnd::Failed, 0, 0, true, true, 1, 0, 0, "00:00:00", "0%"},
        {"failed, the title does not open again", ConversionEnd::Failed, 0, 0, true, false, 1, 0, 0, "00:00:00",
         "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerWindow w;
        // One gauge text rule, before a run as after any.
        EXPECT_TRUE(w.form->MainGauge->isTextVisible());
        EXPECT_EQ(w.form->MainGauge->text().toStdString(), "0%");
        w.form->set_conversion([&](const ConversionInput&, ConversionReporter& reporter) {
            reporter.clip_total(c.total);
            for (int i = 0; i < c.done; ++i)
                reporter.progress(i + 1, 250);
            if (c.closes_title) {
                w.decoder.close();
                w.decoder.opening_works = c.opens_again;
                reporter.source_open(false);
            }
            if (c.end == ConversionEnd::Complete)
                reporter.state(1, "Convert complete");
            return ended(c.end, c.done);
        });
        w.open();
        w.form->ConvertBtn->click();
        w.wait_idle();
        EXPECT_EQ(end_of(*w.form), c.end);
        const bool usable = !c.closes_title || c.opens_again;
        EXPECT_EQ(w.form->source_open, usable);
        EXPECT_EQ(w.decoder.opens.size(), c.closes_title ? 2u : 1u);
        for (const QWidget* control : std::initializer_list<const QWidget*>{
                 w.form->ConvertBtn, w.form->TrackBar1, w.form->PrevBtn, w.form->NextBtn, w.form->JumpToBtn,
                 w.form->CreateClipBtn, w.form->ClipListBox, w.form->StartTimeEdit, w.form->SaveClipsBtn})
            EXPECT_EQ(control->isEnabled(), usable) << control->objectName().toStdString();
        EXPECT_EQ(w.form->TrackBar1->value(), c.slider);
        EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), c.time);
        EXPECT_EQ(w.form->MainGauge->minimum(), 0);
        EXPECT_EQ(w.form->MainGauge->maximum(), c.gauge_maximum);
        EXPECT_EQ(w.form->MainGauge->value(), c.gauge_value);
        EXPECT_TRUE(w.form->MainGauge->isTextVisible());
        EXPECT_EQ(w.form->MainGauge->text().toStdString(), c.gauge_text);
        EXPECT_TRUE(w.form->isVisible());
    }
}

TEST(ConversionOutcome, AfterStopTheStatusSaysStoppedAndWhereThePartialOutputWent)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "new file");
        ScratchFolder scratch("stop");
        const fs::path output = scratch / "clip.mp4";
        if (existing)
            touch(output, "earlier output");
        WorkerWindow w(true, loose_record_to(output));
        std::atomic<bool> started{false};
        w.form->set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
            reporter.clip_total(875);
            reporter.preview(blank_frame(), input.width, input.height, "Converting frame 225 / 875");
            started = true;
            int done = 225;
            while (!reporter.stop_requested())
                reporter.progress(done, 128);
            // The partial output never takes an existing file's place.
            ConversionResult result = ended(ConversionEnd::Stopped, done);
            result.output_path = existing ? (scratch / "clip (2).mp4").string() : output.string();
            return result;
        });
        w.fakes.prompts.answers = {IDYES};
        w.open();
        pump_until([&] { return started.load() && w.form->converting; });
        EXPECT_EQ(w.form->CapacityText->text(), "Converting frame 225 / 875");
        w.form->ConvertBtn->click();
        w.wait_idle();
        ASSERT_EQ(end_of(*w.form), ConversionEnd::Stopped);
        EXPECT_TRUE(w.form->isVisible());
        if (existing) {
            EXPECT_EQ(w.form->CapacityText->text(), "Convert stopped; saved as \"clip (2).mp4\"");
            EXPECT_EQ(w.form->CapacityText->toolTip().toStdString(), (scratch / "clip (2).mp4").string());
            EXPECT_EQ(w.form->outcome->output_path, (scratch / "clip (2).mp4").string());
        } else {
            EXPECT_EQ(w.form->CapacityText->text(), "Convert stopped");
            EXPECT_EQ(w.form->CapacityText->toolTip(), "");
            EXPECT_EQ(w.form->outcome->output_path, output.string());
        }
    }
}

TEST(ConversionOutcome, AWorkerThreadThatCannotBeCreatedLeavesTheWindowIdle)
{
    WorkerWindow w(true);
    int runs = 0;
    w.form->set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
        ++runs;
        return scripted_run(input, reporter, 1);
    });
    int attempts = 0;
    w.form->set_thread_starter([&](std::thread&, std::function<void()>) {
        ++attempts;
        return false;
    });
    w.open();  // automatic: the start is tried at once
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(w.fakes.prompts.asked[0].text, "The conversion could not be started: no thread could be created.");
    EXPECT_EQ(w.fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(w.form->worker_running());
    EXPECT_FALSE(w.form->converting);
    EXPECT_TRUE(w.form->preview_ready);
    EXPECT_EQ(MessageBoxHook, nullptr);
    EXPECT_EQ(ActiveConvertForm.load(), nullptr);
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
    EXPECT_EQ(w.form->outcome->messages,
              std::vector<std::string>{"The conversion could not be started: no thread could be created."});
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_TRUE(w.form->ConvertBtn->isEnabled());
    // The window may be closed, and Convert works once threads can be made.
    w.form->set_thread_starter(StartWorkerThread);
    w.form->ConvertBtn->click();
    w.wait_idle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
    EXPECT_FALSE(w.form->isVisible());
}

// Boxes recorded with what the window behind them said at that moment.
class StatusAtBox final : public Prompts {
public:
    struct Seen {
        std::string caption;
        std::string status;
        std::string button;
        bool converting = false;
    };
    int message_box(QWidget*, const std::string&, const std::string& caption, unsigned) override
    {
        seen.push_back({caption, form->CapacityText->text().toStdString(), form->ConvertBtn->text().toStdString(),
                        form->converting});
        return IDOK;
    }
    std::optional<std::string> open_file(QWidget*, const std::string&) override { return std::nullopt; }
    std::optional<std::string> save_file(QWidget*, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(QWidget*, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    TKorvoDVD2VCDForm* form = nullptr;
    std::vector<Seen> seen;
};

// A box that says why a run ended opens over a window that already says
// how it ended: its status and the button's caption, not the last picture's
// count and Stop.
TEST(ConversionOutcome, TheWindowSaysHowTheRunEndedBeforeItsBoxesOpen)
{
    struct Case {
        const char* name;
        ConversionEnd end;
        const char* caption;  // of the run's box
        bool stop;            // Stop pressed during the run
        const char* status;   // the window's status when the box opens
    };
    const Case cases[] = {
        {"incomplete", ConversionEnd::Incomplete, "WARNING", false, "Convert incomplete"},
        {"failed", ConversionEnd::Failed, "ERROR", false, "Convert failed"},
        {"failed after Stop", ConversionEnd::Failed, "Lumadra Error", true, "Convert stopped"},
        {"complete with a warning", ConversionEnd::Complete, "WARNING", false, "Convert complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusAtBox prompts;
        FakeWindowServices fakes;
        WindowServices services{prompts, fakes.settings, fakes.shell, fakes.ticks};
        FakeTitleDecoder decoder;
        const std::unique_ptr<_VOB_INFO> record = loose_record();
        TKorvoDVD2VCDForm form(nullptr, false, record.get(), services, decoder);
        prompts.form = &form;
        form.show();
        QCoreApplication::processEvents();  // WM_CLIP_OPEN
        form.set_conversion([&](const ConversionInput& input, ConversionReporter& reporter) {
            reporter.clip_total(499);
            reporter.progress(325, 325);
            reporter.preview(blank_frame(), input.width, input.height, "Converting frame 325 / 499");
            if (c.stop)
                while (!reporter.stop_requested())
                    reporter.progress(325, 325);
            reporter.message_box("why", c.caption, MB_OK | MB_ICONWARNING);
            if (c.end == ConversionEnd::Complete)
                reporter.state(1, "Convert complete");
            return ended(c.end, 325);
        });
        form.ConvertBtn->click();
        if (c.stop) {
            pump_until([&] { return form.CapacityText->text() == "Converting frame 325 / 499"; });
            form.ConvertBtn->click();
        }
        pump_until([&] { return !form.worker_running(); });
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].caption, c.caption);
        EXPECT_EQ(prompts.seen[0].status, c.status);
        EXPECT_EQ(prompts.seen[0].button, "Convert");
        EXPECT_EQ(form.CapacityText->text().toStdString(), c.status);
        EXPECT_EQ(form.MainGauge->value(), c.end == ConversionEnd::Complete ? 499 : 325);
    }
}

// A status that names a 200-character file neither widens the window nor
// asks for more room than a short one: it is elided to fit, and its text
// stays whole.
TEST(ConversionOutcome, ALongOutputNameDoesNotWidenTheWindow)
{
    ScratchFolder scratch("long-name");
    const std::string stem(200, 'n');
    const fs::path output = scratch / (stem + ".mp4");
    touch(output, "earlier output");
    WorkerWindow w(false, loose_record_to(output));
    FileWritingRun run;
    run.end = ConversionEnd::Incomplete;
    w.form->set_conversion(run.function());
    w.fakes.prompts.answers = {IDYES};
    w.open();
    w.form->CapacityText->setText("Convert incomplete");
    w.form->layout()->activate();
    const QSize short_hint = w.form->sizeHint();
    const QSize short_minimum = w.form->minimumSizeHint();
    const int width = w.form->width();
    w.form->ConvertBtn->click();
    w.wait_idle();
    ASSERT_EQ(end_of(*w.form), ConversionEnd::Incomplete);
    EXPECT_EQ(w.form->CapacityText->text().toStdString(), "Convert incomplete; saved as \"" + stem + " (2).mp4\"");
    w.form->layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.form->sizeHint(), short_hint);
    EXPECT_EQ(w.form->minimumSizeHint(), short_minimum);
    EXPECT_EQ(w.form->width(), width);
    EXPECT_LE(w.form->minimumSizeHint().width(), 1024);
}

// The key that answers the box now, as the box's focused control gets it
// from the keyboard.
void send_key(QMessageBox& box, int key, const QString& text, bool auto_repeat = false,
              QEvent::Type type = QEvent::KeyPress)
{
    QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
    QKeyEvent event(type, key, Qt::NoModifier, text, auto_repeat);
    QCoreApplication::sendEvent(target, &event);
}

void type_key(QMessageBox& box, int key, const QString& text)
{
    send_key(box, key, text);
    send_key(box, key, text, false, QEvent::KeyRelease);
}

// The real question before an existing output is replaced (the platform's
// box, not a stand-in), answered by keys and clicks as a user gives them:
// Return answers No, its default; a held Return's auto-repeat answers
// nothing (the box stays until Escape); Escape and closing the box answer
// No; only Yes -- clicked, its key, or Space on it -- replaces the file.
TEST(ConversionOutcome, OnlyADeliberateYesAnswersTheRealReplaceQuestion)
{
    struct Row {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool replaced;
    };
    const Row rows[] = {
        {"Return", [](QMessageBox& box) { type_key(box, Qt::Key_Return, "\r"); }, false},
        {"Enter", [](QMessageBox& box) { type_key(box, Qt::Key_Enter, "\r"); }, false},
        {"a held Return's auto-repeat, then Escape",
         [](QMessageBox& box) {
             for (int i = 0; i < 5; ++i)
                 send_key(box, Qt::Key_Return, "\r", true);
             QCoreApplication::processEvents();
             EXPECT_TRUE(box.isVisible());
             send_key(box, Qt::Key_Return, "\r", false, QEvent::KeyRelease);
             QCoreApplication::processEvents();
             EXPECT_TRUE(box.isVisible());
             type_key(box, Qt::Key_Escape, "\x1b");
         },
         false},
        {"Escape", [](QMessageBox& box) { type_key(box, Qt::Key_Escape, "\x1b"); }, false},
        {"closing the box", [](QMessageBox& box) { box.close(); }, false},
        {"Yes clicked", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"the key of Yes", [](QMessageBox& box) { type_key(box, Qt::Key_Y, "y"); }, true},
        {"Space on Yes",
         [](QMessageBox& box) {
             box.button(QMessageBox::Yes)->setFocus();
             type_key(box, Qt::Key_Space, " ");
         },
         true},
    };
    // The box takes no key in its first half second: each answer comes a
    // second after the box opened, by the boxes' clock.
    std::chrono::milliseconds box_time{0};
    SetBoxClockForTesting([&box_time] { return box_time; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder scratch("real-question");
        const fs::path output = scratch / "clip.mp4";
        touch(output, "earlier output");
        QtPrompts prompts;
        FakeWindowServices fakes;
        WindowServices services{prompts, fakes.settings, fakes.shell, fakes.ticks};
        FakeTitleDecoder decoder;
        const std::unique_ptr<_VOB_INFO> record = loose_record_to(output);
        TKorvoDVD2VCDForm form(nullptr, false, record.get(), services, decoder);
        FileWritingRun run;
        form.set_conversion(run.function());
        form.show();
        QCoreApplication::processEvents();  // WM_CLIP_OPEN
        std::string asked;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch.stop();
            asked = box->text().toStdString();
            box_time += std::chrono::seconds(1);
            row.answer(*box);
        });
        watch.start();
        form.ConvertBtn->click();
        pump_until([&] { return !form.worker_running() && form.outcome.has_value(); });
        EXPECT_EQ(asked, "The file \"" + output.string() + "\" already exists. Replace it?");
        EXPECT_EQ(end_of(form), row.replaced ? ConversionEnd::Complete : ConversionEnd::Skipped);
        EXPECT_EQ(read_file(output), row.replaced ? "new output" : "earlier output");
        EXPECT_EQ(names_in(scratch), std::vector<std::string>{"clip.mp4"});
    }
    SetBoxClockForTesting({});
}

// A title set laid out in a temporary folder: IFO, BUP, VOB parts 1 and 3
// (part 2 missing), each with its own bytes.
class TitleSetFolder {
public:
    TitleSetFolder() : scratch_("source-files")
    {
        fs::create_directories(scratch_ / "VIDEO_TS");
        fs::create_directories(scratch_ / "out");
        for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB", "VTS_01_3.VOB"})
            touch(video_ts() / name, std::string("bytes of ") + name);
    }
    fs::path video_ts() const { return scratch_ / "VIDEO_TS"; }
    fs::path out() const { return scratch_ / "out"; }
    std::unique_ptr<_VOB_INFO> record_to(const std::string& output) const
    {
        auto record = loose_record();
        record->single_file = 0;
        record->source_path = (video_ts() / "VTS_01_0.IFO").string();
        record->job.output_path = output;
        return record;
    }

private:
    ScratchFolder scratch_;
};

TEST(ConversionOutcome, AnOutputThatIsOneOfTheSourcesFilesIsRefusedBeforeTheRun)
{
    TitleSetFolder set;
    fs::create_hard_link(set.video_ts() / "VTS_01_0.BUP", set.out() / "linked.mp4");
    const std::string one_of = "\" is one of the source files.";
    const struct {
        std::string output;
        std::string why;
    } rows[] = {
        {(set.video_ts() / "VTS_01_0.BUP").string(), one_of},
        {(set.video_ts() / "VTS_01_0.IFO").string(), one_of},
        {(set.video_ts() / "VTS_01_1.VOB").string(), one_of},
        {(set.video_ts() / "VTS_01_3.VOB").string(), one_of},          // past the missing part
        {(set.out() / "linked.mp4").string(), one_of},                 // the BUP under another name
        {(set.out() / ".." / "VIDEO_TS" / "VTS_01_0.BUP").string(), one_of},
        // The missing part: a new file there would join the title set.
        {(set.video_ts() / "VTS_01_2.VOB").string(), "\" would become a file of the source's DVD."},
    };
    for (const auto& row : rows) {
        const std::string& output = row.output;
        SCOPED_TRACE(output);
        const std::string before = read_file(output);
        WorkerWindow w(true, set.record_to(output));
        FileWritingRun run;
        w.form->set_conversion(run.function());
        w.fakes.prompts.answers = {IDYES};
        w.open();
        EXPECT_FALSE(w.form->worker_running());
        w.wait_idle();  // a run that should not have started ends before the window goes
        EXPECT_TRUE(run.inputs.empty());
        ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
        const std::string refusal = "The output file \"" + output + row.why + " Choose another output file name.";
        EXPECT_EQ(w.fakes.prompts.asked[0].text, refusal);
        EXPECT_EQ(w.fakes.prompts.asked[0].caption, "ERROR");
        EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
        ASSERT_TRUE(w.form->outcome);
        EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{refusal});
        EXPECT_TRUE(w.form->isVisible());
        EXPECT_EQ(read_file(output), before);
    }
    EXPECT_EQ(names_in(set.video_ts()),
              (std::vector<std::string>{"VTS_01_0.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_3.VOB"}));
    // A name beside the sources that is none of them converts, and the run
    // is told the source and the VOB parts the window read (from which it
    // protects the same files).
    WorkerWindow w(true, set.record_to((set.video_ts() / "VTS_01_2.mp4").string()));
    FileWritingRun run;
    w.form->set_conversion(run.function());
    w.open();
    w.wait_idle();
    ASSERT_EQ(run.inputs.size(), 1u);
    EXPECT_EQ(run.inputs[0].input_files, std::vector<std::string>{(set.video_ts() / "VTS_01_1.VOB").string()});
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
}

// One gauge text rule for every source: its share in per cent once the
// source is open and after a run, whether the source was listed from its
// IFO or scanned as a loose file (whose scan shows its own text on the
// gauge meanwhile).
TEST(ConversionOutcome, TheGaugeSaysItsShareForEverySource)
{
    QtCalloutHost host;
    CalloutHost* const previous = SetCalloutHost(&host);
    const TitleSetFolder set;
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "a loose file" : "an IFO");
        WorkerWindow w(false, loose ? loose_record() : set.record_to((set.out() / "out.mpg").string()));
        std::string during;
        w.decoder.inside_listing = [&] {
            ScanProgressBegin("Scanning vob file");
            ScanProgressStep("Scanning", 40);
            during = w.form->MainGauge->text().toStdString();
            ScanProgressEnd();
        };
        w.open();
        ASSERT_TRUE(w.form->source_open);
        EXPECT_EQ(during, "Scan... 40%");
        EXPECT_TRUE(w.form->MainGauge->isTextVisible());
        EXPECT_EQ(w.form->MainGauge->text().toStdString(), "0%");
        w.form->set_conversion(
            [](const ConversionInput& input, ConversionReporter& reporter) { return scripted_run(input, reporter, 3); });
        w.form->ConvertBtn->click();
        w.wait_idle();
        ASSERT_EQ(end_of(*w.form), ConversionEnd::Complete);
        EXPECT_TRUE(w.form->MainGauge->isTextVisible());
        EXPECT_EQ(w.form->MainGauge->text().toStdString(), "100%");
    }
    SetCalloutHost(previous);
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
