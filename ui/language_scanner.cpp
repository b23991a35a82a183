#include "ui/language_scanner.h"

#include <charconv>
#include <cstring>

namespace {

// Reads the optional "-" and the blanks after it; returns the text after them.
const char* read_sign(const char* text, bool& negative)
{
    negative = *text == '-';
    if (!negative)
        return text;
    std::size_t pos = 1;
    SkipLangBlanks(text, pos);
    return text + pos;
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_digit_value(char c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

}  // namespace

std::string LangValueText(const LangValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value)) {
        // The C++ form of "%.15g", but free of the process locale (Qt sets
        // it from the environment, and some locales write a decimal comma).
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *real, std::chars_format::general, 15);
        return std::string(buffer, result.ptr);
    }
    return {};
}

bool IsLangIdentifierChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void SkipLangBlanks(const char* text, std::size_t& pos)
{
    while (text[pos] == ' ' || text[pos] == '\t')
        ++pos;
}

std::string ReadLangIdentifier(const char* text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (IsLangIdentifierChar(text[pos]))
        ++pos;
    return std::string(text + start, pos - start);
}

std::string UnescapeLangText(const char* text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == length)
            break;  // a trailing backslash escapes nothing
        switch (text[i]) {
        case 'n':
        case 'N':
            out += '\n';
            break;
        case 'r':
        case 'R':
            out += '\r';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

bool ParseLangReal(const char* text, double& value)
{
    bool negative;
    const char* digits = read_sign(text, negative);
    std::size_t length = 0;
    int dots = 0;
    bool any_digit = false;
    for (; digits[length]; ++length) {
        if (digits[length] == '.') {
            if (++dots > 1)
                return false;
        } else if (digits[length] >= '0' && digits[length] <= '9') {
            any_digit = true;
        } else {
            return false;
        }
    }
    double result = 0;
    // "." alone holds no digit and reads as 0, as the run-time conversion does.
    if (any_digit) {
        auto parsed = std::from_chars(digits, digits + length, result, std::chars_format::fixed);
        if (parsed.ec != std::errc() || parsed.ptr != digits + length)
            return false;
    }
    value = negative ? -result : result;
    return true;
}

bool ParseLangHex(const char* text, std::int32_t& value)
{
    bool negative;
    const char* p = read_sign(text, negative);
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X'))
        return false;
    // Accumulated wide so that a 33rd bit is seen and refused instead of
    // overflowing a signed 32-bit integer.
    std::uint64_t result = 0;
    for (p += 2; *p; ++p) {
        if (!is_hex_digit(*p))
            return false;
        result = result * 16 + static_cast<std::uint64_t>(hex_digit_value(*p));
        if (result > 0xFFFFFFFFu)
            return false;
    }
    auto bits = static_cast<std::uint32_t>(result);
    if (negative)
        bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool ParseLangDecimal(const char* text, std::int32_t& value)
{
    bool negative;
    const char* p = read_sign(text, negative);
    // The value is a signed 32-bit integer: 2147483647 at most, or its
    // negation less one with a sign.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t result = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        result = result * 10 + static_cast<std::uint64_t>(*p - '0');
        if (result > limit)
            return false;
    }
    value = negative ? static_cast<std::int32_t>(0 - result) : static_cast<std::int32_t>(result);
    return true;
}
