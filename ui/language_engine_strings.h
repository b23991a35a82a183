// The look-up behind GetEngineMessage: a key of the "Strings" section of the
// program's language tree, or the empty text.
#pragma once

#include <string>

class KorvoMultiLanguage;

std::string EngineStringLookup(const char* key);

// The main window installs its language tree here once it has loaded it;
// until then (and in tools and tests) the embedded file, parsed once, serves.
// Null goes back to the embedded file. The tree must outlive its use.
// Either call also makes this look-up the engine's text source.
void SetEngineLanguage(const KorvoMultiLanguage* language);

// The engine's numbered text `number` from the installed tree.
std::string EngineLanguageText(int number);
// Makes EngineLanguageText the engine's text source (tools and tests that
// need the texts without a window).
void InstallEngineLanguageTexts();
