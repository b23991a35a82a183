// MPEG audio Layer I and II decoder (ISO/IEC 11172-3, and the half-rate
// sampling frequencies of ISO/IEC 13818-3): bytes of one packet payload in,
// interleaved signed 16-bit stereo PCM out. Layer III frames are recognised
// and dropped. One stream at a time; state lives in mpa_state.h.
#pragma once

#include <cstdint>

// Resets the decoder: gathered bytes, the persistent sync window, the
// synthesis rings. Called before the first payload of a stream.
void mpa_init();

// Decodes one payload. Frames may span any number of calls. `rate_out`
// receives the sampling rate of the last header parsed since mpa_init (0 when
// none), also when no frame was completed. `first_frame_flag` is set to 1 by
// the caller before each call; at the first frame that begins in this call's
// data the audio-delay hook (below) is called and the flag cleared.
// Returns the number of PCM bytes placed in the output area (mpa_output):
// 1536 per Layer I frame and 4608 per Layer II frame, left first.
// `rate_out` and `first_frame_flag` may be null.
int mpa_decode_buffer(const uint8_t* data, int length, int* rate_out,
                      int* first_frame_flag);

// The output area of the last mpa_decode_buffer call: its return value / 2
// signed 16-bit values. Valid until the next call into this module.
const int16_t* mpa_output();

// Room mpa_describe_stream needs in `text_out`, terminator included
// ("48000Hz Stereo" is 15 bytes).
constexpr int kMpaDescribeTextSize = 32;

// Looks for the first valid frame header lying wholly in `data`; when found,
// writes "%dHz %s" (rate, "Mono" or "Stereo") into `text_out` (room for
// kMpaDescribeTextSize bytes) and returns 1, else returns 0. Does not touch
// the decoder's state.
int mpa_describe_stream(char* text_out, const uint8_t* data, int length);

// Audio-delay report of the program-stream demultiplexer: called with the
// frame's sampling rate and the stereo samples this call already produced
// when the first frame of a call is met (see mpa_decode_buffer). The
// demultiplexer installs its ps_update_audio_delay here; null (the default)
// makes the report a no-op. Returns the previous hook.
using MpaAudioDelayHook = void (*)(int rate, int samples);
MpaAudioDelayHook mpa_set_audio_delay_hook(MpaAudioDelayHook hook);
