/*
 * Cutting to 32 bits makes the count wrap about every 49.7 days.
 */
#include <chrono>

#include "platform/tick_source.h"

uint32_t SteadyTickSource::ticks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
