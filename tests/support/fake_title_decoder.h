// A title decoder for window tests: one title with the cells a test gives,
// opens and seeks that are counted, a queued picture of flat planes, and a
// hook that runs inside each seek where the engine would pump messages.
// Header-only.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "convert/source_record.h"
#include "convert/title_decoder.h"
#include "engine/engine_globals.h"

class FakeTitleDecoder final : public TitleDecoder {
public:
    ~FakeTitleDecoder() override { free_titles(); }

    // -- the script ------------------------------------------------------------------
    std::vector<double> cell_seconds{10.5, 20.25, 5.0};
    int32_t sectors_per_cell = 1000;  // cell i: sectors i x 1000 .. i x 1000 + 999
    double duration = 35.75;           // the title's length after the open
    bool listing_works = true;         // parse and scan succeed
    bool opening_works = true;
    int width = 720, height = 576;
    double display_aspect = 0;         // what the open reports; 0 unknown
    uint8_t luma = 180, cb = 90, cr = 160;  // the queued picture's flat planes
    std::function<void()> inside_seek; // runs within every seek
    // Runs within the IFO's parse and the loose file's scan, where the
    // engine reports a scan's progress.
    std::function<void()> inside_listing;
    // The stamp of every picture handed out (below 0: none), and whether
    // one was handed out (last_picture).
    double stamp = -1;
    bool picture_handed_out = false;

    // -- what happened ---------------------------------------------------------------
    std::vector<std::string> parsed;   // "ifo:PATH" / "scan:PATH"
    std::vector<TitleOpenArgs> opens;
    std::vector<std::vector<std::string>> opened_files;
    std::vector<int32_t> seeks;
    int closes = 0;
    int open_now = 0;

    bool parse_ifo(const std::string& path) override
    {
        parsed.push_back("ifo:" + path);
        if (inside_listing)
            inside_listing();
        return build();
    }
    bool scan_file(const std::string& path, int, int, int, int) override
    {
        parsed.push_back("scan:" + path);
        if (inside_listing)
            inside_listing();
        return build();
    }
    _TITLE_LIST& title_list() override { return list_; }
    void free_titles() override { ifo_free_title_list(&list_); }
    void set_decode_mode(int mode) override { mode_ = mode; }
    int decode_mode() override { return mode_; }
    bool open(const TitleOpenArgs& args, TitleOpenResult* result) override
    {
        opens.push_back(args);
        std::vector<std::string> files;
        for (int i = 0; i < args.file_count; ++i)
            files.emplace_back(args.file_names[i]);
        opened_files.push_back(files);
        open_now = opening_works;
        if (!opening_works)
            return false;
        if (list_.count > 0)
            list_.titles[0].duration = duration;
        result->frame_rate = 25;
        result->chroma_format = kChroma420;
        result->width = width;
        result->height = height;
        result->display_aspect = display_aspect;
        y_.assign(size_t(width) * height, luma);
        u_.assign(size_t(width / 2) * (height / 2), cb);
        v_.assign(u_.size(), cr);
        return true;
    }
    void close() override
    {
        ++closes;
        open_now = 0;
    }
    bool is_open() override { return open_now != 0; }
    bool seek_sector(int32_t sector) override
    {
        seeks.push_back(sector);
        if (inside_seek)
            inside_seek();
        return open_now != 0;
    }
    bool peek_frame(_FRAME_INFO* frame, int32_t* w, int32_t* h) override
    {
        if (!open_now)
            return false;
        frame->y = y_.data();
        frame->u = u_.data();
        frame->v = v_.data();
        *w = width;
        *h = height;
        return true;
    }
    bool next_frame(_FRAME_INFO* frame, int32_t* w, int32_t* h, const int16_t** pcm, int32_t* count) override
    {
        *pcm = nullptr;
        *count = 0;
        picture_handed_out = peek_frame(frame, w, h);
        return picture_handed_out;
    }
    // The pictures handed out from now on are of this luma.
    void paint(uint8_t new_luma)
    {
        luma = new_luma;
        y_.assign(y_.size(), luma);
    }
    bool last_picture(_FRAME_INFO* frame, int32_t* w, int32_t* h) override
    {
        if (!picture_handed_out || !peek_frame(frame, w, h))
            return false;
        frame->stamp = stamp;
        return true;
    }

private:
    bool build()
    {
        free_titles();
        if (!listing_works)
            return false;
        list_.count = 1;
        list_.titles = static_cast<_TITLE_INFO*>(std::calloc(1, sizeof(_TITLE_INFO)));
        _TITLE_INFO& t = list_.titles[0];
        t.cell_count = int32_t(cell_seconds.size());
        if (!cell_seconds.empty())
            t.cells = static_cast<_CELL_INFO*>(std::calloc(cell_seconds.size(), sizeof(_CELL_INFO)));
        for (size_t i = 0; i < cell_seconds.size(); ++i) {
            t.cells[i].first_sector = uint32_t(i * sectors_per_cell);
            t.cells[i].last_sector = uint32_t(i * sectors_per_cell + sectors_per_cell - 1);
            t.cells[i].seconds = cell_seconds[i];
        }
        t.audio_count = 2;
        t.audio_format[0] = 0;
        t.audio_stream[0] = 0;
        t.audio_format[1] = 4;
        t.audio_stream[1] = 1;
        t.subpic_count = 1;
        t.subpic_stream[0] = 3;
        return true;
    }

    _TITLE_LIST list_{0, nullptr};
    int mode_ = kDecodeAudioVideo;
    std::vector<uint8_t> y_, u_, v_;
};

// A loose-file source with the default reading options and settings, as the
// convert window is shown over this decoder.
inline void InitLooseSource(_VOB_INFO& source, const char* path)
{
    ReadOptionsInit(&source.reading);
    ConvertSettingsInit(&source.settings);
    source.single_file = 1;
    source.source_path = path;
}
