// Every test program gets the engine's numbered texts from the embedded
// language file, as the program does once its main window has loaded it.
#include "ui/language_engine_strings.h"

namespace {

const bool installed = (InstallEngineLanguageTexts(), true);

}  // namespace
