/*
 * Turns FFmpeg error codes into reason text with av_strerror and builds the write-failure message
 * from it.
 */
#include "convert/transcoder_errors.h"

extern "C" {
#include <libavutil/error.h>
}

#include "convert/transcoder_texts.h"

std::string ErrorReason(int error)
{
    char reason[256] = {};
    av_strerror(error, reason, sizeof reason);
    return reason;
}

std::string WriteFailedText(int error) { return std::string(transcoder_text::kWriteFailed) + ": " + ErrorReason(error); }
