// Setters that turn the text forms of encoder settings ("mpeg2video",
// "352x288", "30000/1001", "pal-vcd", "4:3", a quantiser matrix, a named
// option) into the fields of a job. A bad value never ends the program: it
// sets the job's `opt_error` and `opt_error_text`, which the caller reads.
#pragma once

#include <cstdint>
#include <string>

#include "convert/job_options.h"

enum CodecKind : int { kCodecVideo = 0, kCodecAudio = 1 };

void OptClearError(_JOB_OPTIONS* job);
void OptFindCodec(_JOB_OPTIONS* job, int* stream_copy, int* codec_id, std::string* codec_name,
                  CodecKind kind, const char* name);
void OptSetVideoCodec(_JOB_OPTIONS* job, const char* name);
void OptSetAudioCodec(_JOB_OPTIONS* job, const char* name);
void OptSetFormat(_JOB_OPTIONS* job, const char* name);
void OptSetFrameSize(_JOB_OPTIONS* job, const char* text);
void OptSetFrameRate(_JOB_OPTIONS* job, const char* text);
void OptSetGopSize(_JOB_OPTIONS* job, const char* text);
void OptSetTarget(_JOB_OPTIONS* job, const char* text);
void OptSetStartTime(_JOB_OPTIONS* job, const char* text);
void OptSetDuration(_JOB_OPTIONS* job, const char* text);
void OptSetTimestamp(_JOB_OPTIONS* job, const char* text);
void OptSetAspect(_JOB_OPTIONS* job, const char* text);
// Exactly 64 integers, each 1 to 255: a zero coefficient makes the encoders
// divide by zero, so anything else flags the matrix error.
void OptParseMatrix(_JOB_OPTIONS* job, QuantMatrix* matrix, const char* text);
// Four fields separated by semicolons (left, top, right, bottom).
bool ParseRectList(const char* text, int fields[4]);
void OptSetNamed(_JOB_OPTIONS* job, const char* name, const char* value);
int OptGetNamed(const _JOB_OPTIONS* job, const char* name, std::string* value);
int OptHasNamed(const _JOB_OPTIONS* job, const char* name);
int OptRemoveNamed(_JOB_OPTIONS* job, const char* name);
// Sets an encoder option in the job's codec template. Returns 0, or -1 when
// no encoder knows the option or the value is refused.
int OptApplyCodecOption(_JOB_OPTIONS* job, const char* name, const char* value);
// Takes an option out of the codec template (and its applied names).
void OptRemoveCodecOption(_JOB_OPTIONS* job, const char* name);
