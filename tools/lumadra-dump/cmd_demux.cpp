// lumadra-dump demux (--ifo PATH --title N | --file PATH) [--audio K]
// [--video OUT.m2v] [--pcm OUT.s16]: the video bytes the bit reader
// delivers and the PCM of audio stream K (interleaved s16le stereo at the
// rate printed; 48 kHz output mode, other rates converted). A source of
// which no MPEG pack is read fails, and nothing is written.
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <string>

#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/engine_globals.h"
#include "engine/io/reading_session.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"
#include "tools/lumadra-dump/dump_stop.h"

namespace {

DumpOutputFile* g_pcm_file = nullptr;
long long g_pcm_bytes = 0;

void write_pcm(int bytes, const int16_t* data)
{
    // A failed write is kept by the file and reported when it is placed.
    if (g_pcm_file)
        g_pcm_file->write(data, size_t(bytes));
    g_pcm_bytes += bytes;
}

int run_demux(const DumpArgs& args);
const DumpCommand demux_command(
    "demux",
    "(--ifo PATH --title N | --file PATH) [--audio K] [--video OUT.m2v] [--pcm OUT.s16]",
    run_demux);

int run_demux(const DumpArgs& args)
{
    if (!dump_positional(args).empty())
        return dump_usage(demux_command);
    DumpOutputs outputs(demux_command.name, dump_source_inputs(args));
    DumpOutputFile* video = nullptr;
    if (!outputs.open_if_named(dump_option(args, "--video"), &video) ||
        !outputs.open_if_named(dump_option(args, "--pcm"), &g_pcm_file))
        return 1;
    if (const std::optional<int> refused = dump_open_source(demux_command, args))
        return *refused;
    g_pcm_bytes = 0;
    // 48 kHz output: PCM goes to the sink as decoded, other rates converted.
    g_audio_out_mode = 5;
    g_decode_mode = kDecodeAudioVideo;
    g_fault = kFaultNone;
    ps_set_chunk_source(nullptr);
    ps_set_program_stream(1);
    ps_set_pcm_sink(write_pcm);
    ps_set_selection(std::atoi(dump_option(args, "--audio", "0").c_str()), 0, -1, 0);
    ps_reset_streams();
    ps_enable_audio(1);
    ps_init_bits();
    long long video_bytes = 0;
    auto put = [&](uint8_t byte) {
        if (video)
            video->put(byte);
        ++video_bytes;
    };
    // Bytes are taken while the input flows, then those still cached.
    while (g_fault < kFaultFatal && !dump_stop_requested()) {
        if (ps_valid_bits() < 8)
            break;
        put(uint8_t(ps_get_bits(8)));
    }
    const bool packs_read = dump_source_packs_read();
    while (ps_valid_bits() >= 8)
        put(uint8_t(ps_get_bits(8)));
    g_pcm_file = nullptr;
    ps_set_pcm_sink(nullptr);
    if (!packs_read && !dump_stop_requested()) {
        std::fprintf(stderr, "lumadra-dump %s: %s; nothing was written\n", demux_command.name,
                     dump_no_pack_reason(args, dvd_read_bad_block_met() || dvd_read_data_missing() ? -1 : 0).c_str());
        dump_close_source();
        return 1;
    }
    if (!outputs.place()) {
        dump_close_source();
        return 1;
    }
    std::printf("video bytes %lld\n", video_bytes);
    std::printf("pcm bytes %lld\n", g_pcm_bytes);
    std::printf("rate 48000\n");
    std::printf("accepted type %d, stream types", ps_accepted_type());
    for (int32_t n = 0; n < kPsAudioStreams; ++n)
        std::printf(" %d", ps_stream_type(n));
    std::printf("\nfault %d\n", g_fault);
    dump_close_source();
    return 0;
}

}  // namespace
