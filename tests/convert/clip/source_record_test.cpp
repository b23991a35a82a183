// The source record's defaults, and that its copies are independent values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/source_record.h"
#include "engine/engine_globals.h"

namespace {

TEST(SourceRecord, ReadOptionsDefaults)
{
    // These fields are set before ReadOptionsInit to show that it overwrites them, not only that a
    // new record starts empty.
    _READ_OPTIONS r;
    r.source_path = "x";
    r.file_names = {"a", "b"};
    r.title_duration = 9;
    ReadOptionsInit(&r);
    EXPECT_EQ(r.source_path, "");
    EXPECT_EQ(r.raw_ac3_path, "none.ac3");
    EXPECT_TRUE(r.file_names.empty());
    const std::vector<int> ints{r.read_mode, r.first_vob_flag, r.audio_track_index, r.subtitle_index,
                                r.audio_output_mode, r.audio_stream_number, r.subpicture_stream_number,
                                r.subtitle_vertical_shift, r.use_aspi, r.frame_rate_choice, r.detect_film,
                                r.force_film, r.title_index, r.angle, r.idct_choice, r.subtitle_colour,
                                r.luminance_filter, r.luminance_gain, r.luminance_offset, r.av_sync,
                                r.field_mode, r.buffer_size, r.temporary_file_mode, r.stripper_flag,
                                r.dolby_flag, r.picture_width, r.picture_height, r.chroma_format,
                                r.audio_format};
    // The values follow the order of the list above: read_mode 1, use_aspi 1, frame_rate_choice 2,
    // luminance_gain 128, field_mode 3, buffer_size 10, and so on.
    EXPECT_EQ(ints, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 1, 0, 1, 0, 128, 0, 0, 3, 10, 0,
                                      1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r.downmix_gain, 3.0);
    EXPECT_EQ(r.title_duration, 0.0);
    EXPECT_EQ(r.source_frame_rate, 0.0);
}

TEST(SourceRecord, ConvertSettingsDefaultsAndTheEngineFlags)
{
    // Both engine flags are raised first. ConvertSettingsInit must lower them, so it resets the
    // engine's abort and stop state as well as the settings.
    g_abort_read = 1;
    g_decoder_stop = 1;
    _CONVERT_SETTINGS s;
    s.output_name = "old";
    s.aspect_mode = 3;
    ConvertSettingsInit(&s);
    EXPECT_EQ(g_abort_read.load(), 0);
    EXPECT_EQ(g_decoder_stop.load(), 0);
    EXPECT_EQ(s.output_name, "none.mpg");
    EXPECT_EQ(s.avi_codec_name, "");
    // After ConvertSettingsInit the codec name is still empty. Only this extra step sets it to
    // None.
    ConvertSettingsInitExtra(&s);
    EXPECT_EQ(s.avi_codec_name, "None");
    const std::vector<int> ints{s.target, s.video_kbps, s.max_video_kbps, s.audio_bit_rate_code, s.quality,
                                s.frame_width, s.frame_height, s.aspect_mode, s.preview_scaler_type,
                                s.preview_interval, s.mpeg_buffer_int, s.video_flag, s.avi_audio_choice,
                                s.avi_codec_codes[0], s.avi_codec_codes[1], s.volume_size, s.split_mode,
                                s.fill_area, s.custom_preview, s.second_pass};
    EXPECT_EQ(ints, (std::vector<int>{0, 1150, 2600, 11, 0, 352, 288, 0, 2, 25, 20, 1, 2, 0, 0, 730, 5, 0, 0, 0}));
    EXPECT_EQ(s.mpeg_buffer_real, 1.4);
    EXPECT_EQ(std::vector<double>(s.preview_rect, s.preview_rect + 4), (std::vector<double>{0, 0, 1.0, 1.0}));
}

TEST(SourceRecord, CopiesOfTheBlocksShareNothing)
{
    _READ_OPTIONS defaults;
    ReadOptionsInit(&defaults);
    _VOB_INFO record;
    record.reading = defaults;
    record.reading.source_path = "/discs/a/VTS_01_0.IFO";
    record.reading.file_names = {"/discs/a/VTS_01_1.VOB"};
    // record.reading was assigned from defaults and then changed, and defaults stays exactly as it
    // was.
    EXPECT_EQ(defaults.source_path, "");
    EXPECT_TRUE(defaults.file_names.empty());
    // A window's copy changes nothing of the record.
    _READ_OPTIONS window = record.reading;
    window.file_names.push_back("/discs/a/VTS_01_2.VOB");
    window.picture_width = 720;
    EXPECT_EQ(record.reading.file_names, std::vector<std::string>{"/discs/a/VTS_01_1.VOB"});
    EXPECT_EQ(record.reading.picture_width, 0);
    // saved_clips starts empty. After assignment the record holds its own clips, so changing the
    // local vector afterwards leaves the record's caption alone.
    EXPECT_FALSE(record.saved_clips);
    std::vector<_CLIP_INFO> clips(1);
    clips[0].caption = "Convert All";
    record.saved_clips = clips;
    clips[0].caption = "changed";
    EXPECT_EQ((*record.saved_clips)[0].caption, "Convert All");
}

}  // namespace
