// libFuzzer target of the title decoder: the input (after two option bytes)
// is written to a loose file, scanned into a pseudo title, opened with the
// options and decoded for a few frames, then closed.
// Option byte 0: bits 0-2 target frame-rate index (mod 5), bits 3-4 field
// mode, bit 5 video only, bit 6 audio kept at 48 kHz, bit 7 detect film.
// Option byte 1: bits 0-2 audio stream, bits 3-4 seek to the middle (1) or
// past the end (2).
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"

namespace {

constexpr size_t kMaxInput = 512 * 1024;
constexpr int kFrames = 12;
// Pictures above this many luma bytes are decoded video-only, so that the
// frame queue (50 pictures while audio is awaited) stays within memory.
constexpr int64_t kAudioVideoLumaLimit = 720 * 576;

std::string temp_path()
{
    return "/tmp/lumadra-title-fuzz-" + std::to_string(getpid()) + ".mpg";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    const uint8_t options = data[0];
    const uint8_t more = data[1];
    const std::string path = temp_path();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);

    const char* name = path.c_str();
    if (dvd_scan_files(1, &name, 0, 1, (options >> 7) & 1, 0)) {
        TitleOpenArgs args;
        args.file_count = 1;
        args.file_names = &name;
        args.use_aspi = 0;
        args.target_rate = (options & 7) % kFrameRateCount;
        args.field_mode = (options >> 3) & 3;
        args.audio_output = (options & 0x40) ? 4 : 0;
        args.detect_film = (options >> 7) & 1;
        args.audio_stream = more & 7;
        args.audio_format = -1;
        args.buffer_mb = 1;
        dvd_set_decode_mode((options & 0x20) ? kDecodeVideoOnly : kDecodeAudioVideo);
        TitleOpenResult info;
        if (dvd_open_title(args, &info)) {
            if (int64_t(info.width) * info.height > kAudioVideoLumaLimit)
                dvd_set_decode_mode(kDecodeVideoOnly);
            const int seek = (more >> 3) & 3;
            if (seek == 1 && g_title_list.count > 0)
                dvd_seek_sector(int32_t(g_title_list.titles[0].cells[0].last_sector / 2));
            else if (seek == 2)
                dvd_seek_sector(1 << 30);
            _FRAME_INFO frame;
            int32_t w = 0, h = 0, count = 0;
            const int16_t* pcm = nullptr;
            for (int i = 0; i < kFrames && dvd_get_next_frame(&frame, &w, &h, &pcm, &count); ++i) {
            }
        }
        dvd_close_title();
    }
    dvd_free_titles();
    dvd_set_decode_mode(kDecodeAudioVideo);
    LastErrorText.clear();
    std::remove(path.c_str());
    return 0;
}
