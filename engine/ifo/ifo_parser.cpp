// Builds the title list of one title-set IFO file.
#include <cstdio>
#include <cstdlib>

#include "engine/callouts.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/ifo_handle.h"
#include "engine/io/pack_stripper.h"


// Builds one title per PGC that ifo_pgc_count admits, each from the handle's tables alone; the
// list is set only after every title is built.
void ifo_build_title_list(const _IFO_HANDLE* handle, _TITLE_LIST* list)
{
    const int32_t count = ifo_pgc_count(handle);
    // The list is cleared without freeing what it held, so an empty table or a failed allocation
    // returns {0, null}.
    list->count = 0;
    list->titles = nullptr;
    if (count <= 0)
        return;
    // Zeroed titles start with null texts and cells and an all-zero palette, which
    // ifo_free_title_list relies on for entries never written.
    auto* titles = static_cast<_TITLE_INFO*>(std::calloc(size_t(count), sizeof(_TITLE_INFO)));
    if (!titles)
        return;
    char text[256];
    for (int32_t i = 0; i < count; ++i) {
        _TITLE_INFO& title = titles[i];
        title.display_aspect = ifo_display_aspect(handle);
        // There are at most kTitleMaxIfoAudio tracks, so j stays inside the 32-entry arrays.
        title.audio_count = ifo_audio_stream_count(handle, i);
        for (int32_t j = 0; j < title.audio_count; ++j) {
            const char* info = ifo_audio_info(handle, j, i, &title.audio_format[j],
                                              &title.audio_stream[j]);
            title.audio_text[j] = ifo_copy_text(info ? info : "Free channel");
        }
        title.subpic_count = ifo_subpic_stream_count(handle, i);
        for (int32_t j = 0; j < title.subpic_count; ++j) {
            // Each call also copies the PGC's palette into the title.
            const char* info = ifo_subpic_info(handle, j, i, &title.subpic_stream[j], &title);
            if (info)
                std::snprintf(text, sizeof text, "[%d] %s", j, info);
            else
                std::snprintf(text, sizeof text, "Free channel");
            title.subpic_text[j] = ifo_copy_text(text);
        }
        int32_t hours = 0;
        int32_t minutes = 0;
        int32_t seconds = 0;
        int32_t frames = 0;
        int32_t cell_count = ifo_pgc_time(handle, i, &hours, &minutes, &seconds, &frames);
        // A PGC whose cell tables lie outside the table has no cells (a
        // missing table, offset 0, keeps its zeroed cells).
        IfoPgc pgc = ifo_get_pgc(handle, i);
        // When both offsets are 0, the count is kept, and ifo_read_cells then leaves the cells
        // zeroed.
        const bool tables_absent = pgc.data && ifo_be16(pgc.data + 0xE8) == 0 &&
                                   ifo_be16(pgc.data + 0xEA) == 0;
        if (cell_count > 0 && !tables_absent &&
            (!ifo_pgc_cell_playback(pgc) || !ifo_pgc_cell_position(pgc)))
            cell_count = 0;
        // Frames are dropped: PGC 7 with BCD time 01:05:09 gives "[07] Length:01:05:09".
        std::snprintf(text, sizeof text, "[%02u] Length:%02u:%02u:%02u", unsigned(i),
                      unsigned(hours), unsigned(minutes), unsigned(seconds));
        title.description = ifo_copy_text(text);
        // If this allocation fails, the title keeps no cells and a cell_count of 0.
        if (cell_count > 0) {
            title.cells = static_cast<_CELL_INFO*>(std::calloc(size_t(cell_count), sizeof(_CELL_INFO)));
            if (title.cells) {
                title.cell_count = cell_count;
                title.loose_files = 0;
                ifo_read_cells(handle, i, title.cells);
            }
        }
    }
    list->count = count;
    list->titles = titles;
}

// The previous list is freed first, so it is also empty after a failed open.
_TITLE_LIST* ifo_parse_titles(const char* path)
{
    dvd_free_titles();
    // A new source starts the stripper afresh.
    strip_reset_state();
    if (!path || !*path)
        return &g_title_list;
    _IFO_HANDLE* handle = ifo_open(path);
    if (!handle) {
        ShowErrorOnce(GetEngineMessage(kMsgFailedToOpenIfo));
        return nullptr;
    }
    ifo_build_title_list(handle, &g_title_list);
    // The titles hold only copies, so the handle can be closed before the list is returned.
    ifo_close(handle);
    return &g_title_list;
}
