/*
 * Argument helpers for the commands. Option lookup scans for the flag and takes the word after it.
 * Positional extraction drops each word starting with "--" together with the word that follows it.
 * The two number readers accept a text only when all of it is the shape they allow, so that a text
 * the library would read only partly, or with a sign or exponent, is refused.
 */
#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "tools/lumadra-dump/dump_command.h"

std::string dump_option(const DumpArgs& args, const std::string& flag,
                        const std::string& fallback)
{
    // Stopping at i + 1 means a flag given as the last word has no value and yields `fallback`,
    // e.g. {"--mode"} gives "1"; when the flag is given twice, the first value wins.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag)
            return args[i + 1];
    return fallback;
}

bool dump_has_flag(const DumpArgs& args, const std::string& flag)
{
    for (const auto& arg : args)
        if (arg == flag)
            return true;
    return false;
}

std::vector<std::string> dump_positional(const DumpArgs& args)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // A prefix test: rfind from position 0 matches only at the start.
        if (args[i].rfind("--", 0) == 0) {
            ++i;  // every option of this tool takes one value
            continue;
        }
        positional.push_back(args[i]);
    }
    return positional;
}

std::string dump_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The copy is needed because the measuring call uses up `args`, and the second call needs a
    // fresh list.
    va_copy(again, args);
    // With a null buffer, vsnprintf only returns the length the text would have; a negative result
    // (encoding error) leaves the string empty.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size_t(std::max(length, 0)), '\0');
    // Size + 1 lets the terminating zero land in the string's own trailing null slot.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::optional<int> dump_whole_number(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only out-of-range can fail here, since digits-only text always parses; e.g. "99999999999"
    // becomes INT_MAX.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<int>::max();
    return value;
}

std::optional<double> dump_seconds(const std::string& text)
{
    // Checked by hand: the library's readers also take signs, exponents,
    // hexadecimal, "inf" and "nan".
    const size_t point = text.find('.');
    // "2.5.1" fails here; "." passes this test but fails the following one, which needs a digit.
    const bool one_point = point == std::string::npos || text.find('.', point + 1) == std::string::npos;
    if (text.find_first_not_of("0123456789.") != std::string::npos || !one_point ||
        text.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end check refuses any text that from_chars did not read to the last character.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

