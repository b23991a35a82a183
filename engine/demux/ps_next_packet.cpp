#include "engine/demux/demux.h"

#include "engine/demux/ps_state.h"
#include "engine/engine_globals.h"

int ps_read_chunk(uint8_t* buffer, int length)
{
    if (g_ps.session.source)
        return g_ps.session.source(buffer, length);
    return 0;
}

void ps_next_packet()
{
    raise_fault(kFaultEndOfData);
}
