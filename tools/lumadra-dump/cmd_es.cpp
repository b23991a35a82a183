// lumadra-dump es FILE [--idct N] [--yuv OUT]: decodes an MPEG-1/2 video
// elementary stream with the engine's decoder and writes the pictures in
// display order as raw planar 4:2:0 at the coded size; prints a JSON summary.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture_stream.h"
#include "engine/video/mpeg2_state.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

namespace {

DumpOutputFile* g_yuv = nullptr;
int g_width = 0, g_height = 0;
float g_rate = 0.0f;

void write_picture(const _FRAME_STORE& planes, int32_t)
{
    const _MPEG2_STATE& m = g_mpeg2;
    g_width = m.coded_width;
    g_height = m.coded_height;
    g_rate = m.frame_rate;
    if (!g_yuv)
        return;
    const size_t luma = size_t(m.coded_width) * size_t(m.coded_height);
    const size_t chroma = size_t(m.chroma_width) * size_t(m.chroma_height);
    // A failed write is kept by the file and reported when it is placed.
    if (g_yuv->write(planes.y, luma) && g_yuv->write(planes.cb, chroma))
        g_yuv->write(planes.cr, chroma);
}

int run_es(const DumpArgs& args);
const DumpCommand command("es", "FILE [--idct N] [--yuv OUT]", run_es);

int run_es(const DumpArgs& args)
{
    const auto positional = dump_positional(args);
    if (positional.size() != 1)
        return dump_usage(command);
    const std::optional<std::vector<uint8_t>> read = dump_read_source_file(command.name, positional[0]);
    if (!read)
        return 1;
    const std::vector<uint8_t>& data = *read;
    const int idct = std::atoi(dump_option(args, "--idct", "0").c_str());
    if (!idct_for_choice(idct)) {
        std::fprintf(stderr, "lumadra-dump es: no IDCT choice %d (0, 1, 2 or 4)\n", idct);
        return 2;
    }
    DumpOutputs outputs(command.name, {positional[0]});
    if (!outputs.open_if_named(dump_option(args, "--yuv"), &g_yuv))
        return 1;
    const Mpeg2StreamResult r = mpeg2_decode_memory_stream(data.data(), data.size(), idct, write_picture);
    g_yuv = nullptr;
    const bool placed = outputs.place();
    std::printf("{\"width\": %d, \"height\": %d, \"frame_rate\": %.5f, \"pictures\": %d, \"fault\": %d}\n",
                g_width, g_height, double(g_rate), r.pictures, r.fault);
    if (!placed)
        return 1;
    return r.set_up ? 0 : 1;
}

}  // namespace
