// How a run ends and what it leaves: short and damaged title sets give an
// incomplete output (kept, one warning naming what is missing) or a failure
// (nothing kept); a file already at the output name is replaced only by a
// complete output the user agreed to; the source's files are never an
// output; any name the file system takes is written as a file.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "convert/output_names.h"
#include "convert/source_protection.h"
#include "convert/transcoder_state.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/hang_guard.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlier = "an earlier output";
constexpr const char* kNothing =
    "Nothing could be converted: the output would hold no pictures and no sound, so it was not kept.";

std::string incomplete(const char* missing, const char* of)
{
    return std::string("The output is incomplete: ") + missing + " of " + of + " of the source could not be read.";
}

std::string ifo_of(const std::string& damaged_folder)
{
    return (fixture_path("damaged/" + damaged_folder) / "VIDEO_TS" / "VTS_01_0.IFO").string();
}

// The title decoder's box when the data ends before the title does.
std::string read_error() { return GetEngineMessage(kMsgReadError); }

struct ShortSourceRow {
    const char* folder;        // under damaged/
    ConversionEnd end;
    std::vector<std::string> messages;  // the decoder's box first, then the run's
    int frames;                // pictures read back from the output (0: none kept)
    double duration;           // the output's duration as libavformat reads it
};

// The whole 3 s title of each copy (75 pictures at 25 fps) to MPEG-1, over
// a file already at the output name.
TEST(TranscoderOutcomes, ShortSourcesAreIncompleteOrFailed)
{
    const ShortSourceRow rows[] = {
        {"base", ConversionEnd::Complete, {}, 75, 3.010911},
        // The second VOB part removed: the title stops at sector 900.
        {"part-removed", ConversionEnd::Incomplete, {read_error(), incomplete("00:01", "00:03")}, 55, 2.210911},
        // The VOB cut 1000 bytes into sector 900.
        {"truncated", ConversionEnd::Incomplete, {read_error(), incomplete("00:01", "00:03")}, 55, 2.210911},
        // The middle part of three removed: the parts after the gap are not read.
        {"middle-removed", ConversionEnd::Incomplete, {read_error(), incomplete("00:02", "00:03")}, 34, 1.370911},
        // Only the cell's last sector is missing: every picture came, but
        // the title ended by a read error inside the range.
        {"last-sector", ConversionEnd::Incomplete, {read_error(), incomplete("00:01", "00:03")}, 75, 3.010911},
        // Cell times of 0: a title of no pictures.
        {"zero-time", ConversionEnd::Failed, {kNothing}, 0, 0},
    };
    const ScratchFolder folder("short-sources");
    for (const ShortSourceRow& row : rows) {
        SCOPED_TRACE(row.folder);
        ConversionSource source;
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        ASSERT_TRUE(source.open_ifo(ifo_of(row.folder), 0)) << LastErrorText;
        const fs::path output = folder / (std::string(row.folder) + ".mpg");
        touch(output, kEarlier);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output.string());
        ConversionInput input = source.input(&job);
        input.replace_existing = true;  // agreed, but only a complete output may replace
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(input, reporter);
        source.close();
        EXPECT_EQ(result.end, row.end);
        EXPECT_EQ(result.messages, row.messages);
        // One sector that could not be read, worth a few milliseconds by the
        // cells' map: what could not be read at all costs a picture.
        if (std::string(row.folder) == "last-sector") {
            EXPECT_DOUBLE_EQ(result.missing_seconds, 1.0 / 25);
        }
        std::vector<std::string> shown;
        for (const RecordedBox& box : reporter.boxes)
            shown.push_back(box.text);
        EXPECT_EQ(shown, row.messages);
        if (!reporter.boxes.empty()) {
            EXPECT_EQ(reporter.boxes.back().caption, row.end == ConversionEnd::Failed ? "ERROR" : "WARNING");
            if (reporter.boxes.size() == 2) {
                EXPECT_EQ(reporter.boxes[0].caption, GetErrorCaption());
            }
        }
        EXPECT_EQ(reporter.states,
                  row.end == ConversionEnd::Complete ? std::vector<std::string>{"1 Convert complete"}
                                                     : std::vector<std::string>{});
        const std::string beside = (folder / (std::string(row.folder) + " (2).mpg")).string();
        if (row.end == ConversionEnd::Complete) {
            EXPECT_EQ(result.output_path, output.string());
        } else {
            EXPECT_EQ(read_file(output), kEarlier);
            EXPECT_EQ(result.output_path, row.frames ? beside : std::string());
            EXPECT_EQ(fs::exists(beside), row.frames != 0);
        }
        if (row.frames) {
            const ProbedOutput probed = probe_output(result.output_path);
            ASSERT_NE(probed.first("video"), nullptr);
            EXPECT_EQ(probed.first("video")->frames, row.frames);
            EXPECT_NEAR(probed.duration, row.duration, 0.0005);
        }
    }
    for (const std::string& name : names_in(folder))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
}

