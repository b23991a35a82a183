// Every way a run can fail before the first picture: the status, the one
// "ERROR" box with its exact text, no "Convert complete", and the file
// that was at the output path before the run still there, unchanged.
#include <filesystem>
#include <functional>
#include <sstream>

#include "convert/transcoder_state.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

// One failure case: `profile` names the output profile handed to `profile_job`, and `status` is
// the value `job.status` must hold after the run. Rows may share a status: 7 covers both the
// missing folder and the source used as output.
struct FailureRow {
    const char* name;
    const char* profile;
    // Changes the job (the output path is `output`, in a scratch folder).
    std::function<void(_JOB_OPTIONS&, ConversionInput&, const std::string& output)> change;
    int status;
    // The box text; "%s" stands for the job's output path.
    const char* text;
};

// Only the first "%s" is replaced, and any other placeholder stays as written. So for output
// "/t/film.out", "needs a frame number (%d)" becomes "... \"/t/film.out\" needs a frame number
// (%d).", and a text with no "%s" comes back unchanged.
std::string expected_text(const char* text, const std::string& output)
{
    std::string result = text;
    const size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, output);
    return result;
}

// Each lambda gets the scratch output path, so a row can build its target from it. The expected
// text is then filled in with `job.output_path` as the row left it, not with `output`.
const FailureRow kFailures[] = {
    {"empty output path", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { job.output_path.clear(); }, 1,
     "No output file name."},
    {"no container for the name", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string& output) {
         // With no format set, the run has only the file name to go by, and ".unknownext" yields
         // status 2.
         job.output_format = nullptr;
         job.output_path = output + ".unknownext";
     },
     2, "Can't find an output format for \"%s\"."},
    {"both streams off", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) {
         job.video_disable = 1;
         job.audio_disable = 1;
     },
     5, "The output has neither video nor audio."},
    {"container needing a frame number", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { OptSetFormat(&job, "webm_chunk"); }, 6,
     "The output file name \"%s\" needs a frame number (%d)."},
    {"folder that does not exist", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string& output) {
         // The folder "film.out.missing" is never created. So no earlier file is written for this
         // row, and the final comparison of file contents is skipped.
         job.output_path = output + ".missing/film.mp4";
     },
     7, "The folder of \"%s\" does not exist."},
    {"output is the source", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput& input, const std::string&) {
         // The target is the source's own file. `earlier` is then false, `before` holds the
         // source's bytes, and the check after the run proves the source was not written.
         job.output_path = input.input_files.front();
     },
     7, "The output file \"%s\" is one of the source files."},
    {"override of two numbers", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { job.rc_override_text = "0,100"; }, 4,
     "Syntax error in rate control override \"0,100\"."},
    {"copy codec", "MPEG-4 Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { OptSetVideoCodec(&job, "copy"); }, 16,
     "Can't found the codec \"0\""},
    {"mp2 at 448 kb/s", "MP2 - MPEG Layer-2 Audio",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { job.audio_bit_rate = 448000; }, 17,
     "Error while opening codec \"mp2\"  - maybe incorrect parameters such as bit_rate, rate, width or height"},
    {"video size the encoder refuses", "RM - RealPlayer Video Format",
     [](_JOB_OPTIONS& job, ConversionInput&, const std::string&) { OptSetFrameSize(&job, "322x240"); }, 17,
     "Error while opening codec \"rv10\"  - maybe incorrect parameters such as bit_rate, rate, width or height"},
};

// All rows share one open source and one scratch folder. Each row builds a fresh job and input,
// and the source is closed only after the last row.
TEST(TranscoderFailures, StatusBoxAndNoFileLost)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("failures");
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.name);
        const std::string output = (folder / "film.out").string();
        // Each row reuses the same name, so the previous row's earlier file is removed first.
        fs::remove(output);
        _JOB_OPTIONS job = profile_job(row.profile, output);
        ConversionInput input = source.input(&job);
        input.pass_log_folder = folder.string();
        row.change(job, input, output);
        // This is read after `change`, because most rows move or clear the output path.
        const std::string target = job.output_path;
        // An earlier file at the output path (never the source itself).
        const bool earlier = fs::exists(fs::path(target).parent_path()) && target != input.input_files.front();
        const std::string before = earlier ? "an earlier output" : read_file(target);
        if (earlier)
            touch(target, before);
        // The checks below fix the failure shape: exactly one box, with an "ERROR" caption and an
        // error icon. No state lines appear, so "Convert complete" was never reported, and no
        // frames were done.
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(input, reporter);
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, row.status);
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_EQ(reporter.boxes[0].text, expected_text(row.text, target));
        EXPECT_EQ(reporter.boxes[0].caption, "ERROR");
        EXPECT_EQ(reporter.boxes[0].type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(reporter.states.empty());
        EXPECT_EQ(result.frames_done, 0);
        // When the path is empty or its folder is missing there is no file to compare, so this
        // check is skipped.
        if (!target.empty() && fs::exists(fs::path(target).parent_path())) {
            EXPECT_EQ(read_file(target), before);
        }
        // A failed run must leave no partial file behind: no name in the folder may contain
        // ".part-".
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    }
    source.close();
}

// A read-only file is not the user's to replace, even when replacing was
// agreed: the complete output goes beside it, nobody is asked, and the run
// says where it went and why.
TEST(TranscoderFailures, ReadOnlyOutputIsNeverReplaced)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("read-only");
    const std::string output = (folder / "film.wav").string();
    touch(output, "an earlier output");
    // The permissions allow reading only, for owner, group and others. Replacing is agreed below,
    // but the run still writes beside the file.
    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    _JOB_OPTIONS job = profile_job("WAV Format", output);
    ConversionInput input = source.input(&job);
    input.replace_existing = true;
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(input, reporter);
    const std::string reason = "The file \"" + output + "\" is read-only.";
    // The warning names the new file and then repeats the reason. The same string must also be the
    // run's only message.
    const std::string said = "The output was saved as \"" + (folder / "film (2).wav").string() + "\": " + reason;
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, said);
    EXPECT_EQ(reporter.boxes[0].caption, "WARNING");
    EXPECT_EQ(result.messages, std::vector<std::string>{said});
    EXPECT_EQ(result.not_replaced_reason, reason);
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(result.output_path, (folder / "film (2).wav").string());
    EXPECT_EQ(read_file(output), "an earlier output");
    // Two seconds of 16-bit stereo at 44100 Hz is 88200 samples × 4 bytes = 352800 bytes. The
    // output must be larger than that.
    EXPECT_GT(fs::file_size(result.output_path), 88200u * 4u);  // 2 s of 16-bit stereo
    source.close();
}

TEST(TranscoderFailures, SourceThatCannotBeReopenedEndsTheRunWithAnError)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("closed");
    const std::string output = (folder / "film.wav").string();
    touch(output, "an earlier output");
    _JOB_OPTIONS job = profile_job("WAV Format", output);
    ConversionInput input = source.input(&job);
    // With no reopen hook and the title closed here, the run finds its source closed and has no
    // way to open it again.
    input.reopen = nullptr;
    dvd_close_title();
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(input, reporter);
    EXPECT_EQ(result.end, ConversionEnd::Failed);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "Can't open the source again.");
    // One recorded source change, false, is the only one expected.
    EXPECT_EQ(reporter.source_changes, std::vector<bool>{false});
    // The failure leaves the earlier file as it was.
    EXPECT_EQ(read_file(output), "an earlier output");
    source.close();
}

}  // namespace
