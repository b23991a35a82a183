/*
 * Turns a source's reading options into the decoder's open arguments, stores the open call's
 * outputs back into them, and builds a preview of the picture the decoder has queued.
 * ChooseTitleStreams fills the stream numbers and audio format that OpenArgsFromReadOptions passes
 * on, so it must run first. StoreOpenResult records the picture size and format.
 * QueuedPreviewPlanes compares the peeked picture against that stored size, so it returns nothing
 * until an open result has been stored.
 */
#include "convert/title_open.h"

#include "engine/engine_globals.h"

void ChooseTitleStreams(_READ_OPTIONS* reading, const _TITLE_LIST& list)
{
    // Reset first, so a title or entry that is out of range leaves the none values instead of
    // those of a title chosen earlier.
    reading->audio_stream_number = 0;
    reading->subpicture_stream_number = 255;
    reading->audio_format = -1;
    if (reading->title_index < 0 || reading->title_index >= list.count || !list.titles)
        return;
    const _TITLE_INFO& title = list.titles[reading->title_index];
    const int audio = reading->audio_track_index;
    // The entry must be below both the title's own count and the fixed array size; for example,
    // audio_track_index 1 with audio_count 2 reads entry 1.
    if (audio >= 0 && audio < title.audio_count && audio < kTitleMaxStreams) {
        reading->audio_format = title.audio_format[audio];
        reading->audio_stream_number = uint8_t(title.audio_stream[audio]);
    }
    const int subtitle = reading->subtitle_index;
    // subtitle_index counts from 1, so 0 picks nothing, and an index of 3 reads subpicture entry
    // 2.
    if (subtitle >= 1 && subtitle - 1 < title.subpic_count && subtitle - 1 < kTitleMaxStreams)
        reading->subpicture_stream_number = uint8_t(title.subpic_stream[subtitle - 1]);
}

TitleOpenArgs OpenArgsFromReadOptions(const _READ_OPTIONS& r, const std::vector<const char*>& names)
{
    TitleOpenArgs a;
    a.file_count = int32_t(names.size());
    // Points into the caller's vector, so that vector must stay alive for as long as the arguments
    // are used.
    a.file_names = names.data();
    a.read_mode = r.read_mode;
    // The stream numbers are signed bytes to the decoder: 255 is -1, none.
    a.audio_stream = int8_t(r.audio_stream_number);
    a.audio_format = r.audio_format;
    a.subpic_stream = int8_t(r.subpicture_stream_number);
    a.subtitle_shift = r.subtitle_vertical_shift;
    a.subtitle_colour = r.subtitle_colour;
    a.use_aspi = r.use_aspi;
    a.audio_output = r.audio_output_mode;
    a.target_rate = r.frame_rate_choice;
    a.detect_film = r.detect_film;
    a.force_film = r.force_film;
    a.downmix_gain = r.downmix_gain;
    a.title = r.title_index;
    a.angle = r.angle;
    a.idct = r.idct_choice;
    a.luma_filter = r.luminance_filter;
    a.luma_gain = r.luminance_gain;
    a.luma_offset = r.luminance_offset;
    a.av_sync = r.av_sync;
    a.field_mode = r.field_mode;
    a.strip_flag = r.stripper_flag;
    a.dolby_downmix = r.dolby_flag;
    a.buffer_mb = r.buffer_size;
    a.tmp_mode = 0;
    // Points into r's string, so r must outlive the arguments as well.
    a.raw_ac3_path = r.raw_ac3_path.c_str();
    return a;
}

void StoreOpenResult(_READ_OPTIONS* reading, const TitleOpenResult& result)
{
    reading->source_frame_rate = result.frame_rate;
    reading->chroma_format = result.chroma_format;
    reading->picture_width = result.width;
    reading->picture_height = result.height;
    reading->display_aspect = result.display_aspect;
}

PreviewGeometry PreviewGeometryOf(const _READ_OPTIONS& reading, const _CONVERT_SETTINGS& settings,
                                  int preview_width, int preview_height)
{
    PreviewGeometry g;
    g.preview_width = preview_width;
    g.preview_height = preview_height;
    g.source_width = reading.picture_width;
    g.source_height = reading.picture_height;
    g.chroma_format = reading.chroma_format;
    g.display_aspect = reading.display_aspect;
    g.aspect_mode = settings.aspect_mode;
    for (int i = 0; i < 4; ++i)
        g.rect[i] = settings.preview_rect[i];
    return g;
}

std::optional<PreviewPlanes> QueuedPreviewPlanes(TitleDecoder& decoder, const _READ_OPTIONS& reading,
                                                 const _CONVERT_SETTINGS& settings, int preview_width,
                                                 int preview_height)
{
    // An audio-only decode gives no picture to preview.
    if (decoder.decode_mode() == kDecodeAudioOnly)
        return std::nullopt;
    const auto scaler = SetupPreviewScaler(PreviewGeometryOf(reading, settings, preview_width, preview_height));
    if (!scaler)
        return std::nullopt;
    _FRAME_INFO frame;
    int32_t width = 0, height = 0;
    // A picture with any plane missing counts as no picture at all.
    if (!decoder.peek_frame(&frame, &width, &height) || !frame.y || !frame.u || !frame.v)
        return std::nullopt;
    // The planes must be the size the scaler was set up for.
    if (width != reading.picture_width || height != reading.picture_height)
        return std::nullopt;
    PreviewPlanes planes = MakePreviewPlanes(*scaler);
    // The bars are filled with a luma value derived from the same luminance filter, gain and
    // offset as the picture.
    CropLetterbox(*scaler, frame.y, frame.u, frame.v,
                  LetterboxLumaFill(reading.luminance_filter != 0, reading.luminance_gain, reading.luminance_offset),
                  &planes);
    return planes;
}
