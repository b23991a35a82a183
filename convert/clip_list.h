// The convert window's clip list without the window: times as text, the
// sector of a time in a title, the default rows of a title and the checks
// of a new clip. Times are whole or fractional seconds from the title's
// start; sectors count over the title set's whole VOB list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/source_record.h"
#include "engine/ifo/title_list.h"

// "%02d:%02d:%02d" of whole seconds.
std::string FormatHms(int seconds);
// A length's whole seconds, cut (0 for none or a negative length): the one
// rule by which a title's length is shown anywhere -- the main list, the
// convert window, the WARNING of an incomplete run -- so that a 19.6 s
// title reads 19 s everywhere. Cut, not rounded: the time shown is one the
// window can go to, and the disc's own playback times drop their frames.
int WholeSeconds(double seconds);
// Hours x 3600 + minutes x 60 + seconds of a "hh:mm:ss" text; fields left
// blank count as 0, so "  :05:  " is 300. Anything else that is not a digit
// or a third ':' makes the text unreadable (nothing).
std::optional<int> ParseHms(const std::string& text);

// The sector at `seconds` in `title`: the cell that holds the time and the
// same fraction of its sectors; -1 past the title's `length` or past its
// last cell.
int32_t TitleSecondsToSector(const _TITLE_INFO& title, double length, double seconds);

// "Convert All" (checked) and one unchecked "Chapter #%d " row per cell of
// `title` (none without a title). The end sector of "Convert All" is the
// sector of the title's last whole second when the title is open, else 0.
std::vector<_CLIP_INFO> DefaultClipRows(const _TITLE_INFO* title, double length, bool title_open);

// The check of a new clip from `start` to `end` whole seconds: the box text
// that refuses it, or nothing when it may be added.
std::optional<std::string> NewClipError(const _TITLE_INFO& title, double length, int start, int end);
// The clip the window appends once NewClipError allowed it.
_CLIP_INFO NewClip(const _TITLE_INFO& title, double length, int start, int end);
