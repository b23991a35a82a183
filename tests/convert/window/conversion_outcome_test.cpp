// How the convert window ends a run and guards the files around it, over a
// fake title decoder, stand-in conversions and temporary folders: the
// question before an existing output is replaced, the refusal of an output
// that is one of the source's files, the status after each end, where a
// partial output went, when an automatic window closes, and a worker
// thread that cannot be created.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QPushButton>

#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tests/convert/window/worker_window.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loose source whose output name is `output`.
std::unique_ptr<_VOB_INFO> loose_record_to(const fs::path& output)
{
    auto record = loose_record();
    record->job.output_path = output.string();
    return record;
}

// A stand-in run that writes its output as the transcoder does: the job's
// file when it is new or may be replaced and the run completes; otherwise,
// over an existing file, the next name beside it.
struct FileWritingRun {
    ConversionEnd end = ConversionEnd::Complete;
    std::string unique_name;  // where a kept file's run goes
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
            const std::string& output = input.job->output_path;
            const bool replace = !fs::exists(output) || (input.replace_existing && end == ConversionEnd::Complete);
            // A failed run keeps nothing.
            if (end != ConversionEnd::Failed) {
                result.output_path = replace ? output : unique_name;
                write_file(result.output_path, "new output");
            }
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
        write_file(output, "earlier output");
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
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
    }
}

TEST(ConversionOutcome, ANewOutputNameIsNotAskedAbout)
{
    ScratchFolder scratch("new-output");
    WorkerWindow w(true, loose_record_to(scratch / "clip.mp4"));
    FileWritingRun run;
    w.form->set_conversion(run.function());
    w.open();
    w.wait_idle();
    EXPECT_TRUE(w.fakes.prompts.asked.empty());
    ASSERT_EQ(run.inputs.size(), 1u);
    EXPECT_FALSE(run.inputs[0].replace_existing);
    EXPECT_EQ(end_of(*w.form), ConversionEnd::Complete);
    EXPECT_FALSE(w.form->isVisible());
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
            write_file(output, "earlier output");
        WorkerWindow w(true, loose_record_to(output));
        FileWritingRun run;
        run.end = c.end;
        run.unique_name = (scratch / "clip (2).mp4").string();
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
// (its data ended, or could not be read) is opened again at its start, the
// controls follow it, and the gauge shows where the run ended -- never the
// busy animation of a run that announced no pictures.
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
    };
    const Case cases[] = {
        {"complete", ConversionEnd::Complete, 40, 40, false, true, 40, 40},
        {"complete, title closed", ConversionEnd::Complete, 40, 39, true, true, 40, 40},
        {"incomplete", ConversionEnd::Incomplete, 40, 25, true, true, 40, 25},
        {"stopped", ConversionEnd::Stopped, 40, 10, true, true, 40, 10},
        {"failed after pictures", ConversionEnd::Failed, 40, 12, false, true, 40, 12},
        {"failed, none announced", ConversionEnd::Failed, 0, 0, true, true, 1, 0},
        {"failed, the title does not open again", ConversionEnd::Failed, 0, 0, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerWindow w;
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
        if (c.closes_title) {
            EXPECT_EQ(w.form->TrackBar1->value(), 0);
            EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:00");
        }
        EXPECT_EQ(w.form->MainGauge->minimum(), 0);
        EXPECT_EQ(w.form->MainGauge->maximum(), c.gauge_maximum);
        EXPECT_EQ(w.form->MainGauge->value(), c.gauge_value);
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
            write_file(output, "earlier output");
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

// A title set laid out in a temporary folder: IFO, BUP, VOB parts 1 and 3
// (part 2 missing), each with its own bytes.
class TitleSetFolder {
public:
    TitleSetFolder() : scratch_("source-files")
    {
        fs::create_directories(scratch_ / "VIDEO_TS");
        fs::create_directories(scratch_ / "out");
        for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB", "VTS_01_3.VOB"})
            write_file(video_ts() / name, std::string("bytes of ") + name);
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
    const std::string outputs[] = {
        (set.video_ts() / "VTS_01_0.BUP").string(),
        (set.video_ts() / "VTS_01_0.IFO").string(),
        (set.video_ts() / "VTS_01_1.VOB").string(),
        (set.video_ts() / "VTS_01_3.VOB").string(),          // past the missing part
        (set.out() / "linked.mp4").string(),                 // the BUP under another name
        (set.out() / ".." / "VIDEO_TS" / "VTS_01_0.BUP").string(),
    };
    for (const std::string& output : outputs) {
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
        const std::string refusal =
            "The output file \"" + output + "\" is one of the source files. Choose another output file name.";
        EXPECT_EQ(w.fakes.prompts.asked[0].text, refusal);
        EXPECT_EQ(w.fakes.prompts.asked[0].caption, "ERROR");
        EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_EQ(end_of(*w.form), ConversionEnd::Failed);
        ASSERT_TRUE(w.form->outcome);
        EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{refusal});
        EXPECT_TRUE(w.form->isVisible());
        EXPECT_EQ(read_file(output), before);
    }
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
