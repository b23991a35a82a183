#include "ui/language_engine_strings.h"

#include <map>
#include <string>

// Temporary table until the language file is parsed; same texts.
std::string EngineStringLookup(const char* key)
{
    static const std::map<std::string, std::string> table = {
        {"0", "Unknown Error"},
        {"1", "Frames Buffer Overflow"},
        {"2", "Detect unknown audio track"},
        {"3", "Audio format not supported"},
        {"4", "Can't initialize MPEG2 decoder"},
        {"5", "Ocurred error while reading DVD video"},
        {"6", "Ocurred error while seeking DVD video"},
        {"7", "Scanning vob file"},
        {"8", "Scanning"},
        {"9", "Cannot found sequence header."},
        {"11", "Ocurred error while writing file"},
        {"12", "No enough memory to allocate for reading."},
        {"13", "Can't read"},
        {"14", "Invalid block found while reading DVD video. Please clean the disc and retry."},
        {"15", "Failed to open IFO"},
        {"17", "Width or Height can be zero."},
    };
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}
