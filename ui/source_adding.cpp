#include "ui/source_adding.h"

#include "convert/output_profiles.h"
#include "convert/title_open.h"
#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/title_list.h"
#include "ui/source_paths.h"

bool ParseSourceFile(const std::string& path, _READ_OPTIONS& window_reading)
{
    // Adding a source is a job of its own: a stop asked of an earlier run
    // does not end its scan.
    g_abort_read = 0;
    if (IsIfoPath(path)) {
        window_reading.source_path = path;
        return ifo_parse_titles(path.c_str()) != nullptr;
    }
    const char* names[] = {path.c_str()};
    return dvd_scan_files(1, names, window_reading.use_aspi, window_reading.read_mode, window_reading.detect_film,
                          window_reading.force_film) != 0;
}

namespace {

// Opens the title once so the reading session measures its duration, then
// closes it again: an open title would hold the files (and keep an optical
// disc from being ejected) and its buffers for nothing.
void probe_title(_READ_OPTIONS& reading)
{
    std::vector<const char*> names;
    for (const std::string& name : reading.file_names)
        names.push_back(name.c_str());
    TitleOpenArgs args = OpenArgsFromReadOptions(reading, names);
    args.audio_format = -1;  // no audio track chosen yet: any
    args.subpic_stream = -1;
    args.tmp_mode = reading.temporary_file_mode;
    TitleOpenResult result;
    if (dvd_open_title(args, &result))
        StoreOpenResult(&reading, result);
    dvd_close_title();
}

}  // namespace

std::unique_ptr<_VOB_INFO> BuildSourceRecord(const std::string& path, bool loose, NewSourceDefaults& defaults)
{
    auto record = std::make_unique<_VOB_INFO>();
    record->settings = defaults.window_settings;
    // The window's defaults, but none of what the window's block holds of
    // the source added before: this source's own files, no open outputs.
    const _READ_OPTIONS earlier = defaults.window_reading;
    _READ_OPTIONS& work = defaults.window_reading;
    work.file_names = loose ? std::vector<std::string>{path}
                            : FindVobParts(work.source_path, work.first_vob_flag != 0, kMaxVobParts);
    record->reading = earlier;
    record->reading.file_names = work.file_names;
    record->reading.source_frame_rate = 0;
    record->reading.picture_width = 0;
    record->reading.picture_height = 0;
    record->reading.chroma_format = 0;
    if (!work.file_names.empty())
        probe_title(work);

    if (record->reading.title_index >= 0 && record->reading.title_index < g_title_list.count)
        record->reading.title_duration = g_title_list.titles[record->reading.title_index].duration;
    record->titles = g_title_list;
    g_title_list = {0, nullptr};

    _JOB_OPTIONS& job = record->job;
    JobOptionsInit(job);
    job.frame_width = 720;
    job.frame_height = 480;
    job.video_bit_rate = record->settings.video_kbps * 1000;
    job.rc_max_rate = record->settings.max_video_kbps * 1000;
    job.audio_bit_rate = kNewJobAudioBitRate;
    job.source_path = path;
    const _OUTPUT_PROFILE* profile = defaults.profile ? defaults.profile : &OutputProfileTable[0];
    ApplyOutputProfile(profile, &job);

    record->single_file = loose ? 1 : 0;
    record->settings.output_name =
        MakeDefaultOutputName(path, ".mpg", defaults.on_optical_disc, defaults.output_folder);
    record->source_path = path;
    return record;
}
