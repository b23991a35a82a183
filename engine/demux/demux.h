// The program-stream demultiplexer: finds the video packets the bit reader
// asks for and routes every other stream it meets on the way: the selected
// audio stream to its decoder and on to the PCM path with its start delay,
// the selected subpicture stream to the subpicture decoder, the navigation
// packs' VOB ids; in scan mode it records which streams exist.
#pragma once

#include <cstdint>

#include "engine/demux/ps_state.h"

// --- Input (ps_input.cpp) ---------------------------------------------------

// Takes the next chunk from the installed chunk source (the reading
// session's dvd_read_fill when none is installed).
int ps_read_chunk(uint8_t* buffer, int length);

// Byte access for the demultiplexer, refilling as needed; 0 once the input
// has ended (the fault number tells).
uint8_t ps_read_byte();
uint32_t ps_read_be16();
// Passes over n bytes, refilling as often as needed.
void ps_skip(uint32_t n);
// The next n bytes (at most 65535) in one piece: in place when the chunk
// holds them, else gathered across refills. Valid until the next input
// call; null when the input ended before n bytes.
const uint8_t* ps_gather(uint32_t n);

// --- Demultiplexing (ps_next_packet.cpp) --------------------------------------

// Demultiplexes until a video packet's payload is ready for the bit reader
// (g_ps.input.pos at its first byte, run_end/payload_after covering it) or
// the fault number reaches 50.
void ps_next_packet();

// --- Session and stream state (ps_control.cpp) ---------------------------------

// The title decoder's choices, held from open to close: audio stream 0-7
// (anything else: none), accepted type (audio format + 1, 0 = the first
// type met), subpicture stream 0-31 (anything else: none), A/V sync flag.
void ps_set_selection(int32_t audio_stream, int32_t accepted_type,
                      int32_t subpic_stream, int32_t av_sync);
// Where PCM goes that is not resampled (null: dropped).
void ps_set_pcm_sink(PsPcmSink sink);
// Scan mode writes its stream texts into this title (null: the first title
// of g_title_list).
void ps_set_scan_title(_TITLE_INFO* title);
// Clears the per-stream audio state, delays, time stamps, A/V readings and
// the navigation ids (at open and at every seek); installs the decoders'
// audio-delay hooks.
void ps_reset_streams();
// Audio is decoded only once enabled (the title decoder enables it at the
// first I picture unless it decodes video only).
void ps_enable_audio(int32_t enabled);
// Notes an I picture for the next audio-delay measurement: its display
// count and the current video time stamp.
void ps_note_i_picture(int32_t picture_count);

int32_t ps_accepted_type();
int32_t ps_stream_type(int32_t stream);
uint16_t ps_vob_id();
// What a DSI said of its VOB, in milliseconds of the VOB's time stamps:
// where its video starts and ends (-1 both, and no packs, when the DSI left
// them empty), and how many navigation packs in a row said the same.
struct VobTimes {
    uint16_t vob_id = 0;
    int64_t start_ms = -1;
    int64_t end_ms = -1;
    int32_t packs = 0;
};
// The first and the last DSI's word since the streams were reset.
VobTimes ps_first_vob_times();
VobTimes ps_last_vob_times();
// The time stamp of the picture whose start code the bit reader has just
// taken, on the title's clock in seconds (the seconds of the cells before
// its VOB plus its own stamp): that of the video packet in which the start
// code begins, unless an earlier picture took it; -1 when it has none.
double ps_picture_stamp();
// The clock reference (SCR, 90 kHz) of the pack in which that start code
// begins: where the picture lies in the data, on the gap log's clock; -1
// before any pack header.
int64_t ps_picture_pack_clock();
// Last video / audio time stamp in milliseconds.
int64_t ps_video_pts_ms();
int64_t ps_audio_pts_ms();
int64_t ps_samples_given();
// Stereo samples decoded from the source's audio since the program started.
int64_t ps_source_samples();
void ps_add_samples_given(int64_t samples);

// --- Audio (ps_audio.cpp, ps_av_delay.cpp) ---------------------------------------

// Called by the AC-3 and MPEG audio decoders at the first frame of a
// payload: rate of the frame, stereo samples already produced in the call.
void ps_update_audio_delay(int32_t rate, int32_t count);
// The payload helpers of the router.
void ps_decode_ac3_payload(const uint8_t* data, int32_t length);
void ps_decode_mpa_payload(const uint8_t* data, int32_t length);
// LPCM: `format` is the fifth byte of the LPCM header (quantisation, rate,
// channels); 0 when the format is not supported (message 3 is shown once).
int32_t ps_copy_payload(const uint8_t* data, int32_t length, uint8_t format);

// Hands stereo 16-bit PCM at `rate` on through the delay rule with delay
// `delay_bytes`; counts the samples in samples given when `count_given`.
void ps_hand_on(int64_t& delay_bytes, const int16_t* data, int32_t bytes,
                int32_t rate, bool count_given);

// The largest start delay that is inserted or dropped.
constexpr int32_t kPsMaxDelaySeconds = 5;

// --- Raw AC-3 output (ps_raw_ac3.cpp) ------------------------------------------

// The title decoder's choice for the selected AC-3 stream: decode it
// (kPsAc3Decode) or write it unchanged to `path` (kPsAc3ToFile). Closes a
// file left from an earlier choice.
void ps_set_ac3_output(int32_t handling, const char* path);
// Closes the raw AC-3 file (at title close); message 11 when its last
// bytes could not be written.
void ps_close_ac3_output();
// The payload of the selected AC-3 stream before it started: from the first
// sync word on (which may lie in this payload or span the previous one) it
// is written to the raw AC-3 file, created then. 1 when the stream started.
int32_t ps_start_raw_ac3(const uint8_t* data, int32_t length);
// Appends a payload of the started stream. A file that cannot be created or
// written shows message 11 once; nothing more is written in the session.
void ps_write_raw_ac3(const uint8_t* data, int32_t length);

// --- Position (ps_elapsed.cpp) --------------------------------------------------

// Seconds of the open title before the current position.
double ps_elapsed_seconds();
// The title time the demultiplexer has read up to: ps_elapsed_seconds plus
// the last pack header's clock reference. False before a pack header was
// met since open or seek (elementary streams never have one).
bool ps_read_time_seconds(double* seconds);
