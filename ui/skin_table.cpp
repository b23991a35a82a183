/*
 * Defines the skin rows, their style-sheet paths by row index, and look-ups by name and by
 * start-up tick count.
 */
#include "ui/skin_table.h"

#include <strings.h>

const SkinTableRows SkinTable = {{
    {"Morden", nullptr},
    {"Green Morph", nullptr},
    {"WinAqua", nullptr},
    {"Blue Morph", nullptr},
    {"X Factor", nullptr},
    {"Progressive Blue", nullptr},
    {"Sky", nullptr},
    {"Ampix", nullptr},
    {"Ampix #2", nullptr},
    {"Chrome", nullptr},
    {"Sport", nullptr},
    {"Cloud", nullptr},
    {"Exclusive", nullptr},
    {nullptr, nullptr},
}};

// Index n is the sheet of SkinTable row n; reordering either array mismatches names and sheets.
const std::array<const char*, kSkinCount> kSkinSheets = {
    ":/skins/Modern.qss",     ":/skins/GreenMorph.qss", ":/skins/WinAqua.qss",
    ":/skins/BlueMorph.qss",  ":/skins/XFactor2.qss",   ":/skins/Progressive_Blue.qss",
    ":/skins/skyfi2.qss",     ":/skins/Ampix3.qss",     ":/skins/Ampix.qss",
    ":/skins/chrome.qss",     ":/skins/Sport2.qss",     ":/skins/Clouds.qss",
    ":/skins/Exclusive2.qss",
};

const char* const kDefaultSkinSheet = ":/skins/Modern.qss";

// Only rows 0 to 12 are filled; the terminating row keeps its null name and skin.
SkinTableRows FilledSkinTable()
{
    SkinTableRows table = SkinTable;
    for (int row = 0; row < kSkinCount; ++row)
        table[row].skin = kSkinSheets[row];
    return table;
}

int FindSkinRow(const char* name)
{
    if (!name)
        return -1;
    // The loop stops before the terminating row, so strcasecmp never receives its null name.
    for (int row = 0; row < kSkinCount; ++row) {
        if (strcasecmp(SkinTable[row].name, name) == 0)
            return row;
    }
    return -1;
}

// Ticks 4 gives 4 % 3 = 1, row 1; ticks 5 gives 2, row 0.
int DefaultSkinRow(unsigned ticks) { return ticks % 3 == 1 ? 1 : 0; }
