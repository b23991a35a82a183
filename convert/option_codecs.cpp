#include "convert/option_codecs.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

struct Alias {
    const char* job_name;
    const char* encoder;
};

// FAAC is gone: "aac" is the built-in encoder. "vorbis" by name would give
// the experimental built-in encoder; the wrapper around libvorbis is the one
// that writes ordinary Ogg Vorbis.
constexpr Alias kAliases[] = {
    {"xvid", "libxvid"},
    {"amr_nb", "libopencore_amrnb"},
    {"amr_wb", "libvo_amrwbenc"},
    {"mp3", "libmp3lame"},
    {"vorbis", "libvorbis"},
    {"aac", "aac"},
};

}  // namespace

std::string EncoderAlias(const std::string& name)
{
    for (const Alias& alias : kAliases)
        if (name == alias.job_name)
            return alias.encoder;
    return name;
}

const AVCodec* FindJobEncoder(const std::string& name, int codec_id)
{
    if (!name.empty()) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(EncoderAlias(name).c_str()))
            return codec;
    }
    if (codec_id != AV_CODEC_ID_NONE)
        return avcodec_find_encoder(static_cast<AVCodecID>(codec_id));
    return nullptr;
}
