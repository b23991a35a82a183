// The main window's loading of its language tree.
#pragma once

#include <cstddef>

class KorvoMultiLanguage;
class Prompts;
class QWidget;

// Parses the language file (the embedded one when `data` is null) into
// `language` and makes it the tree the engine's numbered texts come from.
// A file that fails to parse shows "Failed to load language!" owned by
// `owner`, through `prompts` as every box of the windows, and leaves an
// empty tree, so every look-up gives its default.
bool LoadWindowLanguage(KorvoMultiLanguage& language, Prompts& prompts, QWidget* owner,
                        const unsigned char* data = nullptr, std::size_t size = 0);
