// lumadra-dump strip (--ifo PATH --title N [--angle A] | --file PATH) OUT:
// the program stream exactly as the reading session hands it out (4096-byte
// chunks, the last one padded with zeros). A source of which no MPEG pack
// is read fails, and nothing is written.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/ifo/ifo.h"
#include "engine/io/reading_session.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"
#include "tools/lumadra-dump/dump_stop.h"

namespace {

int run_strip(const DumpArgs& args);
const DumpCommand strip_command(
    "strip", "(--ifo PATH --title N [--angle A] | --file PATH) OUT   (titles from 1)", run_strip);

int run_strip(const DumpArgs& args)
{
    const auto positional = dump_positional(args);
    if (positional.size() != 1)
        return dump_usage(strip_command);
    DumpOutputs outputs(strip_command.name, dump_source_inputs(args));
    DumpOutputFile* out = outputs.open(positional[0]);
    if (!out)
        return 1;
    if (const std::optional<int> refused = dump_open_source(strip_command, args))
        return *refused;
    uint8_t chunk[4096];
    int64_t total = 0;
    int32_t got = 0;
    while (!dump_stop_requested() && (got = dvd_read_fill(chunk, int32_t(sizeof chunk))) > 0 &&
           out->write(chunk, size_t(got)))
        total += got;
    const bool packs_read = dump_source_packs_read();
    const int32_t bad_sector = got < 0 ? dvd_read_bad_sector() : 0;
    const std::string nothing_read = packs_read ? std::string() : dump_no_pack_reason(args, got);
    dump_close_source();
    if (dump_stop_requested())
        return dump_stopped(strip_command.name);
    if (!nothing_read.empty()) {
        std::fprintf(stderr, "lumadra-dump %s: %s; nothing was written\n", strip_command.name, nothing_read.c_str());
        return 1;
    }
    if (!outputs.place())
        return 1;
    std::printf("bytes %lld\n", static_cast<long long>(total));
    if (got < 0)
        std::printf("bad sector %d\n", bad_sector);
    return 0;
}

}  // namespace
