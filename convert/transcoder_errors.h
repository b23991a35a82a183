// The reason texts of FFmpeg's and the system's errors, as the run's boxes
// and the placing of its output say them.
#pragma once

#include <string>

// The system's reason for `error` (an FFmpeg error code or AVERROR(errno)).
std::string ErrorReason(int error);

// "Ocurred error while writing file" and the system's reason for `error`
// (an FFmpeg error code or AVERROR(errno)).
std::string WriteFailedText(int error);
