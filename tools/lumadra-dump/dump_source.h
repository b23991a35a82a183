// The reading-session source shared by the strip and demux commands:
// --ifo PATH --title N [--angle A] (the title set's VOB files beside the
// IFO) or --file PATH (one loose file, no title).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lumadra-dump/dump_command.h"

// A title set's VOB parts beside its IFO, in order, as far as they exist,
// in either letter case: found as the convert window finds them.
std::vector<std::string> dump_title_set_vobs(const std::string& ifo);

// The files the source arguments name (--ifo: the IFO, then its VOB parts;
// --file: the file): what no output of the command may be.
std::vector<std::string> dump_source_inputs(const DumpArgs& args);

// Opens the reading session for `command`: nothing when it is open, else
// the command's exit code, after its message. Arguments that name no
// usable source (no --ifo or --file, a title the IFO does not list) are
// the usage's (2); a source that cannot be read is the run's failure (1,
// with the reason, no usage), and a stop that broke the opening off is the
// command's stop.
std::optional<int> dump_open_source(const DumpCommand& command, const DumpArgs& args);
void dump_close_source();

// The whole of a source file, read as the engine reads its sources (a
// regular file or a block device only, opened without waiting, a read
// that waits broken off by a stop); nothing after a message on stderr
// naming `command` when it cannot be read.
std::optional<std::vector<uint8_t>> dump_read_source_file(const char* command, const std::string& name);

// Whether the reading session has met a pack header since it opened.
bool dump_source_packs_read();
// Why no pack was read from the source (`got` the reading session's last
// answer): every dump command that reads none fails with it, and writes
// nothing, since an output of nothing (or of the source's non-pack bytes)
// would pass for a stream.
std::string dump_no_pack_reason(const DumpArgs& args, int32_t got);
