// A loose file's cell: what lies after the last pack's data is the file's
// end (recorders pad with zeros), not a loss, unless the file is a DVD's
// VOB whose navigation packs say its video goes on, or lost data lies
// between its last picture and later time stamps of its own.
#include "engine/dvd_scan_extent.h"

#include <algorithm>
#include <cmath>

#include "engine/dvd_internal.h"

namespace {

// How far a picture found may lie outside the times its VOB's navigation
// packs give (reordered pictures, rounding of the authoring tool).
constexpr int64_t kVobSlackMs = 1000;

// A DVD's navigation packs say where their VOB's video starts and ends. A
// damaged pack may say anything, so their word counts only where two in a
// row agree and the pictures found lie within it.
bool vob_word_holds(const LooseFileFacts& file)
{
    const VobTimes& vob = file.last_vob;
    return vob.packs >= 2 && vob.start_ms >= 0 && vob.end_ms > vob.start_ms &&
           file.last_picture_ms >= vob.start_ms - kVobSlackMs && file.last_picture_ms <= vob.end_ms + kVobSlackMs;
}

bool same_vob(const VobTimes& a, const VobTimes& b)
{
    return a.packs > 0 && b.packs > 0 && a.vob_id == b.vob_id && a.start_ms == b.start_ms && a.end_ms == b.end_ms;
}

// Where the pictures found end on the last clock base: past the latest
// time stamp by a picture, or further where the frames counted since the
// base began say so (a packet holding several pictures stamps the first
// alone, so the last pictures found may have no stamp of their own).
double found_end_seconds(const LooseFileFacts& file, double picture)
{
    const double stamped = double(file.last_picture_ms) / 1000.0 + picture;
    if (file.last_base_first_ms < 0)
        return stamped;
    return std::max(stamped, double(file.last_base_first_ms) / 1000.0 + file.last_base_frames * picture);
}

// The seconds of video the file's end lacks by its VOB's word: up to the
// next file's first picture where that file carries on the same VOB (the
// parts of a title set), else up to the VOB's end. Less than two pictures
// is rounding, not a loss.
double lost_at_end(const LooseFileFacts& file, const LooseFileFacts* next, double picture, bool data_to_end)
{
    if (file.last_picture_ms < 0 || !vob_word_holds(file))
        return 0;
    const double found_end = found_end_seconds(file, picture);
    double lost = 0;
    if (next && same_vob(file.last_vob, next->first_vob)) {
        if (next->first_picture_ms < 0)
            return 0;
        lost = double(next->first_picture_ms) / 1000.0 - found_end;
    } else {
        // A part that fills a disc's part size, its data to its end, is
        // whole: its VOB goes on in the part after it, which was not given.
        if (data_to_end && file.sectors >= kVobPartSectors - kVobPartSlackSectors)
            return 0;
        // Where nothing was lost after the last picture and the file's own
        // sound runs to the VOB's end, that end is the sound's, not the
        // pictures': an authoring tool ends the VOB with whichever stream
        // ends last.
        const double sound_end = file.last_stamp_ms >= 0 && file.gap_sectors_after_last_picture <= 0
                                     ? double(file.last_stamp_ms) / 1000.0
                                     : found_end;
        lost = double(file.last_vob.end_ms) / 1000.0 - std::max(found_end, sound_end);
    }
    return lost > 2 * picture ? lost : 0;
}

// The seconds of video the file's end lacks by its own clock: where the
// reader passed over lost data after the last picture found, the sound
// stamped after it, or a pack's clock reference (a multiplexer's closing
// padding pack), in the file's last sectors says the video went on at
// least that far. Less than two pictures is rounding, not a loss.
double lost_before_last_stamp(const LooseFileFacts& file, double picture)
{
    const int64_t last_ms = std::max(file.last_stamp_ms, file.last_clock_ms);
    if (file.last_picture_ms < 0 || last_ms < 0 || file.gap_sectors_after_last_picture <= 0)
        return 0;
    const double lost = double(last_ms) / 1000.0 - found_end_seconds(file, picture);
    return lost > 2 * picture ? lost : 0;
}

// A lost head's seconds by the file's own time code, up to the first GOP
// found; -1 where it does not measure it. An encoder's time code counts
// from its first picture, and a multiplexer's clock from about its first
// pack: where the two agree that the first picture was stamped within the
// decoder's buffer delay of the clock's start, the GOP's time code is the
// time its data lost before it. A time code of the day, or a clock taken
// from a broadcast, agrees with nothing, and the sectors' share is all
// there is to go by.
double head_by_time_code(const LooseFileFacts& file, double picture)
{
    if (file.first_gop_code_ms < 0 || file.first_gop_stamp_ms < 0 || file.first_picture_ms < 0)
        return -1;
    const int64_t origin_ms = file.first_gop_stamp_ms - file.first_gop_code_ms;
    if (double(origin_ms) < -picture * 500 || origin_ms > kBufferDelayMs)
        return -1;
    return double(file.first_gop_code_ms) / 1000.0;
}

}  // namespace

