// State of the frame and PCM queues: g_frame_queue and g_pcm_queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/frame_info.h"

constexpr int32_t kFrameQueueSlots = 50;
// Pictures queued when audio counts as lagging: the PCM queue is then made
// to match the pictures so the next picture still finds a slot.
constexpr int32_t kFrameQueueNearlyFull = 49;
constexpr int32_t kPcmQueueValues = 200000;
// Pictures queued at most while the head waits for the demultiplexer to
// read its subtitle: below the nearly-full mark, so holding pictures never
// reshapes the PCM queue; 1.6 s at 25 frames per second, more than the
// delay a DVD multiplexes video ahead of its subtitles.
constexpr int32_t kFrameQueueSubtitleHold = 40;

// The subtitle of a queued picture: blended when the picture is handed out,
// by when the demultiplexer has read the subtitle packets of its time.
struct PendingSubtitle {
    int32_t pending = 0;              // a subtitle stream is chosen; not blended yet
    double time = 0.0;                // presentation time in title seconds
    int32_t width = 0;                // the picture's size
    int32_t height = 0;
};

// Kept over seeks, released at close or when the picture size changes:
// the blocks made for pictures of `bytes` bytes, queued, handed out or
// spare; the spares are reused by the next pictures so that a picture costs
// no allocation. The spares are freed with the state at exit.
struct FrameBlocks {
    FrameBlocks() = default;
    FrameBlocks(const FrameBlocks&) = delete;
    FrameBlocks& operator=(const FrameBlocks&) = delete;
    ~FrameBlocks();

    std::vector<uint8_t*> sized;
    std::vector<uint8_t*> spare;
    size_t bytes = 0;
};

// Decoded pictures waiting to be handed out. A queued picture's three
// planes share one heap block that starts at `y`.
struct FrameQueue {
    // Reset by open, seek and close.
    _FRAME_INFO slots[kFrameQueueSlots] = {};
    PendingSubtitle subtitles[kFrameQueueSlots] = {};   // beside slots, same index
    int32_t count = 0;
    _FRAME_INFO current = {};         // the picture handed out last (owned)
    int32_t delivered = 0;            // frames handed out since open or seek (n)
    // The time of the first picture to hand out: a seek to a time drops
    // the pictures before it, and the rate conversion counts from there.
    double time_origin = 0;
    // The stored pictures' time, since open or seek: where the latest
    // shown ends on the title's clock (-1: no stamp yet), and the holes
    // between them so far.
    struct {
        double end = -1;
        double holes = 0;
        // Data lost before the picture stored next: a gap of the read log
        // its data lies past, or a picture that could not be decoded.
        bool loss_pending = false;
        // A gap with no clock on either side, or a picture that could not
        // be decoded whole, which no picture can be placed against: it
        // waits for the next step.
        bool loss_unplaced = false;
        std::vector<bool> gaps_passed;    // by index in the gap log
        int64_t slice_errors = 0;         // the decoder's count at the last picture
        // Where the timeline ended when the waiting reference was decoded
        // (the reference before it was handed out then); -1 none.
        double reference_floor = -1;
    } stamps;
    // The previous decoded picture for the weave field modes: heap block of
    // the three planes, allocated with the first picture.
    uint8_t* history = nullptr;
    int32_t history_bytes = 0;

    FrameBlocks blocks;
};

// Decoded 16-bit stereo waiting for its pictures, and the hand-off buffer
// whose contents stay valid until the next call of dvd_get_next_frame.
struct PcmQueue {
    std::vector<int16_t> values = std::vector<int16_t>(kPcmQueueValues);
    int32_t count = 0;                // values queued
    std::vector<int16_t> handoff = std::vector<int16_t>(kPcmQueueValues);
    int64_t handed_out = 0;           // stereo samples handed out since open or seek
    int64_t dropped = 0;              // values dropped because the queue was full
};

extern FrameQueue g_frame_queue;
extern PcmQueue g_pcm_queue;
