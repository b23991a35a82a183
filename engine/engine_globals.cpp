/*
 * Defines the engine-wide globals with their starting values.
 */
#include "engine/engine_globals.h"

int32_t g_decode_mode = kDecodeAudioVideo;
int32_t g_bulk_read = 0;
std::atomic<int32_t> g_abort_read{0};
std::atomic<int32_t> g_decoder_stop{0};
int32_t g_fault = kFaultNone;
// 1 is audio output argument 0 plus one.
int32_t g_audio_out_mode = 1;
double g_source_frame_rate = 25.0;
