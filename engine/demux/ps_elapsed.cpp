// Where the demultiplexer stands in the title: seconds of the cells before
// the current one, and the time it has read up to.
#include "engine/demux/demux.h"
#include "engine/ifo/title_list.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"

double ps_elapsed_seconds()
{
    // The reading session's copy of the title: its cells of other angles
    // count no seconds.
    const _TITLE_INFO* open = dvd_read_open_title();
    if (!open || !open->cells)
        return 0.0;
    const _TITLE_INFO& title = *open;
    double seconds = 0.0;
    if (title.loose_files) {
        // One cell per file, numbered from 1 in vob_id.
        const int32_t file = dvd_read_current_file();
        for (int32_t i = 0; i < title.cell_count; ++i)
            if (int32_t(title.cells[i].vob_id) - 1 < file)
                seconds += title.cells[i].seconds;
        return seconds;
    }
    const uint16_t vob_id = g_ps.streams.vob_id;
    for (int32_t i = 0; i < title.cell_count && title.cells[i].vob_id < vob_id; ++i)
        seconds += title.cells[i].seconds;
    return seconds;
}

bool ps_read_time_seconds(double* seconds)
{
    const PsStreams& st = g_ps.streams;
    if (!st.has_scr)
        return false;
    // Milliseconds truncated, as the subpicture and picture times are.
    *seconds = ps_elapsed_seconds() + double(st.scr / 90) * 0.001;
    return true;
}
