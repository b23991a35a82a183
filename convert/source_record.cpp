/*
 * Fills the three source records with their starting values and counts the _VOB_INFO records
 * alive. Each Init function first resets the whole record to its member defaults, so no field
 * keeps a value from earlier use, and then sets the fields that start elsewhere. The destructor
 * frees the title list and the job before the count drops.
 */
#include "convert/source_record.h"

#include <atomic>

#include "engine/engine_globals.h"

namespace {

// Atomic, so increments and decrements made on different threads are not lost.
std::atomic<int> live_records{0};

}  // namespace

void ReadOptionsInit(_READ_OPTIONS* options)
{
    *options = _READ_OPTIONS();
    options->raw_ac3_path = "none.ac3";
    options->read_mode = 1;
    options->use_aspi = 1;
    options->frame_rate_choice = kRate25;
    options->detect_film = 1;
    options->downmix_gain = 3.0;
    options->angle = 1;
    options->subtitle_colour = 1;
    options->luminance_gain = 128;
    options->field_mode = 3;
    options->buffer_size = 10;
    options->stripper_flag = 1;
    options->dolby_flag = 1;
}

void ConvertSettingsInit(_CONVERT_SETTINGS* settings)
{
    g_abort_read = 0;
    g_decoder_stop = 0;
    *settings = _CONVERT_SETTINGS();
    settings->output_name = std::string("none") + ".mpg";
    settings->video_kbps = 1150;
    settings->max_video_kbps = 2600;
    settings->audio_bit_rate_code = 11;
    settings->frame_width = 352;
    settings->frame_height = 288;
    settings->preview_scaler_type = 2;
    settings->preview_interval = 25;
    settings->mpeg_buffer_int = 20;
    settings->mpeg_buffer_real = 1.4;
    settings->video_flag = 1;
    settings->avi_audio_choice = 2;
    settings->volume_size = 730;
    settings->split_mode = 5;
    // Left and top stay 0 from the reset, so the rectangle starts out spanning the whole picture.
    settings->preview_rect[2] = 1.0;
    settings->preview_rect[3] = 1.0;
}

// Sets only the AVI codec fields and leaves every other field as it is, so it can follow
// ConvertSettingsInit or apply to a record already in use.
void ConvertSettingsInitExtra(_CONVERT_SETTINGS* settings)
{
    settings->avi_codec_name = "None";
    settings->avi_codec_codes[0] = 0;
    settings->avi_codec_codes[1] = 0;
}

_VOB_INFO::_VOB_INFO() { ++live_records; }

_VOB_INFO::~_VOB_INFO()
{
    // Runs exactly once per record, because copying is deleted and two records can never share the
    // title list or the job.
    ifo_free_title_list(&titles);
    JobOptionsFree(job);
    --live_records;
}

int _VOB_INFO::live_count() { return live_records.load(); }
