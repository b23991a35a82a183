// lumadra-dump ac3 FILE [--gain G] [--dolby 0|1] --pcm OUT: decodes an AC-3
// elementary stream in 2048-byte payloads through ac3_decode_buffer, with
// the given downmix gain (default 3.0) and Dolby-compatible flag (default
// 1), prints what came out and writes the interleaved s16le stereo to OUT.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/audio/ac3.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

namespace {

// Declared first so that kCommand can name it before its body.
int run_ac3(const DumpArgs& args);
const DumpCommand kCommand("ac3", "FILE [--gain G] [--dolby 0|1] --pcm OUT", run_ac3);

int run_ac3(const DumpArgs& args)
{
    const auto positional = dump_positional(args);
    const std::string pcm_path = dump_option(args, "--pcm");
    // Exactly one FILE and a non-empty --pcm path are required; otherwise the usage is shown.
    if (positional.size() != 1 || pcm_path.empty())
        return dump_usage(kCommand);
    char* end = nullptr;
    const std::string gain_text = dump_option(args, "--gain", "3.0");
    const double gain = std::strtod(gain_text.c_str(), &end);
    // strtod must use the whole text, so "2x" is refused. The negated range test also refuses NaN,
    // which fails both comparisons; the exit code is 2.
    if (*end != '\0' || !(gain >= 0.0 && gain <= 100.0)) {
        std::fprintf(stderr, "bad --gain %s\n", gain_text.c_str());
        return 2;
    }
    const std::string dolby_text = dump_option(args, "--dolby", "1");
    if (dolby_text != "0" && dolby_text != "1") {
        std::fprintf(stderr, "bad --dolby %s\n", dolby_text.c_str());
        return 2;
    }
    DumpOutputs outputs(kCommand.name, {positional[0]});
    DumpOutputFile* out = outputs.open(pcm_path);
    if (!out)
        return 1;
    const std::optional<std::vector<uint8_t>> read = dump_read_source_file(kCommand.name, positional[0]);
    if (!read)
        return 1;
    const std::vector<uint8_t>& bytes = *read;
    // The downmix gain and Dolby flag are set before ac3_init.
    ac3_set_downmix(gain, dolby_text == "1");
    ac3_init();
    long long pcm_bytes = 0;
    // Feeds the stream in 2048-byte payloads, the last one shorter: 5000 bytes go in as 2048, 2048
    // and 904.
    for (size_t at = 0; at < bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, bytes.size() - at));
        // Decoded bytes are taken from ac3_output_area; a failed write stops the loop before those
        // bytes are counted.
        const int produced = ac3_decode_buffer(bytes.data() + at, n, nullptr);
        if (produced > 0 && !out->write(ac3_output_area(), static_cast<size_t>(produced)))
            break;
        pcm_bytes += produced;
    }
    if (!outputs.place())
        return 1;
    std::printf("rate: %d Hz\n", ac3_output_rate());
    // 6144 bytes are one AC-3 frame of 1536 samples × 2 channels × 2 bytes; 4 bytes make one s16le
    // stereo sample.
    std::printf("frames: %lld\n", pcm_bytes / 6144);
    std::printf("pcm: %lld bytes, %lld stereo samples\n", pcm_bytes, pcm_bytes / 4);
    return 0;
}

}  // namespace
