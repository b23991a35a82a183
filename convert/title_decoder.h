// What the convert window needs of the engine's title decoder: building the
// title list, opening one title, seeking, the queued picture, the next
// frame, closing. The program passes the engine (EngineTitleDecoder); window
// tests pass a fake.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dvd_title.h"
#include "engine/frame_info.h"
#include "engine/ifo/title_list.h"

class TitleDecoder {
public:
    virtual ~TitleDecoder() = default;
    // Builds the title list from a title-set IFO file; false after the
    // engine's message.
    virtual bool parse_ifo(const std::string& path) = 0;
    // Builds the one pseudo title of a loose MPEG file; false after the
    // engine's message.
    virtual bool scan_file(const std::string& path, int use_aspi, int read_mode, int detect_film,
                           int force_film) = 0;
    // The list the last parse or scan built.
    virtual _TITLE_LIST& title_list() = 0;
    virtual void free_titles() = 0;
    virtual void set_decode_mode(int mode) = 0;
    virtual int decode_mode() = 0;
    // Closes any title still open first. False after the engine's message.
    virtual bool open(const TitleOpenArgs& args, TitleOpenResult* result) = 0;
    virtual void close() = 0;
    virtual bool is_open() = 0;
    virtual bool seek_sector(int32_t sector) = 0;
    // The queued picture without taking it (planes owned by the decoder).
    virtual bool peek_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height) = 0;
    virtual bool next_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height, const int16_t** pcm,
                            int32_t* count) = 0;
    // The picture handed out last, with its stamp (planes owned by the
    // decoder); false when none since the open or seek, and from a decoder
    // that keeps none (the window then goes by the run's own count).
    virtual bool last_picture(_FRAME_INFO* /*frame*/, int32_t* /*width*/, int32_t* /*height*/) { return false; }
};

// The engine's title decoder.
class EngineTitleDecoder final : public TitleDecoder {
public:
    bool parse_ifo(const std::string& path) override;
    bool scan_file(const std::string& path, int use_aspi, int read_mode, int detect_film, int force_film) override;
    _TITLE_LIST& title_list() override;
    void free_titles() override;
    void set_decode_mode(int mode) override;
    int decode_mode() override;
    bool open(const TitleOpenArgs& args, TitleOpenResult* result) override;
    void close() override;
    bool is_open() override;
    bool seek_sector(int32_t sector) override;
    bool peek_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height) override;
    bool next_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height, const int16_t** pcm,
                    int32_t* count) override;
    bool last_picture(_FRAME_INFO* frame, int32_t* width, int32_t* height) override;
};
