/*
 * Decodes one DVD subpicture unit with libavcodec's dvdsub decoder and copies out the first
 * rectangle: its position and size, the display times, the palette indices packed row by row, and
 * the palette colours. Every failure (no decoder, a failed open or packet allocation, a decode
 * error, no picture, or no rectangle) leaves `ok` false. The context and packet are freed on every
 * path once they are allocated.
 */
#include "tests/engine/subpic/lav_dvdsub.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

LavSubpicture lav_decode_dvdsub(const std::vector<uint8_t>& unit, const std::string& palette)
{
    LavSubpicture result;
    // The decoder can be absent from the libavcodec build, and then the result is returned not ok.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    if (!codec)
        return result;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    // The palette string is handed to the decoder as an open option. The dictionary is freed right
    // after the open, along with any option it did not take.
    av_dict_set(&options, "palette", palette.c_str(), 0);
    int opened = avcodec_open2(context, codec, &options);
    av_dict_free(&options);
    AVPacket* packet = av_packet_alloc();
    // The packet is sized exactly to the unit before its bytes are copied in.
    if (opened == 0 && packet && av_new_packet(packet, static_cast<int>(unit.size())) == 0) {
        std::copy(unit.begin(), unit.end(), packet->data);
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(context, &subtitle, &got, packet) >= 0 && got &&
            subtitle.num_rects >= 1) {
            const AVSubtitleRect* rect = subtitle.rects[0];
            result.ok = true;
            result.x = rect->x;
            result.y = rect->y;
            result.width = rect->w;
            result.height = rect->h;
            result.start_ms = subtitle.start_display_time;
            result.end_ms = subtitle.end_display_time;
            // Rows are read at linesize stride, which may exceed the width. The indices end up
            // packed at width x height.
            for (int row = 0; row < rect->h; ++row)
                result.indices.insert(result.indices.end(), rect->data[0] + row * rect->linesize[0],
                                      rect->data[0] + row * rect->linesize[0] + rect->w);
            // For a paletted bitmap rectangle, data[1] holds nb_colors 32-bit colours.
            const auto* colours = reinterpret_cast<const uint32_t*>(rect->data[1]);
            result.palette.assign(colours, colours + rect->nb_colors);
        }
        // The subtitle is freed whenever the decoder produced one, even when it had no rectangle
        // to copy.
        if (got)
            avsubtitle_free(&subtitle);
    }
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return result;
}