// A later range that cannot be sought is skipped: the earlier range's
// pictures stay, and the run says what is missing.
TEST(TranscoderOutcomes, RangeThatCannotBeSoughtIsSkipped)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("skipped-range");
    const std::string output = (folder / "out.mpg").string();
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    ConversionClip nowhere = source.clip(1.5, 2.0);
    nowhere.start_sector = 100000000;  // far past the title set's last sector
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(source.input(&job, {source.clip(0, 1.0), nowhere}), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Incomplete);
    EXPECT_EQ(result.frames_done, 25);
    EXPECT_EQ(LastErrorText, GetEngineMessage(kMsgSeekError));
    // 12 pictures (0.48 s) of 1.5 s: a part of a second reads as one, and
    // the length reads in whole seconds, cut, as every length shown.
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{GetEngineMessage(kMsgSeekError), incomplete("00:01", "00:01")}));
    ASSERT_EQ(reporter.boxes.size(), 2u);
    EXPECT_EQ(reporter.boxes[1].caption, "WARNING");
    EXPECT_EQ(reporter.boxes[1].type, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(result.output_path, output);
    EXPECT_EQ(probe_output(output).first("video")->frames, 25);
    source.close();
}

// Encoders that refuse the video picture of time stamp 10.
int refuse_tenth_picture(AVCodecContext* encoder, const AVFrame* frame)
{
    if (frame && encoder->codec_type == AVMEDIA_TYPE_VIDEO && frame->pts == 10)
        return AVERROR(EINVAL);
    return avcodec_send_frame(encoder, frame);
}

struct ExistingRow {
    const char* name;
    bool replace_existing;
    int stop_after;        // -1: no Stop
    bool refuse_frame;     // the encoder refuses a picture
    bool second_taken;     // "film (2).mp4" is there too
    ConversionEnd end;
    const char* kept;      // the name the output took; "" none
};

TEST(TranscoderOutcomes, AnExistingFileIsReplacedOnlyByAnAgreedCompleteOutput)
{
    const ExistingRow rows[] = {
        {"complete, not agreed", false, -1, false, false, ConversionEnd::Complete, "film (2).mp4"},
        {"complete, agreed", true, -1, false, false, ConversionEnd::Complete, "film.mp4"},
        {"stopped, agreed", true, 25, false, false, ConversionEnd::Stopped, "film (2).mp4"},
        {"stopped, not agreed, (2) taken", false, 25, false, true, ConversionEnd::Stopped, "film (3).mp4"},
        {"refused frame, agreed", true, -1, true, false, ConversionEnd::Failed, ""},
    };
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    for (const ExistingRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchFolder folder("existing");
        const fs::path output = folder / "film.mp4";
        touch(output, kEarlier);
        if (row.second_taken)
            touch(folder / "film (2).mp4", kEarlier);
        _JOB_OPTIONS job = profile_job("MPEG-4 Video Format", output.string());
        ConversionInput input = source.input(&job);
        input.replace_existing = row.replace_existing;
        RecordingReporter reporter;
        reporter.stop_after = row.stop_after;
        if (row.refuse_frame)
            g_transcoder_send_frame = refuse_tenth_picture;
        const ConversionResult result = RunConversion(input, reporter);
        g_transcoder_send_frame = avcodec_send_frame;
        EXPECT_EQ(result.end, row.end);
        EXPECT_EQ(result.output_path, *row.kept ? (folder / row.kept).string() : std::string());
        if (std::string(row.kept) != "film.mp4") {
            EXPECT_EQ(read_file(output), kEarlier);
        }
        if (row.second_taken) {
            EXPECT_EQ(read_file(folder / "film (2).mp4"), kEarlier);
        }
        if (*row.kept) {
            const ProbedOutput probed = probe_output(result.output_path);
            ASSERT_NE(probed.first("video"), nullptr);
            EXPECT_EQ(probed.first("video")->frames, row.stop_after > 0 ? row.stop_after : 50);
        }
        if (row.refuse_frame) {
            EXPECT_EQ(result.messages,
                      std::vector<std::string>{"The mpeg4 encoder refused a frame; the conversion stopped."});
            EXPECT_EQ(result.frames_done, 10);
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mp4"});
        } else {
            EXPECT_TRUE(result.messages.empty());
        }
        for (const std::string& name : names_in(folder))
            EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
    }
    source.close();
}

