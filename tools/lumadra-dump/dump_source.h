// The reading-session source shared by the strip and demux commands:
// --ifo PATH --title N [--angle A] (the title set's VOB files beside the
// IFO) or --file PATH (one loose file, no title).
#pragma once

#include "tools/lumadra-dump/dump_command.h"

// Opens the reading session; false (after a message) when the arguments or
// the source are unusable.
bool dump_open_source(const DumpArgs& args);
void dump_close_source();
