// The program-stream road on arbitrary bytes: either straight into the
// demultiplexer from memory in chunks of random sizes, or from a file
// through the reading session and the pack stripper (with a title whose
// cells come from the input, or without one). Audio, subpicture and scan
// paths are switched on from the header bytes:
//   0: path and modes, 1: audio stream / accepted type, 2: chunk-size seed,
//   3: subpicture stream, 4-11: two cells (VOB id, cell id, first and last
//   sector as bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/audio/resample.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "engine/io/reading_session.h"
#include "engine/subpic/subpic.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_at = 0;
uint32_t g_seed = 0;

// Hands out the input in pieces of 1..4096 bytes.
int chunked_fill(uint8_t* buffer, int length)
{
    if (g_at >= g_size)
        return 0;
    g_seed = g_seed * 1103515245u + 12345u;
    size_t piece = 1 + (g_seed >> 16) % size_t(length);
    if (piece > g_size - g_at)
        piece = g_size - g_at;
    for (size_t i = 0; i < piece; ++i)
        buffer[i] = g_data[g_at + i];
    g_at += piece;
    return int(piece);
}

void drop_pcm(int bytes, const int16_t* data)
{
    volatile int16_t sink = 0;
    if (bytes >= 2)
        sink = data[bytes / 2 - 1];
    (void)sink;
}

const std::string& temp_path()
{
    static const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                    "/lumadra-demux-fuzz-" + std::to_string(getpid()) + ".vob";
    return path;
}

// Reads bits until the input ends; widths vary with the data.
void drain_bits()
{
    int width = 1;
    while (g_fault < kFaultFatal) {
        ps_get_bits(width);
        width = width % 32 + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 12;
    if (size < kHeader)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t selection = data[1];
    const uint8_t subpic = data[3];
    static const int32_t accepted[] = {0, 1, 3, 5, 4, 7, 0, 1};

    g_fault = kFaultNone;
    g_decode_mode = (mode & 3) == 3 ? kDecodeScan : kDecodeAudioVideo;
    g_audio_out_mode = 1 + (mode >> 2) % 5;
    resample_init();
    subpic_set_options(subpic & 31, 1, 0);
    subpic_set_picture_geometry(64, 32, 1);
    subpic_init();
    _TITLE_INFO scan_title{};
    ps_set_scan_title(&scan_title);
    ps_set_pcm_sink(drop_pcm);
    ps_set_program_stream(1);
    ps_set_selection(selection & 7, accepted[selection >> 5], (subpic & 0x80) ? -1 : subpic & 31,
                     mode & 0x80 ? 1 : 0);
    ps_reset_streams();
    ps_enable_audio(1);

    g_data = data + kHeader;
    g_size = size - kHeader;
    if (!(mode & 0x20)) {
        g_at = 0;
        g_seed = data[2];
        ps_set_chunk_source(chunked_fill);
        ps_init_bits();
        drain_bits();
    } else {
        FILE* file = std::fopen(temp_path().c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(g_data, 1, g_size, file);
        std::fclose(file);
        _CELL_INFO cells[2] = {
            {data[6], data[7], data[4], data[5], 0x11, 0, 1.0},
            {data[10], data[11], data[8], data[9], 0x11, 0, 1.0},
        };
        _TITLE_INFO title{};
        title.cell_count = 2;
        title.cells = cells;
        title.loose_files = (mode & 0x40) ? 1 : 0;
        const bool with_title = mode & 0x10;
        if (with_title)
            g_title_list = {1, &title};
        const char* names[] = {temp_path().c_str()};
        if (dvd_read_open(1, names, 1, 0, 1, with_title ? 0 : -1, 1, 0, 1)) {
            dvd_set_bulk_read(mode & 0x08 ? 1 : 0);
            ps_set_chunk_source(nullptr);
            ps_init_bits();
            drain_bits();
            // A seek into the title and reading on.
            g_fault = kFaultNone;
            if (dvd_read_seek(data[5]) >= 0) {
                ps_reset_streams();
                ps_init_bits();
                drain_bits();
            }
        }
        dvd_read_close();
        g_title_list = {0, nullptr};
    }
    ps_set_scan_title(nullptr);
    for (auto* text : scan_title.audio_text)
        std::free(text);
    for (auto* text : scan_title.subpic_text)
        std::free(text);
    subpic_free_planes();
    return 0;
}
