// Picture decoding: frame-store rotation, the slice loop and the hand-over
// of finished pictures in display order.
#pragma once

#include <cstdint>

#include "engine/video/mpeg2_state.h"

// Receives every finished picture in display order: its planes (valid until
// the decoder's next call) and its number, counted in frames from 0 since
// open or seek. In the program this is the title decoder's dvd_picture_done;
// tests install a recorder. A fault below kFaultFatal is cleared after the
// call, as dvd_picture_done does.
using Mpeg2PictureSink = void (*)(const _FRAME_STORE& planes, int32_t picture_number);

// Installs the sink (null: pictures are dropped); returns the previous one.
Mpeg2PictureSink mpeg2_set_picture_sink(Mpeg2PictureSink sink);

// Decodes the picture whose header mpeg2_next_picture read last and hands
// pictures over. Pictures of a reserved structure or of coding type other
// than I, P or B are skipped whole (second_field and picture_count stay).
void mpeg2_decode_picture();

// Sets current_frame for the picture about to be decoded.
void mpeg2_select_frame_buffers();

// At the end of the data: hands over the reference picture still waiting
// for its successor, so a title's last frame is not lost. Harmless when
// none is waiting.
void mpeg2_flush_reference();

// Forgets the waiting reference (the title decoder's open and seek, with
// picture_count and second_field).
void mpeg2_picture_reset();

// Counts of what the decoder met, for tests and the dump tool.
struct Mpeg2DecodeStats {
    int64_t macroblocks = 0;
    int64_t skipped = 0;
    int64_t intra = 0;
    int64_t motion_type[2][4] = {};   // [frame picture 0 / field picture 1][motion_type]
    int64_t slice_errors = 0;         // slices ended by a recoverable fault
};

// A picture's place in time: its time stamp (on the title's clock,
// seconds; -1 none) and display duration (seconds, repeated fields
// included), where its data lay (the clock reference of the pack its start
// code came in, 90 kHz; -1 none), and whether it is a reference (I or P)
// held back for its successors, handed over after the B-pictures decoded
// since.
struct PictureTime {
    double stamp = -1;
    double duration = 0;
    int64_t pack_clock = -1;
    bool reference = false;
};

// The time of the picture the sink is being handed.
PictureTime mpeg2_handed_time();

const Mpeg2DecodeStats& mpeg2_decode_stats();
void mpeg2_reset_decode_stats();
