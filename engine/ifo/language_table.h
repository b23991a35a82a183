// ISO 639 two-letter language codes and the names the menus show for them.
#pragma once

#include <array>

struct _LANG_ENTRY {
    char code[3];    // two letters and a NUL
    char name[20];
};

// 143 rows and a terminator row (empty code, name "???").
inline constexpr int kLanguageRows = 143;
extern const std::array<_LANG_ENTRY, kLanguageRows + 1> g_language_table;
