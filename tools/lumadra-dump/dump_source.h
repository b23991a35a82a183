// The reading-session source shared by the strip and demux commands:
// --ifo PATH --title N [--angle A] (the title set's VOB files beside the
// IFO) or --file PATH (one loose file, no title).
#pragma once

#include <string>
#include <vector>

#include "tools/lumadra-dump/dump_command.h"

// A title set's VOB parts beside its IFO, in order, as far as they exist,
// in either letter case: found as the convert window finds them.
std::vector<std::string> dump_title_set_vobs(const std::string& ifo);

// The files the source arguments name (--ifo: the IFO, then its VOB parts;
// --file: the file): what no output of the command may be.
std::vector<std::string> dump_source_inputs(const DumpArgs& args);

// Opens the reading session; false (after a message) when the arguments or
// the source are unusable.
bool dump_open_source(const DumpArgs& args);
void dump_close_source();
