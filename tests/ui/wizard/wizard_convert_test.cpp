// Converting after a wizard edit: the output has what the wizard set, as
// ffprobe reads it back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "convert/output_profiles.h"
#include "convert/transcoder.h"
#include "convert/transcoder_source.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fake_window_services.h"
#include "tests/ui/wizard/wizard_input.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "ui/korvo_iso_output_option_form.h"

namespace {

// Stands in for the conversion's message boxes: it keeps each box's text in the order shown and
// answers every one with IDOK, so a run never waits for a person.
class QuietReporter final : public ConversionReporter {
public:
    // The caption and the box type are ignored, so a Yes/No question is also answered IDOK.
    int message_box(const char* text, const char*, unsigned) override
    {
        boxes.push_back(text);
        return IDOK;
    }
    // The texts of the boxes shown so far; when a run does not complete, the test prints the first
    // of them.
    std::vector<std::string> boxes;
};

// ffprobe's view of each stream: codec_type -> "key=value|..." fields.
std::map<std::string, std::map<std::string, std::string>> probe_streams(const std::string& path)
{
    // ffprobe with "-of compact=p=0" prints one line per stream, such as
    // "codec_type=video|codec_name=mpeg4|width=320|height=240", and each line is split into
    // key/value fields.
    std::map<std::string, std::map<std::string, std::string>> streams;
    std::istringstream lines(run_command("ffprobe -v error -show_entries "
                                 "stream=codec_type,codec_name,width,height,bit_rate,sample_rate,channels "
                                 "-of compact=p=0 '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            // Splits at the first '=' only, so a value that itself holds '=' stays whole; a part
            // with no '=' is dropped.
            const size_t eq = part.find('=');
            if (eq != std::string::npos)
                fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        // Streams are keyed by codec_type, so a second audio stream replaces the first, and a line
        // without codec_type is stored under "".
        streams[fields["codec_type"]] = fields;
    }
    return streams;
}

// For each profile, the job starts at 720x480 with the profile applied. The wizard then sets
// 320x240, 64 kbit/s audio, 22050 Hz and, for one row, a video encoder. A DVD fixture title is
// converted, and ffprobe must read each of those settings back from the output.
TEST(WizardConvert, AFrameSizeAndAudioRateSetInTheWizardReachTheOutput)
{
    struct Row {
        const char* profile;
        const char* extension;
        const char* video_codec;   // picked in the wizard, null: the profile's
        const char* expected_video;
        const char* expected_audio;
    };
    // With libxvid picked, the MP4 row still expects codec_name "mpeg4", because ffprobe names the
    // codec, not the encoder; the XviD signature check below tells the two encoders apart.
    const Row rows[] = {
        {"DivX Movie", "avi", nullptr, "msmpeg4v3", "mp3"},
        {"MPEG-4 Video Format", "mp4", "libxvid", "mpeg4", "aac"},
    };
    const ScratchFolder folder("wizard-convert");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        _VOB_INFO item;
        JobOptionsInit(item.job);
        // The size set before the profile differs from the wizard's 320x240, so a width of 320 in
        // the output can only come from the wizard edit.
        item.job.frame_width = 720;
        item.job.frame_height = 480;
        ApplyOutputProfile(FindOutputProfile(row.profile), &item.job);
        item.job.output_path = (folder / (std::string("out.") + row.extension)).string();

        FakeWindowServices fake;
        {
            // The wizard lives in its own scope, so it is destroyed before the conversion starts;
            // only what it stored in item.job carries over.
            TKorvoISOOutputOptionForm wizard(nullptr, &item, fake.services);
            // enter and pick send the signals a real edit sends, so the wizard's own handlers
            // store these values.
            enter(wizard.FrameSizeComboBox, "320x240");
            enter(wizard.AudioBitrateComboBox, "64");
            pick(wizard.SampleRateComboBox, "22050");
            if (row.video_codec)
                pick(wizard.VideoCodecComboBox, row.video_codec);
            // Finish must accept the dialog; if any value were refused, the result would not be
            // Accepted and the row stops here.
            wizard.FinishBtn->click();
            ASSERT_EQ(wizard.result(), QDialog::Accepted);
        }
        // The edits and Finish must not have raised any prompt through the window services.
        ASSERT_TRUE(fake.prompts.asked.empty());

        ConversionSource source;
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        // Opens title 1 of the dvd1 fixture; on failure, LastErrorText says why.
        ASSERT_TRUE(source.open_ifo((fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), 1))
            << LastErrorText;
        QuietReporter reporter;
        const ConversionResult result = RunConversion(source.input(&item.job), reporter);
        source.close();
        // On failure, the first box the run showed is printed as the reason.
        ASSERT_EQ(result.end, ConversionEnd::Complete) << (reporter.boxes.empty() ? "" : reporter.boxes[0]);

        auto streams = probe_streams(item.job.output_path);
        EXPECT_EQ(streams["video"]["codec_name"], row.expected_video);
        EXPECT_EQ(streams["video"]["width"], "320");
        EXPECT_EQ(streams["video"]["height"], "240");
        EXPECT_EQ(streams["audio"]["codec_name"], row.expected_audio);
        EXPECT_EQ(streams["audio"]["sample_rate"], "22050");
        // The bit rate is checked only for the mp3 row.
        if (std::string(row.expected_audio) == "mp3") {
            EXPECT_EQ(streams["audio"]["bit_rate"], "64000");
        }
        if (row.video_codec) {
            // The encoder picked by name wrote the stream: Xvid signs its
            // video object layer with "XviD".
            std::ifstream file(item.job.output_path, std::ios::binary);
            // Reads the whole file into one string so the signature can be searched for anywhere
            // in it.
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_NE(bytes.find("XviD"), std::string::npos);
        }
    }
}

}  // namespace

// The QApplication must exist before any test builds a widget, so it is created ahead of the
// tests.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(180));
    return RUN_ALL_TESTS();
}
