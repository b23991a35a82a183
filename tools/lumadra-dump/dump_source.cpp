/*
 * Opens, reads and closes the engine's reading session for the dump commands, and lists the files
 * a source names so that no output lands on them. dump_open_source takes --ifo with its title and
 * angle, or --file. It parses the IFO's titles into the engine's global list, gathers the VOB
 * parts and opens the session. dump_close_source must follow to close the session and free those
 * titles. A failure prints the engine's box texts when it raised any, else the tool's own reason,
 * unless a stop caused it. dump_read_source_file reads a whole file outside the session.
 */
#include "tools/lumadra-dump/dump_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/source_record.h"
#include "convert/vob_parts.h"
#include "engine/ifo/ifo.h"
#include "engine/io/block_file.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_stop.h"

std::vector<std::string> dump_title_set_vobs(const std::string& ifo)
{
    return CollectVobParts(ifo, false, kMaxTitleFiles).names;
}

std::vector<std::string> dump_source_inputs(const DumpArgs& args)
{
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    // --ifo wins when both are given; with neither the list is empty and nothing is protected.
    if (ifo.empty())
        return file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file};
    std::vector<std::string> inputs = dump_title_set_vobs(ifo);
    // The IFO goes first because DumpOutputs takes the first input as the source.
    inputs.insert(inputs.begin(), ifo);
    return inputs;
}

namespace {

// The source cannot be read: the reason (the engine's boxes, else `why`)
// after the command's name, and the run's failure.
int unreadable_source(const DumpCommand& command, const DumpMessages& engine_boxes, const std::string& why)
{
    std::string reason;
    // Every box is joined with "; ", so boxes "A" and "B" give "A; B" on one line.
    for (const std::string& text : engine_boxes.texts())
        reason += (reason.empty() ? "" : "; ") + text;
    std::fprintf(stderr, "lumadra-dump %s: cannot open the source: %s\n", command.name,
                 (reason.empty() ? why : reason).c_str());
    return 1;
}

}  // namespace

std::optional<int> dump_open_source(const DumpCommand& command, const DumpArgs& args)
{
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    if (ifo.empty() && file.empty())
        return dump_usage(command);
    // Installed before any engine call so that each box raised while opening is recorded; it stays
    // installed until this function returns.
    const DumpMessages engine_boxes;
    // A stop that broke a read off fails what was being read: the failure
    // is the stop's, not the source's.
    const auto failed = [&](const std::string& why) {
        return dump_stop_requested() ? dump_stopped(command.name) : unreadable_source(command, engine_boxes, why);
    };
    std::vector<std::string> names;
    int32_t title = -1;
    int32_t angle = 0;
    if (!ifo.empty()) {
        // atoi gives 0 for text that is not a number, so a bad --title becomes -1 and is refused
        // below; "3" becomes index 2.
        title = std::atoi(dump_option(args, "--title", "1").c_str()) - 1;
        angle = std::atoi(dump_option(args, "--angle", "1").c_str());
        if (!ifo_parse_titles(ifo.c_str()))
            return failed(dump_format("\"%s\" cannot be read as an IFO", ifo.c_str()));
        // The message adds 1 back, so it quotes the title as counted from 1.
        if (title < 0 || title >= g_title_list.count)
            return dump_usage(command, dump_format("no title %d in %s", title + 1, ifo.c_str()));
        names = dump_title_set_vobs(ifo);
        if (names.empty())
            return failed(dump_format("no VOB files beside %s", ifo.c_str()));
    } else {
        names.push_back(file);
    }
    std::vector<const char*> pointers;
    for (const auto& name : names)
        pointers.push_back(name.c_str());
    // The pointers stay valid because names outlives the call; title stays -1 for a loose file.
    if (!dvd_read_open(int32_t(pointers.size()), pointers.data(), 1, 0, angle, title, 10, 0, 1))
        return failed(dump_format("\"%s\" cannot be read", names[0].c_str()));
    return std::nullopt;
}

void dump_close_source()
{
    dvd_read_close();
    // The session is closed before the titles ifo_parse_titles filled are freed.
    dvd_free_titles();
}

std::optional<std::vector<uint8_t>> dump_read_source_file(const char* command, const std::string& name)
{
    _FIO_FILE* file = fio_open(name.c_str());
    if (!file) {
        // Why, looked up by the name for the message alone: nothing is
        // read through it.
        struct stat there {};
        // stat only words the message: a missing name reports stat's errno, and a folder gives
        // "not a regular file or a block device".
        const bool found = ::stat(name.c_str(), &there) == 0;
        const std::string why = !found ? std::strerror(errno)
                                : S_ISREG(there.st_mode) || S_ISBLK(there.st_mode)
                                    ? "it cannot be opened"
                                    : "not a regular file or a block device";
        std::fprintf(stderr, "lumadra-dump %s: cannot read \"%s\": %s\n", command, name.c_str(), why.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    int32_t got = 0;
    // A block read after a stop is not kept; got is then still positive, so the stop check below
    // decides the outcome.
    while ((got = fio_read(file, block, int32_t(sizeof block))) > 0 && !dump_stop_requested())
        bytes.insert(bytes.end(), block, block + got);
    fio_close(file);
    if (dump_stop_requested()) {
        dump_stopped(command);
        return std::nullopt;
    }
    // got ends at 0 at the file's end and negative on a read error.
    if (got < 0) {
        std::fprintf(stderr, "lumadra-dump %s: cannot read \"%s\"\n", command, name.c_str());
        return std::nullopt;
    }
    return bytes;
}

bool dump_source_packs_read()
{
    int32_t first_pack = 0;
    int32_t last_data = 0;
    // Only the result is used; the extent values are discarded.
    return dvd_read_data_extent(&first_pack, &last_data);
}

std::string dump_no_pack_reason(const DumpArgs& args, int32_t got)
{
    const std::string source = dump_option(args, "--ifo", dump_option(args, "--file"));
    // A negative answer means a read failed, so the message names the sector the session could not
    // read; otherwise the source was read but held no pack.
    if (got < 0)
        return dump_format("no pack could be read from \"%s\": the sector %d cannot be read", source.c_str(),
                           dvd_read_bad_sector());
    return dump_format("no MPEG pack was found in \"%s\"", source.c_str());
}
