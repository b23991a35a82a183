// The whole disc is the source's: every file of its VIDEO_TS folder, in
// any letter case, and the real folder behind a linked loose VOB, is
// refused as output by the run, and left byte for byte as it was; no new
// file joins the disc under one of its names.
#include <filesystem>

#include "convert/output_target.h"
#include "convert/transcoder_state.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

// A disc of two title sets in capitals, a copy of a title set in small
// letters with two VOB parts, and a loose VOB that is a link into the disc.
struct ScratchDiscs {
    ScratchFolder scratch{"protected-disc"};
    fs::path folder = scratch.path;
    fs::path disc = folder / "disc" / "VIDEO_TS";
    fs::path small = folder / "small" / "video_ts";
    fs::path loose = folder / "loose" / "film.vob";

    ScratchDiscs()
    {
        const fs::path dvd1 = fixture_path("dvd1") / "VIDEO_TS";
        fs::create_directories(disc);
        fs::create_directories(small);
        fs::create_directories(loose.parent_path());
        for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
            fs::copy_file(dvd1 / name, disc / name);
        // A second title set: its files' names are what protects them.
        fs::copy_file(dvd1 / "VTS_01_0.IFO", disc / "VTS_02_0.IFO");
        fs::copy_file(dvd1 / "VTS_01_0.BUP", disc / "VTS_02_0.BUP");
        fs::copy_file(dvd1 / "VTS_01_1.VOB", disc / "VTS_02_1.VOB");
        fs::copy_file(dvd1 / "VIDEO_TS.IFO", small / "video_ts.ifo");
        fs::copy_file(dvd1 / "VTS_01_0.IFO", small / "vts_01_0.ifo");
        fs::copy_file(dvd1 / "VTS_01_0.BUP", small / "vts_01_0.bup");
        fs::copy_file(dvd1 / "VTS_01_1.VOB", small / "vts_01_1.vob");
        fs::copy_file(dvd1 / "VTS_01_1.VOB", small / "vts_01_2.vob");
        fs::create_symlink(disc / "VTS_01_1.VOB", loose);
    }

    // Every folder still holds just what was made.
    void expect_as_made() const
    {
        EXPECT_EQ(names_in(disc), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                            "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_0.BUP",
                                                            "VTS_02_0.IFO", "VTS_02_1.VOB"}));
        EXPECT_EQ(names_in(small), (std::vector<std::string>{"video_ts.ifo", "vts_01_0.bup", "vts_01_0.ifo",
                                                             "vts_01_1.vob", "vts_01_2.vob"}));
        EXPECT_EQ(names_in(loose.parent_path()), std::vector<std::string>{"film.vob"});
    }
};

struct ProtectedRow {
    fs::path source;  // an IFO (title 2), or the loose file
    fs::path output;
};

