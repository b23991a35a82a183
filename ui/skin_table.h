// The skins the program carries. The table in the program's data holds no
// skins; every user copies it and fills each row's skin, as the main window
// does before it loads one and before it opens the skin chooser.
#pragma once

#include <array>

// `skin` is the Qt resource path of the row's style sheet, or null.
struct _SKIN_ENTRY {
    const char* name;
    const char* skin;
};

constexpr int kSkinCount = 13;

// 13 rows and a terminating row without a name.
using SkinTableRows = std::array<_SKIN_ENTRY, kSkinCount + 1>;
extern const SkinTableRows SkinTable;

// The style sheet of each row, in row order.
extern const std::array<const char*, kSkinCount> kSkinSheets;
// The sheet loaded before the stored choice is read.
extern const char* const kDefaultSkinSheet;

// A copy of SkinTable with every row's skin filled.
SkinTableRows FilledSkinTable();

// The row whose name equals `name` ignoring letter case, or -1.
int FindSkinRow(const char* name);
// The start-up default from a tick count: 0 and 2 give row 0, 1 row 1.
int DefaultSkinRow(unsigned ticks);
