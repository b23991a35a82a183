/*
 * Defines the global frame and PCM queue state; destroying FrameBlocks frees only its spare
 * blocks.
 */
#include "engine/dvd_frame_queue_state.h"

#include <cstdlib>

FrameQueue g_frame_queue;
PcmQueue g_pcm_queue;

FrameBlocks::~FrameBlocks()
{
    for (uint8_t* block : spare)
        std::free(block);
}
