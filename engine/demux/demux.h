// The program-stream demultiplexer: finds the video packets the bit reader
// asks for and routes every other stream it meets on the way.
#pragma once

#include <cstdint>

// Takes the next chunk from the installed chunk source (the reading
// session's dvd_read_fill when none is installed).
int ps_read_chunk(uint8_t* buffer, int length);

// Demultiplexes until a video packet's payload is ready for the bit reader
// (g_ps.input.pos at its first byte, run_end/payload_after covering it) or
// the fault number reaches 50.
void ps_next_packet();
