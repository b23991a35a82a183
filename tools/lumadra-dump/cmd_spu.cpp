// lumadra-dump spu FILE.vob --stream S [--rgba OUT] [--size WxH] [--palette LIST]
// Decodes the DVD subtitle stream S (sub-stream 0x20 + S of private stream 1)
// and prints each unit: time stamp, display start and stop, area, colour and
// contrast words, field offsets and the band of visible rows. --rgba writes
// the overlay of each unit as raw RGBA of the picture size (OUT may hold a
// %d for the unit number; otherwise each unit overwrites it); view it with
//   ffmpeg -f rawvideo -pix_fmt rgba -s 720x576 -i OUT out.png
// --palette gives the 16 colours as comma-separated YYCRCB hex values;
// without it entry 0 is black and every other entry white.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

// lumadra-dump does not link the test support library; the packet extractor
// is compiled here, once, and other commands may use its header.
#include "tests/support/pes_extract.cpp"

namespace {

int run_spu(const DumpArgs& args);
const DumpCommand command("spu", "FILE.vob --stream S [--rgba OUT] [--size WxH] [--palette YYCRCB,...]", run_spu);

bool parse_palette(const std::string& text, uint8_t palette[16][3])
{
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        int used = 0;
        if (at >= text.size() || std::sscanf(text.c_str() + at, "%6x%n", &value, &used) != 1 || used != 6)
            return false;
        palette[i][0] = static_cast<uint8_t>(value >> 16);
        palette[i][1] = static_cast<uint8_t>(value >> 8);
        palette[i][2] = static_cast<uint8_t>(value);
        at += 6;
        if (i < 15 && (at >= text.size() || text[at++] != ','))
            return false;
    }
    return at == text.size();
}

uint8_t clamp_byte(double value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : std::lround(value));
}

// The overlay planes as RGBA (ITU-R BT.601, studio range), as one whole
// file at `path`.
bool write_rgba(DumpOutputs& outputs, const std::string& path)
{
    const SubpicPlanes& p = g_subpic.planes;
    std::vector<uint8_t> rgba(p.alpha.size() * 4);
    for (size_t i = 0; i < p.alpha.size(); ++i) {
        double y = 1.164 * (p.y[i] - 16);
        double cb = p.cb[i] - 128.0;
        double cr = p.cr[i] - 128.0;
        rgba[4 * i + 0] = clamp_byte(y + 1.596 * cr);
        rgba[4 * i + 1] = clamp_byte(y - 0.813 * cr - 0.391 * cb);
        rgba[4 * i + 2] = clamp_byte(y + 2.018 * cb);
        rgba[4 * i + 3] = clamp_byte(p.alpha[i] * 17.0 / 16.0);   // contrast 15 -> 255
    }
    return outputs.write_whole(path, rgba.data(), rgba.size());
}

std::string rgba_path(const std::string& pattern, int unit)
{
    if (pattern.find("%d") == std::string::npos)
        return pattern;
    std::string path = pattern;
    path.replace(path.find("%d"), 2, std::to_string(unit));
    return path;
}

void print_unit(int number, int64_t pts)
{
    const SubpicUnit& u = g_subpic.unit;
    std::printf("unit %d: pts %.3f start %.3f stop ", number, pts / 90000.0, u.display_start);
    if (std::isinf(u.display_stop))
        std::printf("none");
    else
        std::printf("%.3f", u.display_stop);
    std::printf(" area (%d,%d)-(%d,%d) colour %04X contrast %04X fields %d/%d", u.x1, u.y1, u.x2,
                u.y2, u.colour_word, u.contrast_word, u.top_offset, u.bottom_offset);
    if (u.band_first <= u.band_last)
        std::printf(" band %d-%d", u.band_first, u.band_last);
    else
        std::printf(" band none");
    std::printf("%s\n", u.on_hand ? "" : " (nothing shown)");
}

int run_spu(const DumpArgs& args)
{
    auto files = dump_positional(args);
    std::string stream_text = dump_option(args, "--stream");
    int stream = -1;
    if (files.size() != 1 || std::sscanf(stream_text.c_str(), "%d", &stream) != 1 ||
        !subpic_stream_is_chosen(stream))
        return dump_usage(command);
    int width = 720, height = 576;
    std::string size = dump_option(args, "--size", "720x576");
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 2 || height < 2 ||
        width > 4096 || height > 4096)
        return dump_usage(command);
    uint8_t palette[16][3] = {};
    std::string palette_text = dump_option(args, "--palette");
    if (!palette_text.empty() && !parse_palette(palette_text, palette))
        return dump_usage(command);
    std::string rgba = dump_option(args, "--rgba");
    // Each unit's picture is put in place as it is made; the first name is
    // judged before any work.
    DumpOutputs outputs(command.name, {files[0]});
    if (!rgba.empty() && !outputs.allowed(rgba_path(rgba, 0)))
        return 1;

    const auto data = dump_read_source_file(command.name, files[0]);
    if (!data)
        return 1;
    auto packets = pes_extract_private1(*data, 0x20 + stream);
    std::printf("%s: stream %d, %zu packets\n", files[0].c_str(), stream, packets.size());

    subpic_set_options(stream, palette_text.empty() ? 0 : 1, 0);
    subpic_set_palette(palette);
    subpic_set_picture_geometry(width, height, 1);
    subpic_init();
    int printed = 0;
    int64_t unit_pts = 0;
    for (const auto& packet : packets) {
        if (packet.has_pts)
            unit_pts = packet.pts;
        // The demultiplexer's time: the PTS in whole milliseconds.
        subpic_begin_packet(packet.has_pts, static_cast<double>(packet.pts / 90) * 0.001);
        subpic_add_data(packet.payload.data(), static_cast<int>(packet.payload.size()));
        while (printed < g_subpic.counters.units_parsed) {
            // Units completed by the same payload: only the last is in the planes.
            if (printed + 1 < g_subpic.counters.units_parsed) {
                std::printf("unit %d: replaced by the next unit of the same payload\n", printed++);
                continue;
            }
            print_unit(printed, unit_pts);
            if (!rgba.empty() && !write_rgba(outputs, rgba_path(rgba, printed)))
                return 1;
            ++printed;
        }
    }
    std::printf("%d units, %d dropped\n", g_subpic.counters.units_parsed, g_subpic.counters.units_dropped);
    return 0;
}

}  // namespace
