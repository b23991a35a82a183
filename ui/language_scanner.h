// Scanner and value parsers of the language file format: identifiers are
// runs of letters, digits and "_"; values are quoted texts or numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

// A language value: empty, a text, a 32-bit integer or a double.
using LangValue = std::variant<std::monostate, std::string, std::int32_t, double>;

// The value as text: a text as it is, an integer in decimal, a double with up
// to 15 significant digits in general format, empty as "".
std::string LangValueText(const LangValue& value);

bool IsLangIdentifierChar(char c);
// Advances `pos` past blanks and tabs.
void SkipLangBlanks(const char* text, std::size_t& pos);
// The run of identifier characters at `pos` (possibly empty); `pos` moves past it.
std::string ReadLangIdentifier(const char* text, std::size_t& pos);
// Resolves backslash escapes: \n and \N a line feed, \r and \R a carriage
// return, a backslash before any other character that character; a trailing
// backslash is dropped.
std::string UnescapeLangText(const char* text, std::size_t length);

// Each value parser reads a whole NUL-terminated text, optionally led by "-"
// and blanks (which negates it), and fails on any other character.
// Decimal digits and at most one "." (either side may be empty).
bool ParseLangReal(const char* text, double& value);
// "0x" or "0X" then hexadecimal digits; at most 32 bits, kept as their
// two's-complement pattern (0xFFFFFFFF is -1).
bool ParseLangHex(const char* text, std::int32_t& value);
// Decimal digits only, within the 32-bit signed range.
bool ParseLangDecimal(const char* text, std::int32_t& value);
