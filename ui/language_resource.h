// Loading a language file from its bytes: the embedded file and files read
// whole. A file that starts with the UTF-16LE byte-order mark is converted to
// UTF-8 first.
#pragma once

#include <cstddef>
#include <string>

class KorvoMultiLanguage;

// The embedded language file (resources/lang/strings.lng), compiled in.
extern const unsigned char kEmbeddedLanguageFile[];
extern const std::size_t kEmbeddedLanguageFileSize;

// The bytes as the NUL-free text the parser reads: UTF-16LE with a BOM
// becomes UTF-8 (an unpaired surrogate becomes U+FFFD); anything else is
// taken as it is.
std::string LanguageTextFromBytes(const unsigned char* data, std::size_t size);

// Converts and parses the bytes into `language`; false when a line fails.
bool LoadLanguageBytes(KorvoMultiLanguage& language, const unsigned char* data, std::size_t size);

// Parses the embedded file into `language`.
bool LoadEmbeddedLanguage(KorvoMultiLanguage& language);
