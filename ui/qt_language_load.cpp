#include "ui/qt_language_load.h"

#include <QMessageBox>

#include "ui/korvo_language.h"
#include "ui/language_engine_strings.h"
#include "ui/language_resource.h"

bool LoadWindowLanguage(KorvoMultiLanguage& language, QWidget* owner, const unsigned char* data, std::size_t size)
{
    const bool loaded = data ? LoadLanguageBytes(language, data, size) : LoadEmbeddedLanguage(language);
    if (!loaded) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ERROR"), QStringLiteral("Failed to load language!"),
                        QMessageBox::Ok, owner);
        box.exec();
    }
    SetEngineLanguage(&language);
    return loaded;
}
