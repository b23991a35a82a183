// State of the program-stream demultiplexer and the video bit reader: one
// engine-wide instance, g_ps. Fields are grouped by lifetime; a group is
// reset by assigning a default-constructed group.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SwrContext;
struct _TITLE_INFO;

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
    // Video bytes put into runs since the program started (payloads of
    // program streams, whole chunks of elementary streams): with the run
    // and the bit cache it says where in the video the reader stands.
    uint64_t video_bytes = 0;
    // A payload that crosses chunk ends is gathered here (PES packets are
    // at most 65535 bytes long).
    uint8_t gather[65536] = {};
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
    int32_t zero_bits = 0;     // zero bits added since the input ended
};

// Where decoded 16-bit stereo PCM goes when it is not resampled (the title
// decoder installs its PCM queue); the signature of the resampler's sink.
using PsPcmSink = void (*)(int bytes, const int16_t* data);

// Stream types met per audio stream number; these are not the accepted
// types (which are IFO format + 1: DTS is accepted type 7 but stream type 6).
enum PsStreamType : int32_t {
    kPsTypeNone = 0,
    kPsTypeAc3 = 1,
    kPsTypeMpa = 3,
    kPsTypeLpcm = 5,
    kPsTypeDts = 6,
};

// Accepted audio types: the title decoder's audio format + 1.
enum PsAcceptedType : int32_t {
    kPsAcceptAny = 0,   // the first type started becomes the accepted type
    kPsAcceptAc3 = 1,
    kPsAcceptMpa = 3,
    kPsAcceptMpaExtension = 4,
    kPsAcceptLpcm = 5,
    kPsAcceptDts = 7,
};

constexpr int kPsAudioStreams = 8;

// What becomes of the selected AC-3 stream.
enum PsAc3Handling : int32_t {
    kPsAc3ToFile = 1,   // its bytes go unchanged to the raw AC-3 file
    kPsAc3Decode = 2,
};

// Set when a title is opened; kept across seeks.
struct PsSession {
    PsChunkSource source = nullptr;   // null: the reading session's dvd_read_fill
    PsPcmSink pcm_sink = nullptr;     // null: PCM is dropped
    int32_t program_stream = 0;       // 1: MPEG program stream; 0: video elementary stream
    int32_t audio_stream = 0;         // selected audio stream 0-7 (other values: none)
    int32_t accepted_type = kPsAcceptAny;
    int32_t subpic_stream = -1;       // 0-31, other values: none
    int32_t av_sync = 0;              // correct audio drift on MPEG-2 sources
    int32_t ac3_handling = kPsAc3Decode;
    _TITLE_INFO* scan_title = nullptr;// scan mode: where stream texts go (null: g_title_list title 0)
};

// The raw AC-3 file: held from the title's open to its close, across seeks,
// so that every stretch decoded lands in one file.
struct PsRawAc3 {
    std::string path;
    FILE* file = nullptr;             // created at the first payload written
    int32_t failed = 0;               // a create or write failed: nothing more is written
};

// A video packet's time stamp, for the picture whose start code is the
// first to begin in its payload.
struct PsVideoStamp {
    int64_t pts = -1;                 // 90 kHz; -1: the packet had none
    uint64_t start = 0;               // video_bytes where its payload begins
    bool taken = false;               // a picture has it
    // The clock reference (SCR, 90 kHz) of the pack that carried it; -1
    // none read yet. Where in the data a picture lies, on the clock the gap
    // log keeps.
    int64_t pack_clock = -1;
};

// What navigation packs say of their VOB (DSI, seamless-playback block).
struct PsVobTimes {
    uint16_t vob_id = 0;
    int64_t video_start = -1;         // its first picture's time stamp (90 kHz); -1 not said
    int64_t video_end = -1;           // where its last picture ends (90 kHz); -1 not said
    int32_t packs = 0;                // navigation packs in a row that said these times
};

// Per-stream audio state: reset at open and at every seek.
struct PsStreams {
    int32_t audio_enabled = 0;
    int32_t ac3_started[kPsAudioStreams] = {};
    int32_t mpa_started[kPsAudioStreams] = {};
    int32_t stream_type[kPsAudioStreams] = {};
    int32_t lpcm_started = 0;
    int64_t lpcm_delay = 0;           // bytes to insert (positive) or drop (negative)
    int64_t pending_delay = 0;        // same, before the next decoded AC-3 or MPEG audio output
    int64_t samples_given = 0;        // stereo samples handed to the PCM path
    // Time stamps in 90 kHz ticks (33 bits); the flags say whether one was met.
    int64_t audio_pts = 0;
    int64_t video_pts = 0;
    int64_t video_ref_pts = 0;
    int32_t has_audio_pts = 0;
    int32_t has_video_pts = 0;        // video_pts came from an MPEG-2 PES header
    int32_t has_video_ref_pts = 0;
    // The last two video packets' time stamps: a picture start code read
    // near a payload's end may have made the reader fetch the next packet.
    PsVideoStamp video_stamps[2];     // [0] the one before [1]
    int32_t dsi_count = 0;            // private-stream-2 packets since the last pack header
    // System clock reference of the last pack header, 90 kHz ticks: how far
    // into the stream's time the demultiplexer has read.
    int64_t scr = 0;
    int32_t has_scr = 0;
    // The last bytes of the selected AC-3 stream read before its first sync
    // word: a sync word and header may be split over two packets.
    uint8_t ac3_lead[8] = {};
    int32_t ac3_lead_len = 0;
    uint16_t vob_id = 0;              // from the last DSI
    // What the first and the last DSI since the reset said of their VOBs.
    PsVobTimes first_vob;
    PsVobTimes last_vob;
    int32_t first_vob_seen = 0;
    // The I picture the title decoder noted last, for ps_update_audio_delay
    // (which takes `noted` back) and the pictures' stamps (`ever_noted`
    // stays until the streams are reset).
    int32_t noted = 0;
    int32_t ever_noted = 0;
    int32_t noted_picture_count = 0;
    int64_t noted_video_pts = 0;
    // A/V drift readings (samples) of the current round.
    int64_t best_reading = 0;
    int32_t reading_count = 0;
    // LPCM bytes of an incomplete sample group, carried to the next packet.
    uint8_t lpcm_carry[64] = {};
    int32_t lpcm_carry_len = 0;
    // Conversion of audio at rates other than 48 kHz to the output rate.
    SwrContext* swr = nullptr;
    int32_t swr_in_rate = 0;
    int32_t swr_out_rate = 0;
};

// Scratch space of the audio path; holds nothing between calls.
struct PsWork {
    // 16-bit stereo made from one LPCM payload: at most 65535 bytes of mono
    // 16-bit input, two output values per input sample.
    int16_t pcm[2 * 32768 + 64] = {};
    int16_t silence[2 * 1024] = {};
};

// Counts for the whole program run: never reset.
struct PsTotals {
    int64_t source_samples = 0;       // stereo samples decoded from the source's audio
};

struct PsState {
    PsTotals totals;
    PsSession session;
    PsRawAc3 raw_ac3;
    PsInput input;
    PsBits bits;
    PsStreams streams;
    PsWork work;
};

extern PsState g_ps;