// Every file of the title set, a part after a missing one, and a hard link
// to the IFO: refused as output, and left as they were.
TEST(TranscoderOutcomes, TheSourcesFilesAreNeverAnOutput)
{
    const ScratchFolder folder("protected");
    fs::copy(fixture_path("damaged/middle-removed/VIDEO_TS"), folder / "VIDEO_TS");
    const fs::path video_ts = folder / "VIDEO_TS";
    fs::create_hard_link(video_ts / "VTS_01_0.IFO", folder / "link.mpg");
    const std::string ifo = (video_ts / "VTS_01_0.IFO").string();
    // The whole disc: the video manager's files too.
    const std::vector<std::string> expected_files = {
        (video_ts / "VIDEO_TS.BUP").string(), (video_ts / "VIDEO_TS.IFO").string(),
        (video_ts / "VTS_01_0.BUP").string(), ifo, (video_ts / "VTS_01_1.VOB").string(),
        (video_ts / "VTS_01_3.VOB").string()};
    const std::vector<std::string> film = {(folder / "film.mpg").string()};
    EXPECT_EQ(protected_among(ProtectedFilesOf(ifo), {video_ts}, film), expected_files);
    EXPECT_EQ(protected_among(ProtectedFilesOf((video_ts / "VTS_01_3.VOB").string()), {video_ts}, film),
              expected_files);
    EXPECT_EQ(protected_among(ProtectedFilesOf((folder / "film.mpg").string()), {video_ts}, film),
              std::vector<std::string>{(folder / "film.mpg").string()});
    const ProtectedFiles protect = ProtectedFilesOf({}, expected_files);
    EXPECT_TRUE(protect.contains((folder / "link.mpg").string()));
    EXPECT_TRUE(protect.contains((video_ts / "." / "VTS_01_0.BUP").string()));
    EXPECT_TRUE(ProtectedFilesOf({}, {(video_ts / "VTS_01_2.VOB").string()}).contains((video_ts / "VTS_01_2.VOB").string()));
    EXPECT_FALSE(protect.contains((video_ts / "VTS_01_2.VOB").string()));
    EXPECT_FALSE(protect.contains((folder / "film.mpg").string()));
    // The missing part is no file of the source, but a new file of that
    // name would join the title set.
    EXPECT_TRUE(protect.would_join_disc((video_ts / "VTS_01_2.VOB").string()));
    EXPECT_FALSE(protect.would_join_disc((folder / "VTS_01_2.VOB").string()));
    EXPECT_FALSE(protect.would_join_disc((video_ts / "VTS_01_2.mpg").string()));

    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    ASSERT_TRUE(source.open_ifo(ifo, 0)) << LastErrorText;
    std::vector<std::string> outputs = expected_files;
    outputs.push_back((folder / "link.mpg").string());
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const std::string before = read_file(output);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
        job.output_format = av_guess_format("mpeg", nullptr, nullptr);  // whatever the name says
        ConversionInput input = source.input(&job);
        input.replace_existing = true;
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(input, reporter);
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, 7);
        EXPECT_EQ(result.messages,
                  std::vector<std::string>{"The output file \"" + output + "\" is one of the source files."});
        EXPECT_EQ(read_file(output), before);
    }
    source.close();
    EXPECT_EQ(names_in(video_ts), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                            "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_3.VOB"}));
}

