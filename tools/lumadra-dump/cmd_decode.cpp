// lumadra-dump decode (--ifo PATH --title N | --file PATH) [options]: opens
// the title through the title decoder, takes every frame and writes the
// pictures as raw planar 4:2:0 at the coded size and the PCM as s16le
// stereo (or, with --audio-output 2, the AC-3 track raw to --ac3-out);
// prints a JSON summary with every message the engine showed, and exits 1
// when the title ended by an error. --bulk reads as a conversion does
// (whole-buffer refills, bad blocks skipped).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/demux/ps_state.h"
#include "engine/dvd_title.h"
#include "engine/ifo/ifo.h"
#include "engine/io/reading_session.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"
#include "tools/lumadra-dump/dump_stop.h"

namespace {

int run_decode(const DumpArgs& args);
const DumpCommand decode_command(
    "decode",
    "(--ifo PATH --title N | --file PATH) [--audio K] [--audio-format F] "
    "[--subpicture S] [--angle A] [--frame-rate IDX] [--field-mode M] [--idct I] "
    "[--audio-output O] [--mode 1|2|3] [--detect-film 0|1] [--force-film 0|1] [--frames N] "
    "[--yuv OUT] [--pcm OUT] [--bulk] [--ac3-out PATH]",
    run_decode);

int option_int(const DumpArgs& args, const char* flag, int fallback)
{
    const std::string value = dump_option(args, flag);
    return value.empty() ? fallback : std::atoi(value.c_str());
}

int run_decode(const DumpArgs& args)
{
    DumpMessages messages;
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    std::vector<std::string> names;
    TitleOpenArgs open;
    if (!ifo.empty()) {
        if (!ifo_parse_titles(ifo.c_str())) {
            std::fprintf(stderr, "%s\n", dump_one_line(LastErrorText).c_str());
            return 1;
        }
        names = dump_title_set_vobs(ifo);
        open.title = option_int(args, "--title", 1) - 1;
    } else if (!file.empty()) {
        names.push_back(file);
        const char* name = file.c_str();
        if (!dvd_scan_files(1, &name, 0, 1, option_int(args, "--detect-film", 1),
                            option_int(args, "--force-film", 0))) {
            std::fprintf(stderr, "scan failed: %s\n", dump_one_line(LastErrorText).c_str());
            return 1;
        }
        open.title = 0;
    } else {
        return dump_usage(decode_command);
    }
    std::vector<const char*> pointers;
    for (const auto& name : names)
        pointers.push_back(name.c_str());
    open.file_count = int32_t(pointers.size());
    open.file_names = pointers.data();
    open.use_aspi = 0;
    open.audio_stream = option_int(args, "--audio", 0);
    open.audio_format = option_int(args, "--audio-format", -1);
    open.subpic_stream = option_int(args, "--subpicture", -1);
    open.angle = option_int(args, "--angle", 1);
    open.target_rate = option_int(args, "--frame-rate", kFrameRateDefault);
    open.field_mode = option_int(args, "--field-mode", 0);
    open.idct = option_int(args, "--idct", 0);
    open.audio_output = option_int(args, "--audio-output", 0);
    open.detect_film = option_int(args, "--detect-film", 1);
    open.force_film = option_int(args, "--force-film", 0);
    DumpOutputs outputs(decode_command.name, names);
    DumpOutputFile* yuv = nullptr;
    DumpOutputFile* pcm_out = nullptr;
    DumpOutputFile* ac3_out = nullptr;
    if (!outputs.open_if_named(dump_option(args, "--yuv"), &yuv) ||
        !outputs.open_if_named(dump_option(args, "--pcm"), &pcm_out) ||
        !outputs.open_if_named(dump_option(args, "--ac3-out"), &ac3_out)) {
        dvd_free_titles();
        return 1;
    }
    // With --audio-output 2 the chosen AC-3 track is written there
    // unchanged, by the engine, which takes a name.
    const std::string ac3_path = ac3_out ? ac3_out->descriptor_path() : std::string();
    if (ac3_out)
        open.raw_ac3_path = ac3_path.c_str();
    dvd_set_decode_mode(option_int(args, "--mode", 1));
    const int frames_wanted = option_int(args, "--frames", -1);

    TitleOpenResult info;
    if (!dvd_open_title(open, &info)) {
        std::fprintf(stderr, "open failed: %s\n", dump_one_line(LastErrorText).c_str());
        std::printf("{\"pictures\": 0, \"error_end\": 1, %s}\n", messages.json().c_str());
        dvd_free_titles();
        return 1;
    }
    if (dump_has_flag(args, "--bulk"))
        dvd_set_bulk_read(1);
    int pictures = 0;
    long long samples = 0;
    _FRAME_INFO frame;
    int32_t width = 0, height = 0, count = 0;
    const int16_t* pcm = nullptr;
    while ((frames_wanted < 0 || pictures < frames_wanted) && !dump_stop_requested() &&
           dvd_get_next_frame(&frame, &width, &height, &pcm, &count)) {
        // A failed write is kept by the file and reported when it is placed.
        if (yuv && frame.y) {
            const size_t luma = size_t(width) * size_t(height);
            if (yuv->write(frame.y, luma) && yuv->write(frame.u, luma / 4))
                yuv->write(frame.v, luma / 4);
        }
        if (pcm_out && count > 0)
            pcm_out->write(pcm, 2 * size_t(count));
        samples += count / 2;
        ++pictures;
    }
    if (dump_stop_requested()) {
        dvd_close_title();
        dvd_free_titles();
        return dump_stopped(decode_command.name);
    }
    const FrameRate target = FrameRateTable[open.target_rate >= 0 && open.target_rate < 5
                                                ? open.target_rate : kFrameRateDefault];
    std::printf("{\"width\": %d, \"height\": %d, \"chroma_format\": %d, "
                "\"source_frame_rate\": %.6f, \"target_frame_rate\": %.6f, "
                "\"pictures\": %d, \"samples\": %lld, \"error_end\": %d, %s}\n",
                info.width, info.height, info.chroma_format, info.frame_rate, target.value(),
                pictures, samples, dvd_title_ended_by_error(), messages.json().c_str());
    // The engine's AC-3 file is whole once the title is closed, unless the
    // engine could not write it (its box is among the messages).
    dvd_close_title();
    dvd_free_titles();
    if (ac3_out && g_ps.raw_ac3.failed)
        ac3_out->fail(EIO);
    if (!outputs.place())
        return 1;
    return dvd_title_ended_by_error() ? 1 : 0;
}

}  // namespace
