/*
 * Checks the job options record: a new record holds the driver defaults, and assignment copies
 * every setting except the target's source and output paths. A copy owns its strings, named
 * options and codec template apart from its source. JobOptionsFree empties owned data and
 * JobOptionsInit brings the defaults back.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "convert/job_options.h"
#include "convert/option_setters.h"

TEST(JobOptions, FreshRecordHoldsTheDriverDefaults)
{
    // Defaults come from construction alone; no setter or JobOptionsInit call runs before these
    // checks.
    _JOB_OPTIONS job;
    EXPECT_EQ(job.frame_width, 0);
    EXPECT_EQ(job.frame_height, 0);
    EXPECT_EQ(job.frame_rate, 25);
    EXPECT_EQ(job.frame_rate_base, 1);
    EXPECT_EQ(job.video_bit_rate, 200000);
    EXPECT_EQ(job.audio_sample_rate, 44100);
    EXPECT_EQ(job.audio_bit_rate, 64000);
    EXPECT_EQ(job.gop_size, 12);
    EXPECT_EQ(job.rc_equation, "tex^qComp");
    EXPECT_EQ(job.audio_sync_method, 2);
    EXPECT_EQ(job.video_sync_method, 1);
    EXPECT_EQ(job.audio_volume, 256);
    EXPECT_EQ(job.motion_method, 5);
    EXPECT_EQ(job.bit_buffer_size, 262144);
    EXPECT_EQ(job.pixel_format, -1);
    // The two float fields are compared with EXPECT_FLOAT_EQ's tolerance rather than exact
    // equality.
    EXPECT_FLOAT_EQ(job.i_qfactor, -0.8f);
    EXPECT_FLOAT_EQ(job.audio_qscale, -99999.0f);
    EXPECT_EQ(job.named_options.Count(), 0);
    EXPECT_TRUE(job.codec_template.empty());
    EXPECT_EQ(job.run.output_count, 0);
}

TEST(JobOptions, AssignmentKeepsTheTargetsPathsAndTakesEverythingElse)
{
    _JOB_OPTIONS source;
    source.source_path = "/a/VTS_01_0.IFO";
    source.output_path = "/out/a.mp4";
    source.video_bit_rate = 777;
    source.title = "Film";
    source.profile_name = "DivX Movie";
    OptSetNamed(&source, "cmp", "2");
    OptApplyCodecOption(&source, "g", "30");

    _JOB_OPTIONS target;
    target.source_path = "/b/VTS_02_0.IFO";
    target.output_path = "/out/b.avi";
    // After this the target keeps its own two paths, while every other field comes from source,
    // including the named option and the codec template entry added through the setters.
    target = source;
    EXPECT_EQ(target.source_path, "/b/VTS_02_0.IFO");
    EXPECT_EQ(target.output_path, "/out/b.avi");
    EXPECT_EQ(target.video_bit_rate, 777);
    EXPECT_EQ(target.title, "Film");
    EXPECT_EQ(target.profile_name, "DivX Movie");
    ASSERT_EQ(target.named_options.Count(), 1);
    EXPECT_STREQ(target.named_options[0].name, "cmp");
    ASSERT_EQ(target.codec_template.size(), 1u);
    EXPECT_EQ(target.codec_template[0].first, "g");
}

TEST(JobOptions, EditingACopyLeavesTheSourceAlone)
{
    _JOB_OPTIONS source;
    source.rc_override_text = "0,10,5";
    source.title = "One";
    OptSetNamed(&source, "a", "1");
    OptSetNamed(&source, "b", "2");
    OptSetNamed(&source, "c", "3");
    {
        // Changes made to the copy inside this block must not reach source, which is checked after
        // the copy is destroyed at the closing brace.
        _JOB_OPTIONS copy(source);
        EXPECT_EQ(copy.source_path, source.source_path);
        copy.rc_override_text = "1,2,3";
        copy.title = "Two";
        OptSetNamed(&copy, "a", "9");
        ASSERT_EQ(copy.named_options.Count(), 3);
        // Setting an existing name again moves it to the end, so the order a, b, c becomes b, c, a
        // and index 2 holds "a".
        EXPECT_STREQ(copy.named_options[2].name, "a");
    }
    EXPECT_EQ(source.rc_override_text, "0,10,5");
    EXPECT_EQ(source.title, "One");
    ASSERT_EQ(source.named_options.Count(), 3);
    const char* order[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(source.named_options[i].name, order[i]);
    // Source keeps "1" for "a" although the copy set "9", so the two records do not share named
    // option storage.
    EXPECT_STREQ(source.named_options[0].value, "1");
}

TEST(JobOptions, InitRestoresDefaultsAndFreeReleasesOwnedData)
{
    _JOB_OPTIONS job;
    job.video_bit_rate = 1;
    job.intra_matrix = QuantMatrix{};
    OptSetNamed(&job, "x", "1");
    // Free resets the optional intra matrix and empties the named options; video_bit_rate is
    // checked again only after Init.
    JobOptionsFree(job);
    EXPECT_FALSE(job.intra_matrix.has_value());
    EXPECT_EQ(job.named_options.Count(), 0);
    JobOptionsInit(job);
    EXPECT_EQ(job.video_bit_rate, 200000);
}