// Names that look like protocols, and names as long as the file system
// takes, are written as files of that name.
TEST(TranscoderOutcomes, AnyFileNameIsWrittenAsAFile)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("names");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const std::string& name : {std::string("pipe:x.mpg"), std::string(246, 'n') + ".mpg",
                                    std::string(251, 'm') + ".mpg"}) {
        SCOPED_TRACE(name.size());
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", name);
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job), reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.output_path, name);
        const ProbedOutput probed = probe_output((folder / name).string());
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 50);
    }
    fs::current_path(previous);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{std::string(251, 'm') + ".mpg",
                                                          std::string(246, 'n') + ".mpg", "pipe:x.mpg"}));
    source.close();
}

struct SilentRow {
    const char* profile;
    int audio_stream;          // 2: no such track in the title
    ConversionEnd end;
    std::vector<std::string> messages;
};

TEST(TranscoderOutcomes, ATrackWithoutSoundFailsAudioAndWarnsVideo)
{
    const SilentRow rows[] = {
        {"WAV Format", 1, ConversionEnd::Complete, {}},
        {"WAV Format", 2, ConversionEnd::Failed,
         {"The source has no sound in the chosen audio track; the audio output was not kept."}},
        {"MPEG-1 Video Format", 2, ConversionEnd::Complete,
         {"The source has no sound in the chosen audio track; the output is silent."}},
    };
    const ScratchFolder folder("silent");
    for (const SilentRow& row : rows) {
        SCOPED_TRACE(std::string(row.profile) + " " + std::to_string(row.audio_stream));
        ConversionSource source;
        source.open.audio_stream = row.audio_stream;
        ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
        const fs::path output =
            folder / ("out" + std::to_string(row.audio_stream) + "." + FindOutputProfile(row.profile)->extension);
        _JOB_OPTIONS job = profile_job(row.profile, output.string());
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job), reporter);
        source.close();
        EXPECT_EQ(result.end, row.end);
        EXPECT_EQ(result.messages, row.messages);
        ASSERT_EQ(reporter.boxes.size(), row.messages.size());
        EXPECT_EQ(fs::exists(output), row.end == ConversionEnd::Complete);
        if (row.end == ConversionEnd::Complete) {
            EXPECT_EQ(reporter.states, std::vector<std::string>{"1 Convert complete"});
        }
    }
}

// A clip whose start is its end holds nothing: a failure, no file.
TEST(TranscoderOutcomes, AnEmptyClipLeavesNoFile)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("empty-clip");
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (folder / "out.mpg").string());
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(source.input(&job, {source.clip(1.0, 1.0)}), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Failed);
    EXPECT_EQ(result.messages, std::vector<std::string>{kNothing});
    EXPECT_EQ(result.output_path, "");
    EXPECT_TRUE(fs::is_empty(folder));
    source.close();
}

TEST(TranscoderOutcomes, UniqueNames)
{
    const HangGuard guard;
    const auto taken = [](std::vector<std::string> names) {
        return [names](const std::string& name) {
            if (name.size() > 16)
                return NameUse::Impossible;
            return std::find(names.begin(), names.end(), name) != names.end() ? NameUse::Used : NameUse::Free;
        };
    };
    EXPECT_EQ(UniqueName("/v/a.mp4", taken({})), "/v/a.mp4");
    EXPECT_EQ(UniqueName("/v/a.mp4", taken({"/v/a.mp4"})), "/v/a (2).mp4");
    EXPECT_EQ(UniqueName("/v/a.mp4", taken({"/v/a.mp4", "/v/a (2).mp4"})), "/v/a (3).mp4");
    EXPECT_EQ(UniqueName("/v.d/noext", taken({"/v.d/noext"})), "/v.d/noext (2)");
    // A name that cannot be ends the search: every later one is longer.
    std::vector<std::string> asked_names;
    EXPECT_EQ(UniqueName("/v/abcdefgh.mp4",
                         [&](const std::string& name) {
                             asked_names.push_back(name);
                             return taken({"/v/abcdefgh.mp4"})(name);
                         }),
              "");
    EXPECT_EQ(asked_names, (std::vector<std::string>{"/v/abcdefgh.mp4", "/v/abcdefgh (2).mp4"}));
    // A rule that finds every name used ends it too, after the last copy.
    int asked = 0;
    EXPECT_EQ(UniqueName("/v/a.mp4",
                         [&](const std::string&) {
                             ++asked;
                             return NameUse::Used;
                         }),
              "");
    EXPECT_EQ(asked, kMostNameCopies);
}

}  // namespace
