// lumadra-dump mpa FILE [--pcm OUT]: decodes an MPEG audio elementary stream
// (Layer I or II) in 2048-byte payloads through mpa_decode_buffer, prints
// the stream's description and what came out, and writes the interleaved
// 16-bit stereo PCM to OUT.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/mpa.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

namespace {

// Declared ahead of kCommand so the command object can name it as its handler.
int run_mpa(const DumpArgs& args);
const DumpCommand kCommand("mpa", "FILE [--pcm OUT]", run_mpa);

int run_mpa(const DumpArgs& args)
{
    const auto positional = dump_positional(args);
    if (positional.size() != 1)
        return dump_usage(kCommand);
    const std::string pcm_path = dump_option(args, "--pcm");
    DumpOutputs outputs(kCommand.name, {positional[0]});
    DumpOutputFile* out = nullptr;
    if (!outputs.open_if_named(pcm_path, &out))
        return 1;
    const std::optional<std::vector<uint8_t>> read = dump_read_source_file(kCommand.name, positional[0]);
    if (!read)
        return 1;
    const std::vector<uint8_t>& bytes = *read;
    char text[kMpaDescribeTextSize] = "";
    // Only the first 4096 bytes are handed to the describer, or the whole file when it is shorter;
    // a 1000-byte file gives head 1000, and that number then appears in the fallback text.
    const int head = static_cast<int>(std::min<size_t>(bytes.size(), 4096));
    const std::string description = mpa_describe_stream(text, bytes.data(), head)
        ? std::string(text)
        : "no header in the first " + std::to_string(head) + " bytes";

    mpa_init();
    long long pcm_bytes = 0;
    int rate = 0;
    // Payloads are 2048 bytes except the last, which takes the remainder; a 5000-byte file is fed
    // as 2048, 2048 and 904 bytes.
    for (size_t at = 0; at < bytes.size(); at += 2048) {
        const int n = static_cast<int>(std::min<size_t>(2048, bytes.size() - at));
        const int produced = mpa_decode_buffer(bytes.data() + at, n, &rate, nullptr);
        // A failed write ends decoding early, so pcm_bytes then leaves out the payload that could
        // not be written.
        if (out && produced > 0 && !out->write(mpa_output(), static_cast<size_t>(produced)))
            break;
        pcm_bytes += produced;
    }
    // The output is placed before the summary is printed, so a failed placement exits 1 with no
    // summary.
    if (!outputs.place())
        return 1;
    std::printf("stream: %s\n", description.c_str());
    std::printf("rate: %d Hz\n", rate);
    // Each stereo sample is two 16-bit channels, four bytes; 8192 bytes are 2048 samples.
    std::printf("pcm: %lld bytes, %lld stereo samples\n", pcm_bytes, pcm_bytes / 4);
    return 0;
}

}  // namespace
