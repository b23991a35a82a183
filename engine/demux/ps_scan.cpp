/*
 * Records, in scan mode, what the demultiplexer meets of each audio and subpicture stream as texts
 * and format codes of the scanned title. Each entry keeps the first text it gets, so later notes
 * for a filled entry are skipped. MPEG audio entries get their text from a frame header
 * description of the payload.
 */
#include "engine/demux/ps_scan.h"

#include <cstdio>

#include "engine/audio/mpa.h"
#include "engine/demux/ps_state.h"
#include "engine/ifo/title_list.h"

// The session's scan title comes first, then title 0 of the list; null when the list is empty,
// which drops every note.
static _TITLE_INFO* scan_title()
{
    if (g_ps.session.scan_title)
        return g_ps.session.scan_title;
    if (g_title_list.count > 0 && g_title_list.titles)
        return &g_title_list.titles[0];
    return nullptr;
}

void ps_scan_note_audio(int32_t n, const char* text, int32_t type)
{
    _TITLE_INFO* title = scan_title();
    if (!title || n < 0 || n >= kTitleMaxStreams || title->audio_text[n])
        return;
    title->audio_text[n] = ifo_copy_text(text);
    title->audio_format[n] = type;
}

void ps_scan_note_subpicture(int32_t s, const char* text)
{
    _TITLE_INFO* title = scan_title();
    if (!title || s < 0 || s >= kTitleMaxStreams || title->subpic_text[s])
        return;
    title->subpic_text[s] = ifo_copy_text(text);
}

void ps_scan_describe_mpa(int32_t n, const uint8_t* data, int32_t length)
{
    _TITLE_INFO* title = scan_title();
    if (!title || n < 0 || n >= kTitleMaxStreams || title->audio_text[n])
        return;
    char description[kMpaDescribeTextSize];
    // With no frame header described, the entry stays empty and a later payload of stream n may
    // fill it.
    if (!mpa_describe_stream(description, data, length))
        return;
    char text[64];
    // For example, n 2 gives "[02] MPA (...)"; snprintf cuts the text at 63 characters.
    std::snprintf(text, sizeof text, "[%02d] MPA (%s)", n, description);
    ps_scan_note_audio(n, text, kPsTypeMpa);
}
