// Entry of the AC-3 decoder (being built: yields no PCM yet).
#include "engine/audio/ac3.h"

namespace {
Ac3AudioDelayHook delay_hook = nullptr;
const uint8_t empty_area[1] = {0};
}  // namespace

void ac3_init() {}
int32_t ac3_decode_buffer(const uint8_t*, int32_t, int32_t*) { return 0; }
const uint8_t* ac3_output_area() { return empty_area; }
int32_t ac3_output_rate() { return 48000; }
void ac3_set_downmix(double, int32_t) {}
Ac3AudioDelayHook ac3_set_audio_delay_hook(Ac3AudioDelayHook hook)
{
    Ac3AudioDelayHook previous = delay_hook;
    delay_hook = hook;
    return previous;
}
