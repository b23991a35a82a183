// Opening and closing a title, and the session's small queries.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/audio/ac3.h"
#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/dvd_audio_questions.h"
#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"
#include "engine/subpic/subpic.h"
#include "engine/video/idct.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_picture.h"
#include "engine/video/mpeg2_setup.h"

namespace {

constexpr int32_t kAudioOutputAc3File = 2;
constexpr int32_t kAudioFormatAc3 = 0;
// A pack header first: the input is a program stream.
constexpr uint32_t kPackStartCode = 0x1BA;

int32_t fail_open(int message)
{
    if (message >= 0)
        ShowErrorOnce(GetEngineMessage(message));
    dvd_close_title();
    g_title.session.error_end = 1;
    return 0;
}

// Unless only video is decoded, an audio type the engine may not decode is
// put to the user; Yes accepts any type.
bool audio_question_accepted(TitleSettings& s)
{
    if (g_decode_mode == kDecodeVideoOnly)
        return true;
    for (const AudioQuestion& q : kAudioQuestions) {
        if (q.accepted_type != s.accepted_type)
            continue;
        const int answer = EngineMessageBox(ActiveWindow(), q.text, kAudioQuestionCaption,
                                            MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES)
            return false;
        s.accepted_type = 0;
        return true;
    }
    return true;
}

void store_settings(const TitleOpenArgs& a)
{
    TitleSettings s;
    s.accepted_type = a.audio_format + 1;
    s.audio_stream = a.audio_stream;
    s.ac3_handling = kPsAc3Decode;
    s.raw_ac3_path = a.raw_ac3_path ? a.raw_ac3_path : "";
    s.subpic_stream = a.subpic_stream;
    s.subtitle_shift = a.subtitle_shift;
    s.subtitle_colour = a.subtitle_colour;
    // An index outside the table would divide by nothing: the default rate.
    s.target_rate = (a.target_rate >= 0 && a.target_rate < kFrameRateCount) ? a.target_rate
                                                                              : kFrameRateDefault;
    s.dolby_downmix = a.dolby_downmix;
    s.downmix_gain = a.downmix_gain;
    s.luma_filter = a.luma_filter;
    s.luma_gain = a.luma_gain;
    s.luma_offset = a.luma_offset;
    s.av_sync = a.av_sync;
    s.field_mode = (a.field_mode >= kFieldAsDecoded && a.field_mode <= kFieldInterpolate)
                       ? a.field_mode : kFieldInterpolate;
    s.idct = a.idct;
    s.title = a.title;
    s.angle = a.angle;
    g_title.settings = s;
}

// The title's last sector over its cells (the skip-ahead's limit).
int32_t title_last_sector(const _TITLE_INFO& title)
{
    int64_t last = -1;
    for (int32_t i = 0; i < title.cell_count; ++i)
        if (!dvd_read_cell_masked(title.cells[i]))
            last = std::max<int64_t>(last, title.cells[i].last_sector);
    return int32_t(std::min<int64_t>(last, INT32_MAX));
}

// Finds the first sequence header and sets the decoder up. A pack start
// code first means a program stream: the reading restarts from the title's
// start with the demultiplexer in front of the bit reader.
bool set_up_decoder(int32_t start_sector)
{
    ps_set_program_stream(0);
    ps_init_bits();
    while (g_fault < kFaultFatal) {
        mpeg2_next_start_code();
        const uint32_t code = ps_get_bits32();
        if (g_fault >= kFaultFatal)
            break;
        if (code == kPackStartCode && !g_ps.session.program_stream) {
            ps_set_program_stream(1);
            if (dvd_read_seek(start_sector) < 0)
                return false;
            dvd_input_restart();
            ps_init_bits();
        } else if (code == kSequenceHeaderCode) {
            mpeg2_sequence_header();
            if (g_fault >= kFaultFatal)
                break;
            mpeg2_decoder_init();
            if (g_fault >= kFaultFatal || !g_mpeg2.initialised)
                break;
            g_title.session.decoder_initialised = 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void dvd_reset_decoding()
{
    g_fault = kFaultNone;
    g_decoder_stop = 0;
    ps_reset_streams();
    g_mpeg2.second_field = 0;
    g_mpeg2.picture_count = 0;
    mpeg2_picture_reset();
}

int32_t dvd_open_title(const TitleOpenArgs& a, TitleOpenResult* result)
{
    // A title left open (the probe open of an added source never closes)
    // must not leak into this one.
    dvd_close_title();
    g_title.session = TitleSession{};
    dvd_reset_decoding();
    mpeg2_start_session();
    ps_enable_audio(0);

    if (a.idct == 3)
        return fail_open(-1);
    mpeg2_select_idct(a.idct);

    store_settings(a);
    TitleSettings& s = g_title.settings;
    g_audio_out_mode = a.audio_output + 1;
    if (a.audio_output == kAudioOutputAc3File) {
        if (a.audio_format != kAudioFormatAc3)
            return fail_open(kMsgUnknownAudioTrack);
        s.ac3_handling = kPsAc3ToFile;
    }
    if (!audio_question_accepted(s))
        return fail_open(-1);

    dvd_reset_queues();
    // A title outside the list or without cells has nothing to read.
    if (a.title < 0 || a.title >= g_title_list.count || !g_title_list.titles ||
        g_title_list.titles[a.title].cell_count <= 0 || !g_title_list.titles[a.title].cells)
        return fail_open(kMsgCannotInitDecoder);
    if (!dvd_read_open(a.file_count, a.file_names, a.read_mode, a.use_aspi, a.angle, a.title,
                       a.buffer_mb, a.tmp_mode, a.strip_flag))
        return fail_open(-1);
    // The log holds this title's reading from here, mapped by its cells.
    dvd_read_gaps_clear();
    g_title.session.open = 1;
    const _TITLE_INFO& title = g_title_list.titles[a.title];
    const int32_t start = int32_t(title.cells[0].first_sector);
    // Over the cells of the chosen angle (the reading session's copy).
    g_title.session.last_sector = title_last_sector(*dvd_read_open_title());

    ps_reset_streams();
    ps_set_chunk_source(dvd_title_fill);
    dvd_input_restart();
    ps_set_selection(s.audio_stream, s.accepted_type, s.subpic_stream, s.av_sync);
    ps_set_ac3_output(s.ac3_handling, s.raw_ac3_path.c_str());
    ps_set_pcm_sink(dvd_store_pcm);
    resample_set_sink(dvd_store_pcm);
    mpeg2_set_picture_sink(dvd_picture_done);
    ac3_set_downmix(s.downmix_gain, s.dolby_downmix);

    if (!set_up_decoder(start))
        return fail_open(kMsgCannotInitDecoder);
    g_title.session.width = g_mpeg2.coded_width;
    g_title.session.height = g_mpeg2.coded_height;
    g_title.session.chroma_format = g_mpeg2.chroma_format;
    g_title.session.display_aspect =
        title.display_aspect > 0 ? title.display_aspect : dvd_sequence_display_aspect();

    resample_init();
    subpic_set_options(s.subpic_stream, s.subtitle_colour, s.subtitle_shift);
    subpic_set_palette(title.palette);
    subpic_set_picture_geometry(g_mpeg2.coded_width, g_mpeg2.coded_height, g_mpeg2.chroma_format);
    subpic_init();

    g_source_frame_rate =
        dvd_detect_film(dvd_sequence_frame_rate(), a.detect_film, a.force_film, &s.film);

    // Decoding starts afresh at the title's first sector.
    dvd_reset_decoding();
    dvd_input_restart();
    if (dvd_read_seek(start) < 0 || !dvd_start_at_i_picture())
        return fail_open(kMsgCannotInitDecoder);

    if (result) {
        result->chroma_format = g_title.session.chroma_format;
        result->frame_rate = g_source_frame_rate;
        result->width = g_title.session.width;
        result->height = g_title.session.height;
        result->display_aspect = g_title.session.display_aspect;
    }
    return 1;
}

void dvd_close_title()
{
    dvd_close_title_keeping_gaps();
    dvd_read_gaps_clear();
}

void dvd_close_title_keeping_gaps()
{
    ps_set_chunk_source(nullptr);
    ps_enable_audio(0);
    frame_queue_free();
    frame_queue_release_blocks();
    ps_close_ac3_output();
    dvd_read_close();
    mpeg2_decoder_free();
    mpeg2_picture_reset();
    g_title.session.decoder_initialised = 0;
    g_title.session.open = 0;
    g_title.session.draining = 0;
    g_title.session.skip_pending = 0;
}

int32_t dvd_title_ended_by_error()
{
    return g_title.session.error_end;
}

int64_t dvd_source_audio_samples()
{
    return ps_source_samples();
}

int32_t dvd_title_is_open()
{
    return g_title.session.open;
}

double dvd_get_display_aspect()
{
    return g_title.session.display_aspect;
}

int32_t dvd_get_width()
{
    return g_title.session.width;
}

int32_t dvd_get_height()
{
    return g_title.session.height;
}

void dvd_set_decode_mode(int32_t mode)
{
    g_decode_mode = mode;
}

int32_t dvd_get_decode_mode()
{
    return g_decode_mode;
}

int32_t dvd_fps_equals(double rate)
{
    return std::fabs(g_source_frame_rate - rate) < 0.01 ? 1 : 0;
}
