// Language files of any bytes: 8-bit or UTF-16LE with a byte-order mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/korvo_language.h"
#include "ui/language_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KorvoMultiLanguage language;
    const bool ok = LoadLanguageBytes(language, data, size);
    if (ok != (language.error == 0))
        std::abort();  // the result and the diagnostic must agree
    if (!ok && (language.root.children.Count() != 0 || language.strings))
        std::abort();  // a failed load keeps no tree
    for (const char* key : {"0", "5", "17", "99", "Columns"})
        (void)language.GetString(key, "default");

    // The value parsers on the raw bytes as one text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t integer;
    double real;
    ParseLangDecimal(text.c_str(), integer);
    ParseLangHex(text.c_str(), integer);
    ParseLangReal(text.c_str(), real);
    return 0;
}
