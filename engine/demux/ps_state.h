// State of the program-stream demultiplexer and the video bit reader: one
// engine-wide instance, g_ps. Fields are grouped by lifetime; a group is
// reset by assigning a default-constructed group.
#pragma once

#include <cstdint>

// The input comes in chunks of this size from the chunk source (the reading
// session's dvd_read_fill in the program).
constexpr int kPsChunkSize = 4096;

// A chunk source fills `length` bytes and returns length, 0 at the end of
// data or -1 on a read error (the dvd_read_fill contract).
using PsChunkSource = int (*)(uint8_t* buffer, int length);

// The current input chunk and the bit reader's view of it.
struct PsInput {
    uint8_t chunk[kPsChunkSize] = {};
    uint32_t chunk_len = 0;    // valid bytes in chunk
    uint32_t pos = 0;          // next unread byte of chunk, never past chunk_len
    // Bytes of chunk the bit reader may take: the current video payload's
    // part in this chunk (program streams) or the whole chunk (elementary
    // streams). pos <= run_end <= chunk_len.
    uint32_t run_end = 0;
    // Video payload bytes lying beyond this chunk; an elementary stream
    // never runs out of "payload", so it keeps kPsEndless here.
    uint64_t payload_after = 0;
};

constexpr uint64_t kPsEndless = uint64_t(1) << 62;

// The bit cache: lives from ps_init_bits to the next.
struct PsBits {
    uint64_t cache = 0;        // next bits, left-aligned; bits below `count` are zero
    int32_t count = 0;         // valid bits in cache, at least 32 after every call
    // Valid bits the cache held when the input ended (end of data, read
    // error or a fatal fault); -1 while data flows. The bits after them
    // read as zero.
    int32_t valid_at_end = -1;
};

// Set when a title is opened; kept across seeks.
struct PsSession {
    PsChunkSource source = nullptr;   // null: the reading session's dvd_read_fill
    int32_t program_stream = 0;       // 1: MPEG program stream; 0: video elementary stream
};

struct PsState {
    PsSession session;
    PsInput input;
    PsBits bits;
};

extern PsState g_ps;
