// The engine's AC-3 (ATSC A/52) decoder: takes the payload bytes of AC-3
// packets and gives interleaved 16-bit stereo PCM, mixed down from every
// channel mode. One stream is decoded at a time; the state lives from
// ac3_init to the next ac3_init, and a syncframe may span any number of
// ac3_decode_buffer calls.
#pragma once

#include <cstdint>

// Resets the decoder for a new stream: sync hunt, stream and block records,
// transform delay lines, the surround filter and the dither generator. The
// downmix settings and the audio-delay hook are kept.
void ac3_init();

// Decodes every syncframe that `data` completes. `first_frame_flag` points
// to an int the caller sets to 1 before each call; the decoder clears it
// when it reports the audio delay (see Ac3AudioDelayHook). Returns the PCM
// bytes left in the output area by this call: a multiple of 6144 (one
// frame, 1536 stereo samples), 0 when no frame was completed. A frame that
// fails its CRC yields nothing; a frame that passed its CRC but could not
// be decoded yields 1536 samples of silence so audio keeps its place.
int32_t ac3_decode_buffer(const uint8_t* data, int32_t length, int32_t* first_frame_flag);

// The output area: interleaved stereo, signed 16-bit in host order (little
// endian on x86), left first. Valid until the next ac3_decode_buffer or
// ac3_init call.
const uint8_t* ac3_output_area();

// Sampling rate in Hz (48000, 44100 or 32000) of the frames in the output
// area; 48000 before the first frame. DVD AC-3 is always 48000; loose
// files may carry the other two, which the caller must convert.
int32_t ac3_output_rate();

// Session options of the title decoder: the downmix gain (default 3.0, the
// wizard's volume) and the Dolby-Surround-compatible downmix flag (default
// 1). The gain applies only when more than two main channels are mixed
// down (acmod 3..7); mono, dual-mono and stereo pass at unity gain so that
// ordinary stereo tracks are not clipped.
void ac3_set_downmix(double gain, int32_t dolby_flag);

// Audio-delay report: at the first syncframe that begins in a call's data
// (with the caller's first-frame flag set), the decoder reports the frame's
// sampling rate and the stereo samples that call already produced before
// that frame. The program-stream demultiplexer installs its
// ps_update_audio_delay here; the default does nothing.
using Ac3AudioDelayHook = void (*)(int32_t rate, int32_t samples);
// Installs `hook` (null restores the no-op) and returns the previous one.
Ac3AudioDelayHook ac3_set_audio_delay_hook(Ac3AudioDelayHook hook);
