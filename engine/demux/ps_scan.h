// Scan mode: the streams met are recorded as texts of the scanned title.
#pragma once

#include <cstdint>

// Audio entry n gets `text` and format code `type` unless it has a text.
void ps_scan_note_audio(int32_t n, const char* text, int32_t type);
// Subpicture entry s gets `text` unless it has one.
void ps_scan_note_subpicture(int32_t s, const char* text);
// Describes an MPEG audio payload of stream n ("[%02d] MPA (%s)") when
// entry n has no text yet and a frame header is found.
void ps_scan_describe_mpa(int32_t n, const uint8_t* data, int32_t length);