TEST(TranscoderProtection, EveryFileOfTheDiscIsRefused)
{
    const ScratchDiscs d;
    const fs::path ifo = d.disc / "VTS_01_0.IFO";
    const fs::path small_ifo = d.small / "vts_01_0.ifo";
    const ProtectedRow rows[] = {
        {ifo, d.disc / "VIDEO_TS.IFO"},
        {ifo, d.disc / "VIDEO_TS.BUP"},
        {ifo, d.disc / "VTS_02_0.IFO"},
        {ifo, d.disc / "VTS_02_0.BUP"},
        {ifo, d.disc / "VTS_02_1.VOB"},
        {small_ifo, d.small / "video_ts.ifo"},
        {small_ifo, d.small / "vts_01_0.ifo"},
        {small_ifo, d.small / "vts_01_0.bup"},
        {small_ifo, d.small / "vts_01_1.vob"},
        {small_ifo, d.small / "vts_01_2.vob"},
        // The loose VOB through its link: the link, the real file and the
        // rest of the real folder.
        {d.loose, d.loose},
        {d.loose, d.disc / "VTS_01_1.VOB"},
        {d.loose, d.disc / "VTS_01_0.IFO"},
        {d.loose, d.disc / "VIDEO_TS.IFO"},
        {d.loose, d.disc / "VTS_02_1.VOB"},
        // Files not there yet under the disc's names: they would become
        // part of the disc the next time it is opened.
        {ifo, d.disc / "VTS_01_2.VOB"},
        {ifo, d.disc / "VTS_03_0.IFO"},
        {ifo, d.disc / "VIDEO_TS.VOB"},
        {small_ifo, d.small / "VTS_01_3.VOB"},
        {d.loose, d.disc / "vts_02_2.vob"},
    };
    for (const ProtectedRow& row : rows) {
        SCOPED_TRACE(row.source.string() + " -> " + row.output.string());
        ConversionSource source;
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        const bool loose = row.source == d.loose;
        ASSERT_TRUE(loose ? source.open_file(row.source.string()) : source.open_ifo(row.source.string(), 1))
            << LastErrorText;
        const bool there = fs::exists(row.output);
        const std::string before = read_file(row.output);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", row.output.string());
        job.output_format = av_guess_format("mpeg", nullptr, nullptr);  // whatever the name says
        job.source_path = row.source.string();
        ConversionInput input = source.input(&job);
        input.replace_existing = true;
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(input, reporter);
        source.close();
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, 7);
        EXPECT_EQ(result.messages,
                  std::vector<std::string>{"The output file \"" + row.output.string() +
                                           (there ? "\" is one of the source files."
                                                  : "\" would become a file of the source's DVD.")});
        EXPECT_EQ(result.output_path, "");
        EXPECT_EQ(read_file(row.output), before);
    }
    d.expect_as_made();
}

// What each source protects, as the window, the tool and the run get it.
TEST(TranscoderProtection, TheProtectedListIsTheWholeDisc)
{
    const ScratchDiscs d;
    const std::vector<std::string> disc = {
        (d.disc / "VIDEO_TS.BUP").string(), (d.disc / "VIDEO_TS.IFO").string(), (d.disc / "VTS_01_0.BUP").string(),
        (d.disc / "VTS_01_0.IFO").string(), (d.disc / "VTS_01_1.VOB").string(), (d.disc / "VTS_02_0.BUP").string(),
        (d.disc / "VTS_02_0.IFO").string(), (d.disc / "VTS_02_1.VOB").string()};
    // The loose VOB, a link to one of the disc's files, is refused either
    // way: writing there would write the disc's file.
    std::vector<std::string> disc_and_link = disc;
    disc_and_link.push_back(d.loose.string());
    const std::vector<std::filesystem::path> everywhere = {d.disc, d.small, d.loose.parent_path()};
    EXPECT_EQ(protected_among(ProtectedFilesOf((d.disc / "VTS_02_1.VOB").string()), everywhere), disc_and_link);
    EXPECT_EQ(protected_among(ProtectedFilesOf(d.loose.string()), everywhere), disc_and_link);
    EXPECT_EQ(protected_among(ProtectedFilesOf((d.small / "vts_01_1.vob").string()), everywhere),
              (std::vector<std::string>{(d.small / "video_ts.ifo").string(), (d.small / "vts_01_0.bup").string(),
                                        (d.small / "vts_01_0.ifo").string(), (d.small / "vts_01_1.vob").string(),
                                        (d.small / "vts_01_2.vob").string()}));
    // A title set in small letters opens for a run, its two parts listed.
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    ASSERT_TRUE(source.open_ifo((d.small / "vts_01_0.ifo").string(), 1)) << LastErrorText;
    EXPECT_EQ(source.files, (std::vector<std::string>{(d.small / "vts_01_1.vob").string(),
                                                     (d.small / "vts_01_2.vob").string()}));
    source.close();
    // Free names beside the disc stay free.
    const ProtectedFiles protect = ProtectedFilesOf((d.disc / "VTS_01_0.IFO").string());
    EXPECT_FALSE(protect.contains((d.disc / "VTS_01_1.mp4").string()));
    EXPECT_FALSE(protect.contains((d.folder / "film.vob").string()));
    EXPECT_FALSE(protect.would_join_disc((d.folder / "VTS_01_2.VOB").string()));
    EXPECT_FALSE(protect.would_join_disc((d.disc / "VTS_01_2.mp4").string()));
}

}  // namespace
