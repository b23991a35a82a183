#include "engine/dvd_frame_queue_state.h"

FrameQueue g_frame_queue;
PcmQueue g_pcm_queue;
