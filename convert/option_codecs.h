// Codec names as the job keeps them, and the encoders that serve them in the
// installed FFmpeg: some names of the older libraries now belong to wrapper
// encoders ("xvid" is libxvid, "mp3" is libmp3lame).
#pragma once

#include <string>

struct AVCodec;

// The encoder for a job's codec name and id: the alias of the name, the name
// itself, then the first encoder of the id.
const AVCodec* FindJobEncoder(const std::string& name, int codec_id);
// The current encoder name for an older one, or the name itself.
std::string EncoderAlias(const std::string& name);
