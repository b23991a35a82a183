// The keys the keyboard holds down right now, where the window system can
// say: a box opened under a held key must know it is held, because the
// X server's auto-repeat arrives as ordinary release/press pairs that Qt
// does not always flag as repeats.
#pragma once

#include <QSet>
#include <QtGlobal>

// X keycodes (what QKeyEvent::nativeScanCode() gives under xcb) of the keys
// down now; empty where the platform cannot say (offscreen, Wayland) or the
// query fails.
QSet<quint32> KeysDownNow();

// Tests of the rule on key events alone turn the query off (it answers
// empty); the program never does.
void SetKeysDownQueryForTesting(bool enabled);
