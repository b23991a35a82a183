/*
 * Converts between clock text and whole seconds, and maps a time in a title onto a sector by
 * adding up its cells' durations and then taking the same fraction of the sectors of the cell that
 * holds the time. DefaultClipRows and NewClip build the window's rows from these mappings.
 * NewClipError turns down a range whose ends fall outside the title, before NewClip is called.
 */
#include "convert/clip_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "convert/clip_window_texts.h"

std::string FormatHms(int seconds)
{
    char text[32];
    // Hours do not wrap at 24: 90061 s gives "25:01:01".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

int WholeSeconds(double seconds)
{
    constexpr double kMost = std::numeric_limits<int>::max();
    // Capped at int's maximum so that the cast cannot overflow; NaN, zero and negative lengths
    // give 0.
    return seconds > 0 ? int(std::min(seconds, kMost)) : 0;
}

std::optional<int> ParseHms(const std::string& text)
{
    int fields[3] = {0, 0, 0};
    int field = 0;
    for (const char c : text) {
        if (c == ':') {
            if (++field > 2)
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            // A fourth digit is refused once a field has passed 99, so "100:00:00" is read but
            // "1000:00:00" is not.
            if (fields[field] > 99)
                return std::nullopt;
            fields[field] = fields[field] * 10 + (c - '0');
        } else if (c != ' ') {
            return std::nullopt;
        }
    }
    // Minutes and seconds are not limited to 59: "0:90:0" gives 5400.
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

int32_t TitleSecondsToSector(const _TITLE_INFO& title, double length, double seconds)
{
    if (seconds < 0 || seconds > length || !title.cells)
        return -1;
    double sum = 0;
    for (int i = 0; i < title.cell_count; ++i) {
        const _CELL_INFO& cell = title.cells[i];
        // Cells of 10 s and 20 s, time 15 s: the second cell holds it at half its length, so a
        // cell from sector 1000 to 1600 gives 1300.
        if (seconds < sum + cell.seconds) {
            // The cell holds the time, so its seconds are above 0.
            const double span = double(cell.last_sector) - double(cell.first_sector);
            // trunc keeps the result at or below the exact fraction of the span.
            return int32_t(double(cell.first_sector) + std::trunc(span * ((seconds - sum) / cell.seconds)));
        }
        sum += cell.seconds;
    }
    return -1;
}

std::vector<_CLIP_INFO> DefaultClipRows(const _TITLE_INFO* title, double length, bool title_open)
{
    std::vector<_CLIP_INFO> rows;
    _CLIP_INFO all;
    all.caption = clip_text::kConvertAll;
    // The last whole second begins at length - 1; a title shorter than a
    // second ends in its first.
    if (title && title_open)
        all.end_sector = std::max(TitleSecondsToSector(*title, length, std::max(length - 1, 0.0)), 0);
    all.end_second = int32_t(length);
    all.checked = true;
    all.end_time = length;
    rows.push_back(all);
    if (!title || !title->cells)
        return rows;
    int32_t whole = 0;     // running total in whole seconds, for the captions
    double exact = 0;      // running total in seconds, for the extent
    for (int i = 0; i < title->cell_count; ++i) {
        const _CELL_INFO& cell = title->cells[i];
        char caption[32];
        std::snprintf(caption, sizeof caption, clip_text::kChapterFormat, i);
        _CLIP_INFO chapter;
        chapter.caption = caption;
        chapter.start_sector = int32_t(cell.first_sector);
        chapter.end_sector = int32_t(cell.last_sector);
        chapter.start_second = whole;
        // Chapter rows end on the cell's last whole second: a 10 s cell starting at 0 covers
        // seconds 0 to 9; the int32_t cast cuts fractional seconds.
        chapter.end_second = int32_t(whole + cell.seconds - 1);
        chapter.start_time = exact;
        chapter.end_time = exact + cell.seconds;
        rows.push_back(chapter);
        whole = int32_t(whole + cell.seconds);
        exact += cell.seconds;
    }
    return rows;
}

std::optional<std::string> NewClipError(const _TITLE_INFO& title, double length, int start, int end)
{
    if (end < start)
        return std::string(clip_text::kEndBeforeStart);
    if (end > length)
        return std::string(clip_text::kEndPastLength);
    // Both ends must map to a sector inside the title's cells; the two checks above only compare
    // numbers.
    if (TitleSecondsToSector(title, length, start) == -1 || TitleSecondsToSector(title, length, end) == -1)
        return std::string(clip_text::kInvalidRange);
    return std::nullopt;
}

_CLIP_INFO NewClip(const _TITLE_INFO& title, double length, int start, int end)
{
    _CLIP_INFO clip;
    // Uses the same lookup NewClipError checked, so neither sector is -1 once it allowed the clip.
    clip.start_sector = TitleSecondsToSector(title, length, start);
    clip.end_sector = TitleSecondsToSector(title, length, end);
    clip.start_second = start;
    clip.end_second = end;
    clip.caption = FormatHms(start) + clip_text::kClipTimesSeparator + FormatHms(end);
    clip.start_time = start;
    clip.end_time = end;
    return clip;
}
