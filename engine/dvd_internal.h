// The title decoder's internal steps shared by its files.
#pragma once

#include <cstdint>

#include "engine/frame_info.h"
#include "engine/video/mpeg2_state.h"

// Video decoder sink: every finished picture in display order.
void dvd_picture_done(const _FRAME_STORE& planes, int32_t picture_number);
// PCM sink of the demultiplexer and the resampler: 16-bit stereo.
void dvd_store_pcm(int32_t bytes, const int16_t* data);

// One picture header read and its picture decoded; 0 when decoding ends.
int32_t dvd_decode_step();
// Whether the next frame still needs decoding, by decode mode.
int32_t dvd_need_more();
// Stereo samples due with the next frame.
int32_t dvd_audio_samples_due();
// Prepares a finished picture and appends it to the frame queue.
void dvd_store_frame(const _FRAME_STORE& planes, int32_t picture_number);
// Output rate of the PCM queue: 44100 Hz when the audio output mode
// resamples (1, 2, 4), else 48000 Hz.
int32_t dvd_pcm_rate();
// g_audio_out_mode of the raw AC-3 output: the PCM queue stays empty.
constexpr int32_t kAudioOutAc3File = 3;
// Takes the head of the frame queue into the current slot, its subtitle
// blended.
void dvd_pop_frame(_FRAME_INFO* frame);
// 1 while the head of the frame queue waits for the demultiplexer to read
// the subtitle packets of its time (at most kFrameQueueSubtitleHold
// pictures queued; never while the queue drains).
int32_t dvd_subtitle_waiting();
// Blends the head's subtitle when its packets have been read (for a peek).
void dvd_ready_head();
// Counts the time from `seconds` to the queue's first picture as a hole
// before it (and every picture queued): the pictures of that time were
// lost with data before them.
void dvd_note_lost_head(double seconds);
// Drops the head of the frame queue unseen, and the PCM of its time with
// it: `shown` is the time of the pictures dropped whose PCM the queue did
// not hold yet (0 before the first), kept up to date.
void dvd_drop_head(double* shown);
// Hands the samples due out of the PCM queue.
void dvd_move_pcm(const int16_t** pcm, int32_t* count);
// Copies every second line (from `first_line`) of a plane.
void dvd_copy_lines(uint8_t* target, const uint8_t* source, int32_t width, int32_t lines,
                    int32_t first_line);

// Positions the bit reader at the first I picture from where the reading
// session stands, notes it, enables audio and decodes it and the next
// non-B picture. 1, or 0 on a fault of 50 or more.
int32_t dvd_start_at_i_picture();
// Resets the decoding state of the demultiplexer and decoder counters
// (fault, stop flag, audio, picture counters, time stamps).
void dvd_reset_decoding();
// Frees the queued and current pictures; the queues' counters restart.
void dvd_reset_queues();

// The decoder's chunk source: the reading session, then a sequence end
// code; restarted with every seek of the session.
int dvd_title_fill(uint8_t* buffer, int length);
void dvd_input_restart();

// The frame rate of the sequence header in g_mpeg2: the exact ratio of its
// frame_rate_code where it matches, else the decoder's value.
double dvd_sequence_frame_rate();
// The display aspect (width / height) the sequence header in g_mpeg2 gives
// its pictures; 0 for a reserved code.
double dvd_sequence_display_aspect();
// Film detection over at most 10 pictures from the reading position: a
// 30000/1001 source that repeats a field (or is forced to) is 24000/1001
// film. Returns the source frame rate to use; *film tells which.
double dvd_detect_film(double rate, int32_t detect_film, int32_t force_film, int32_t* film);
// Pictures film detection looks at (the open's and the scan's alike).
constexpr int32_t kFilmDetectPictures = 10;
// True when `rate` is 30000/1001 within 0.01.
bool dvd_is_ntsc_video_rate(double rate);
// The length of `frames` pictures at `rate` in seconds, never a hair short:
// where `rate` is one of the target rates, whole frames at that rate
// (seconds x num / den, truncated, as the convert window and the transcoder
// count them) give `frames` back, so a whole title loses no picture.
double dvd_frames_to_seconds(int64_t frames, double rate);
// The title decoder's own close at the end of its data or after an error:
// dvd_close_title's work, with the gap log kept for its user to read what
// the reading missed.
void dvd_close_title_keeping_gaps();
// Shows the numbered error text once, unless a stop was asked for: a read
// or seek broken off by the stop is no error of the source.
void dvd_show_error_unless_stopped(int message);
// Drops the pictures before the one nearest to `seconds` of the title
// (stamps counted as the window shows them) after a resync, with their
// sound; the rate conversion starts at the first picture kept. Pictures
// without a stamp stop the dropping. 1, or 0 when the title was closed.
int32_t dvd_skip_to(double seconds);
