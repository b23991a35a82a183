// What libavformat/libavcodec see in a generated fixture: the oracle for the
// fixture checks.
#pragma once

#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct ProbedStream {
    int id = 0;  // MPEG stream id, or the private stream 1 sub-stream id
    AVCodecID codec = AV_CODEC_ID_NONE;
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;  // bits per raw sample where the codec reports it
    int packets = 0;
    int subtitles = 0;  // subtitle packets that decode to at least one picture
};

// Every stream of the file with its packet count; empty when it cannot be
// opened.
std::vector<ProbedStream> probe_media(const std::filesystem::path& path);
