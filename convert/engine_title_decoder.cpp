/*
 * Adapts the engine's global DVD-reading functions to the TitleDecoder interface, turning their
 * integer results into bools. The engine keeps one title open in global state, so each call that
 * lists titles or opens one first closes any open title. title_list hands out the engine's global
 * list itself, which changes with every parse or scan.
 */
#include "convert/title_decoder.h"

#include "engine/ifo/ifo.h"

bool EngineTitleDecoder::parse_ifo(const std::string& path)
{
    // The parser resets the pack stripper, which must not hold a reader.
    dvd_close_title();
    return ifo_parse_titles(path.c_str()) != nullptr;
}

// The engine scans an array of names; this passes a one-entry array whose pointer stays valid
// while `path` lives.
bool EngineTitleDecoder::scan_file(const std::string& path, int use_aspi, int read_mode, int detect_film,
                                   int force_film)
{
    dvd_close_title();
    const char* name = path.c_str();
    return dvd_scan_files(1, &name, use_aspi, read_mode, detect_film, force_film) != 0;
}

// A reference to the engine's global list, not a copy: a later parse, scan or free_titles changes
// what it shows.
_TITLE_LIST& EngineTitleDecoder::title_list() { return g_title_list; }

void EngineTitleDecoder::free_titles() { dvd_free_titles(); }

void EngineTitleDecoder::set_decode_mode(int mode) { dvd_set_decode_mode(mode); }

int EngineTitleDecoder::decode_mode() { return dvd_get_decode_mode(); }

bool EngineTitleDecoder::open(const TitleOpenArgs& args, TitleOpenResult* result)
{
    // An open title keeps its buffers and files; a new open must not
    // leave them behind.
    dvd_close_title();
    return dvd_open_title(args, result) != 0;
}

void EngineTitleDecoder::close() { dvd_close_title(); }

bool EngineTitleDecoder::is_open() { return dvd_title_is_open() != 0; }

// Moves the open title's reading to that sector; the caller checks is_open afterwards, since a
// failed seek may close the title.
bool EngineTitleDecoder::seek_sector(int32_t sector) { return dvd_seek_sector(sector) != 0; }

bool EngineTitleDecoder::peek_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height)
{
    return dvd_peek_frame(frame, width, height) != 0;
}

bool EngineTitleDecoder::next_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height, const int16_t** pcm,
                                    int32_t* count)
{
    return dvd_get_next_frame(frame, width, height, pcm, count) != 0;
}

// The picture the engine decoded last, filled into the caller's frame and size.
bool EngineTitleDecoder::last_picture(_FRAME_INFO* frame, int32_t* width, int32_t* height)
{
    return dvd_last_picture(frame, width, height) != 0;
}
