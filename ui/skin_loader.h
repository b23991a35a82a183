// Loading a skin: the style sheet of the row applied to the whole
// application, which restyles every open window at once.
#pragma once

// Loads the style sheet at the resource path `sheet`; false (and nothing
// changed) when there is no such sheet.
bool LoadSkinSheet(const char* sheet);
