/*
 * Runs the header parser on bytes taken from the demultiplexer's input position.
 */
#include "engine/demux/pes_header.h"

#include "engine/demux/demux.h"

PesHeader ps_read_pes_header(uint32_t length)
{
    return pes_parse_header(length, [] { return ps_read_byte(); },
                            [](uint32_t n) { ps_skip(n); });
}