// The 25 bits: drop-frame flag, hours, minutes, marker, seconds, pictures.
// Time codes count whole pictures at the
// nominal rate (30 for 29.97); a drop-frame one skips two picture numbers
// a minute (four at 60), but not every tenth minute.
int64_t mpeg_time_code_ms(uint32_t code, double rate)
{
    const int64_t nominal = std::llround(rate);
    const bool drop = (code >> 24) & 1;
    const int64_t hours = (code >> 19) & 31, minutes = (code >> 13) & 63, seconds = (code >> 6) & 63;
    const int64_t pictures = code & 63;
    const bool marker = (code >> 12) & 1;
    if (nominal <= 0 || !marker || hours > 23 || minutes > 59 || seconds > 59 || pictures >= nominal)
        return -1;
    const int64_t all_minutes = hours * 60 + minutes;
    int64_t count = (all_minutes * 60 + seconds) * nominal + pictures;
    if (drop && nominal % 30 == 0)
        count -= nominal / 15 * (all_minutes - all_minutes / 10);
    return std::llround(double(count) * 1000.0 / rate);
}

// The pictures found count only those the damage left; where their time
// stamps span more than two pictures beyond them, the span is the file's
// time. Sectors before its first pack (a zeroed or garbage head) hold the
// time the first GOP found says came before it, where the file's clock
// agrees; else the share of the file's time the rest of its data holds
// per sector. The cell ends a
// sector past the last one holding a start code, which a 2324-byte MPEG-1
// pack may spill into, unless the file's VOB says its video goes on (or
// its own sound stamped past a lost stretch after the last picture): then
// the lost time counts, and the sectors that held it stay in the cell (a
// zeroed or garbled stretch after the last picture), or where there are
// none (a file cut short) the cell reaches past the file by what they
// would take at the rate of the data found. Only the title's last file
// can reach past its end (the next file's sectors follow it); an earlier
// one keeps the lost time alone.
LooseFileExtent loose_file_extent(const LooseFileFacts& file, const LooseFileFacts* next)
{
    LooseFileExtent out;
    out.cell_sectors = std::max<int64_t>(1, file.sectors);
    out.seconds = dvd_frames_to_seconds(file.frames, file.rate);
    if (file.first_pack < 0 || file.last_data < file.first_pack)
        return out;
    const int64_t data_end = std::clamp<int64_t>(int64_t(file.last_data) + 2, 1, out.cell_sectors);
    const double picture = file.rate > 0 ? 1.0 / file.rate : 0;
    const double clocked = double(file.clock_ms) / 1000.0;
    if (clocked > out.seconds + 2 * picture)
        out.seconds = clocked;
    if (file.first_pack > 0 && data_end > file.first_pack) {
        // A time code of zero says the first GOP found is the file's first:
        // what lies before it held no pictures.
        const double head = head_by_time_code(file, picture);
        if (head >= 0) {
            // Pictures found before that GOP (the tail of one whose start
            // was lost) lie after the lost sectors.
            const double before_gop =
                std::max(double(file.first_gop_stamp_ms - file.first_picture_ms) / 1000.0, 0.0);
            out.seconds += std::max(head - before_gop, 0.0);
            out.head_sectors = file.first_pack;
            out.head_seconds = head;
        } else {
            out.seconds += out.seconds * double(file.first_pack) / double(data_end - file.first_pack);
        }
    }
    double lost = lost_at_end(file, next, picture, data_end >= out.cell_sectors);
    if (lost <= 0)
        lost = lost_before_last_stamp(file, picture);
    if (lost <= 0) {
        out.cell_sectors = data_end;
        return out;
    }
    const double found = out.seconds;
    out.seconds += lost;
    out.lost_tail_seconds = lost;
    const int64_t held = out.cell_sectors - data_end + file.gap_sectors_after_last_picture;
    if (held > 0 || next || found <= 0)
        return out;
    // No part file is longer than a disc's part size.
    const int64_t cut = std::llround(double(data_end) * lost / found);
    out.cell_sectors = std::min(data_end + cut, std::max(kVobPartSectors, data_end));
    return out;
}
