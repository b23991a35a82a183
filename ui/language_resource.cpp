/*
 * Turns the raw bytes of a language file into the text the parser reads, then loads that text into
 * a KorvoMultiLanguage. LanguageTextFromBytes passes the bytes through unchanged unless they start
 * with FF FE. In that case it decodes little-endian UTF-16 units, joins surrogate pairs and
 * re-encodes the result as UTF-8 through append_utf8. LoadLanguageBytes copies the text into a
 * writable NUL-terminated buffer for Load, and LoadEmbeddedLanguage feeds it the compiled-in file.
 */
#include "ui/language_resource.h"

#include <cstdint>
#include <vector>

#include "ui/korvo_language.h"

namespace {

// Encodes one code point in 1 to 4 UTF-8 bytes, chosen by range; U+00E9, for example, gives C3 A9.
void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string LanguageTextFromBytes(const unsigned char* data, std::size_t size)
{
    // A file of fewer than 2 bytes holds no byte-order mark.
    if (size < 2 || data[0] != 0xFF || data[1] != 0xFE)
        return std::string(reinterpret_cast<const char*>(data), size);

    // The (size / 2 - 1) UTF-16 units after the mark; an odd last byte is
    // not a unit.
    const std::size_t units = size / 2 - 1;
    auto unit = [data](std::size_t i) {
        // Low byte first: the bytes 41 00 give the unit 0x0041.
        return static_cast<std::uint32_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    };
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = unit(i);
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        append_utf8(out, code);
    }
    return out;
}

bool LoadLanguageBytes(KorvoMultiLanguage& language, const unsigned char* data, std::size_t size)
{
    std::string text = LanguageTextFromBytes(data, size);
    // Load overwrites line ends in place and stops at the first NUL.
    std::vector<char> buffer(text.begin(), text.end());
    // An empty file becomes a lone NUL, which Load reads as one empty line and accepts.
    buffer.push_back('\0');
    return language.Load(buffer.data());
}

bool LoadEmbeddedLanguage(KorvoMultiLanguage& language)
{
    // The size is passed alongside the array, so the embedded bytes need no terminator of their
    // own.
    return LoadLanguageBytes(language, kEmbeddedLanguageFile, kEmbeddedLanguageFileSize);
}
