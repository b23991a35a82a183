// Fixed-ratio 48 kHz -> 44.1 kHz (147:160) resampler for interleaved signed
// 16-bit stereo: a Kaiser-windowed sinc (beta 10) whose length and cutoff the
// session's audio output mode (g_audio_out_mode) selects. Input collects in a
// ring of two halves of 16384 pairs; every filled half is filtered and its
// output handed to the PCM sink. State lives in resample_state.h.
#pragma once

#include <cstdint>

// Builds the filter for the current g_audio_out_mode and empties the
// resampler; the next pushed pair is input index 0, preceded by silence.
void resample_init();

// Appends bytes / 4 stereo pairs (left first) and filters every half they
// fill. Any size is accepted; a large push is split internally.
void resample_push(int bytes, const int16_t* data);

// Pads the current half with silence and filters it, so all pushed input
// reaches the sink. resample_init must follow before the next push.
void resample_flush();

// The modified Bessel function of the first kind, order 0 (series sum).
double bessel_i0(double x);

// Where filtered output goes: called once per filtered half with the byte
// count (4 per output pair) and the pairs. The title decoder installs its
// dvd_store_pcm here; null (the default) drops the output. Returns the
// previous sink.
using ResampleSink = void (*)(int bytes, const int16_t* data);
ResampleSink resample_set_sink(ResampleSink sink);
