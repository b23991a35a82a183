// The stripper's report lines (to EngineLogLine, which the program drops).
#pragma once

#include <cstdint>

#include "engine/io/pack_stripper.h"

// The first packet of a stream (sub-stream for private stream 1).
void strip_report_stream(const _STRIP_STATE& state, const _STREAM_ENTRY& entry,
                         int32_t stream_id, int32_t sub_id);
// A navigation pack's cell, "Found" or "Skipping".
void strip_report_cell(const _STRIP_STATE& state, bool wanted, int32_t vob_id, int32_t cell_id);
// The first sequence header: its 4 bytes after the start code give width,
// height, aspect ratio and frame rate codes.
void strip_report_sequence(uint32_t size_word, uint8_t aspect_rate_byte);
// Sectors without a pack passed over, ending before the pack `resumed_at`.
void strip_report_skipped(uint32_t sectors, int32_t resumed_at);
// Milliseconds as "%i:%02i:%02i.%03i" (static buffer).
const char* strip_time_text(double milliseconds);
