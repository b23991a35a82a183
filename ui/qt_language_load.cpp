/*
 * Loads the window's language from given bytes or the embedded file, reports a failure in a box,
 * and installs the tree for the engine either way.
 */
#include "ui/qt_language_load.h"

#include "base/callout_host.h"
#include "platform/qt_prompts.h"
#include "ui/korvo_language.h"
#include "ui/language_engine_strings.h"
#include "ui/language_resource.h"
#include "ui/ui_texts.h"

bool LoadWindowLanguage(KorvoMultiLanguage& language, Prompts& prompts, QWidget* owner, const unsigned char* data,
                        std::size_t size)
{
    const bool loaded = data ? LoadLanguageBytes(language, data, size) : LoadEmbeddedLanguage(language);
    if (!loaded)
        prompts.message_box(owner, ui_text::kFailedToLoadLanguage, ui_text::kCaptionError, MB_OK);
    // Runs whether or not loading succeeded, so the engine's texts always come from `language`.
    SetEngineLanguage(&language);
    return loaded;
}
