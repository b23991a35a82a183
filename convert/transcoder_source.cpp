/*
 * Opens one title for a windowless conversion, either from an IFO with its VOB parts or from a
 * single loose file; both paths close what was open, let the engine parse or scan, then go through
 * open_title. The engine reads file names through `pointers`, whose strings live in `files`, so
 * neither may change while a title is open. clip turns seconds into sectors from the title's
 * cells, and input gathers everything into a ConversionInput.
 */
#include "convert/transcoder_source.h"

#include <algorithm>

#include "convert/vob_parts.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/title_list.h"

namespace {

constexpr int kMaxVobParts = 9;

}  // namespace

bool ConversionSource::open_ifo(const std::string& ifo, int title_index)
{
    // Releases the previous title and title list before the engine builds a new one.
    close();
    if (!ifo_parse_titles(ifo.c_str()))
        return false;
    // The title set's VOB files VTS_nn_1.VOB .. VTS_nn_9.VOB, as far as
    // they go, in any letter case (copies made elsewhere use small ones).
    files = CollectVobParts(ifo, false, kMaxVobParts).names;
    title = title_index;
    return open_title();
}

bool ConversionSource::open_file(const std::string& file)
{
    close();
    files = {file};
    const char* name = files[0].c_str();
    if (!dvd_scan_files(1, &name, 0, open.read_mode, open.detect_film, open.force_film))
        return false;
    title = 0;
    return open_title();
}

bool ConversionSource::open_title()
{
    if (title < 0 || title >= g_title_list.count)
        return false;
    // Rebuilt on each open, because open.file_names points into this vector and its strings point
    // into `files`.
    pointers.clear();
    for (const std::string& f : files)
        pointers.push_back(f.c_str());
    open.file_count = int32_t(pointers.size());
    open.file_names = pointers.data();
    open.use_aspi = 0;
    open.title = title;
    return dvd_open_title(open, &info) != 0;
}

void ConversionSource::close()
{
    dvd_close_title();
    dvd_free_titles();
}

double ConversionSource::seconds() const
{
    if (title < 0 || title >= g_title_list.count)
        return 0;
    return g_title_list.titles[title].duration;
}

ConversionClip ConversionSource::clip(double start, double end) const
{
    ConversionClip c;
    c.start_second = std::max(start, 0.0);
    // Any negative end takes the title's whole duration.
    c.end_second = end < 0 ? seconds() : end;
    if (title < 0 || title >= g_title_list.count)
        return c;
    const _TITLE_INFO& t = g_title_list.titles[title];
    auto sector_at = [&](double second) {
        double cell_start = 0;
        for (int i = 0; i < t.cell_count; ++i) {
            const _CELL_INFO& cell = t.cells[i];
            // The last cell takes any second beyond the summed cell lengths.
            if (second < cell_start + cell.seconds || i == t.cell_count - 1) {
                // Example: a 10 s cell over sectors 1000 to 3000, entered 2.5 s in, gives 0.25 and
                // sector 1500; a zero-length cell gives its first sector.
                const double part = cell.seconds > 0 ? std::clamp((second - cell_start) / cell.seconds, 0.0, 1.0) : 0;
                return int32_t(cell.first_sector + part * (cell.last_sector - cell.first_sector));
            }
            cell_start += cell.seconds;
        }
        return int32_t(0);
    };
    c.start_sector = sector_at(c.start_second);
    c.end_sector = sector_at(c.end_second);
    return c;
}

ConversionInput ConversionSource::input(_JOB_OPTIONS* job, std::vector<ConversionClip> clips) const
{
    ConversionInput in;
    in.job = job;
    // No clips means one clip of the whole title.
    in.clips = clips.empty() ? std::vector<ConversionClip>{clip()} : std::move(clips);
    in.frame_rate_choice = open.target_rate;
    in.width = info.width;
    in.height = info.height;
    in.chroma_format = info.chroma_format;
    in.title_seconds = seconds();
    // Points into this object, so the source must outlive the returned input.
    in.reopen = &open;
    in.input_files = files;
    return in;
}
