// lumadra-dump resample IN.s16 OUT.s16 [--mode M]: runs 48 kHz interleaved
// 16-bit stereo through the 44.1 kHz resampler with the filter row of audio
// output mode M (default 1), in 4608-byte pushes, and writes the output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/audio/resample.h"
#include "engine/engine_globals.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

namespace {

DumpOutputFile* g_output_file = nullptr;
long long g_output_bytes = 0;

void write_output(int bytes, const int16_t* data)
{
    g_output_bytes += bytes;
    // A failed write is kept by the file and reported when it is placed.
    g_output_file->write(data, static_cast<size_t>(bytes));
}

int run_resample(const DumpArgs& args);
const DumpCommand kCommand("resample", "IN.s16 OUT.s16 [--mode M]", run_resample);

int run_resample(const DumpArgs& args)
{
    const auto positional = dump_positional(args);
    if (positional.size() != 2)
        return dump_usage(kCommand);
    const int mode = std::atoi(dump_option(args, "--mode", "1").c_str());
    DumpOutputs outputs(kCommand.name, {positional[0]});
    g_output_file = outputs.open(positional[1]);
    if (!g_output_file)
        return 1;
    const std::optional<std::vector<uint8_t>> read = dump_read_source_file(kCommand.name, positional[0]);
    if (!read)
        return 1;
    const std::vector<uint8_t>& bytes = *read;
    std::vector<int16_t> pcm(bytes.size() / 4 * 2);
    std::copy_n(bytes.data(), pcm.size() * 2, reinterpret_cast<uint8_t*>(pcm.data()));
    g_output_bytes = 0;
    const ResampleSink previous = resample_set_sink(write_output);
    g_audio_out_mode = mode;
    resample_init();
    for (size_t at = 0; at < pcm.size(); at += 2304) {
        const size_t n = std::min<size_t>(2304, pcm.size() - at);
        resample_push(static_cast<int>(n * 2), pcm.data() + at);
    }
    resample_flush();
    resample_set_sink(previous);
    g_output_file = nullptr;
    if (!outputs.place())
        return 1;
    std::printf("mode %d: %zu input pairs, %lld output pairs\n", mode, pcm.size() / 2, g_output_bytes / 4);
    return 0;
}

}  // namespace
