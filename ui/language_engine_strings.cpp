#include "ui/language_engine_strings.h"

#include <atomic>

#include "engine/callouts.h"
#include "ui/korvo_language.h"
#include "ui/language_resource.h"

namespace {

// Written once on the GUI thread before any worker starts; read by the
// engine on either thread.
std::atomic<const KorvoMultiLanguage*> installed_language{nullptr};

const KorvoMultiLanguage& embedded_language()
{
    // Parsed on first use; a static local's initialisation is thread-safe.
    static const KorvoMultiLanguage* language = [] {
        auto* parsed = new KorvoMultiLanguage;  // lives as long as the program
        LoadEmbeddedLanguage(*parsed);
        return parsed;
    }();
    return *language;
}

}  // namespace

void SetEngineLanguage(const KorvoMultiLanguage* language)
{
    installed_language.store(language);
    InstallEngineLanguageTexts();
}

std::string EngineLanguageText(int number) { return EngineStringLookup(std::to_string(number).c_str()); }

void InstallEngineLanguageTexts() { SetEngineTextSource(EngineLanguageText); }

std::string EngineStringLookup(const char* key)
{
    const KorvoMultiLanguage* language = installed_language.load();
    const KorvoMultiLanguage& tree = language ? *language : embedded_language();
    return tree.GetString(key, "").c_str();
}
