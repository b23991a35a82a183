/*
 * Formats the pack stripper's report lines and passes each one to EngineLogLine: a stream's first
 * packet, a navigation pack's cell found or skipped, a run of sectors without a pack header, and
 * the first sequence header's picture size and codes. The stream and cell lines are written only
 * when the state's flags carry kStripFlagReport, and they take their sector position from the
 * state's reader count, or 0 without a reader. The other two lines are logged without that check.
 * The helpers in the anonymous namespace turn stream ids and aspect or rate codes into names.
 */
#include "engine/io/pack_stripper_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/callouts.h"

namespace {

// Named ids come from the switch. Ids 0xC0-0xC7 and 0xE0-0xE7 get a number counted from the start
// of their range, so 0xC2 gives "MPEG1 Audio 2". Every other id gives "other". The result is
// returned as a std::string, so the text in the local buffer outlives the call.
std::string stream_name(int32_t id)
{
    char text[48];
    switch (id) {
    case 0xBC: return "Program Map";
    case 0xBD: return "Private 1";
    case 0xBE: return "Padding";
    case 0xBF: return "Private 2";
    case 0xF0: return "ECM";
    case 0xF1: return "EMM";
    case 0xF2: return "DSMCC";
    case 0xF8: return "ITU-T Rec. H.222.1 type E";
    case 0xFF: return "Program Directory";
    default: break;
    }
    if (id >= 0xC0 && id <= 0xC7) {
        std::snprintf(text, sizeof text, "MPEG1 Audio %u", unsigned(id - 0xC0));
        return text;
    }
    if (id >= 0xE0 && id <= 0xE7) {
        std::snprintf(text, sizeof text, "Video %u", unsigned(id - 0xE0));
        return text;
    }
    return "other";
}

const char* aspect_name(int code)
{
    static const char* const names[] = {"[?] unknown aspect-ratio", "[1] square pixels",
                                        "[2] 4:3 display", "[3] 16:9 display",
                                        "[4] 2.21:1 display"};
    // Codes 1 to 4 index their own name; 0 and anything above 4 fall to entry 0.
    return code >= 1 && code <= 4 ? names[code] : names[0];
}

const char* rate_name(int code)
{
    static const char* const names[] = {
        "[?] unknown frame-rate", "[1] 23.976 (24000/1001) fps", "[2] 24 fps", "[3] 25 fps",
        "[4] 29.97 (30000/1001) fps", "[5] 30 fps", "[6] 50 fps",
        "[7] 59.94 (60000/1001) fps", "[8] 60 fps"};
    // Codes 1 to 8 index their own name; 0 and 9 to 15 fall to entry 0.
    return code >= 1 && code <= 8 ? names[code] : names[0];
}

}  // namespace

// Rounds to whole milliseconds and splits the magnitude into hours, minutes, seconds and
// milliseconds: 3723004.4 rounds to 3723004 and prints as 1:02:03.004. Every call writes into the
// same static buffer, so a result must be used or copied before the next call.
const char* strip_time_text(double milliseconds)
{
    static char text[48];
    const long long rounded = std::llround(milliseconds);
    const long long a = std::llabs(rounded);
    std::snprintf(text, sizeof text, rounded > 0 ? "%lli:%02lli:%02lli.%03lli" : "-%lli:%02lli:%02lli.%03lli",
                  a / 3600000, a / 60000 % 60, a / 1000 % 60, a % 1000);
    return text;
}

void strip_report_stream(const _STRIP_STATE& state, const _STREAM_ENTRY& entry,
                         int32_t stream_id, int32_t sub_id)
{
    if (!(state.flags & kStripFlagReport))
        return;
    char text[160];
    const char* verb = entry.save ? "Saving" : "Found";
    int n;
    if (stream_id == 0xBD)
        n = std::snprintf(text, sizeof text, "%s 0x%02X = %s, sub 0x%02X", verb, unsigned(stream_id),
                          stream_name(stream_id).c_str(), unsigned(sub_id));
    else
        n = std::snprintf(text, sizeof text, "%s 0x%02X = %s", verb, unsigned(stream_id),
                          stream_name(stream_id).c_str());
    std::string line(text, size_t(n));
    // Private stream 1 is saved under its sub-id, so new_id is compared with the sub-id there. A
    // stream saved under a different id gets " -> 0xNN" appended.
    const int32_t own_id = stream_id == 0xBD ? sub_id : stream_id;
    if (entry.save && entry.new_id != own_id) {
        std::snprintf(text, sizeof text, " -> 0x%02X", unsigned(entry.new_id));
        line += text;
    }
    line += " [";
    // The PTS part appears only when a positive first_pts was recorded.
    if (entry.first_pts > 0) {
        line += "PTS ";
        line += strip_time_text(entry.first_pts);
        line += " ";
    }
    std::snprintf(text, sizeof text, "@LBA %u]", unsigned(state.reader ? state.reader->count : 0));
    line += text;
    EngineLogLine(line.c_str());
}

void strip_report_cell(const _STRIP_STATE& state, bool wanted, int32_t vob_id, int32_t cell_id)
{
    if (!(state.flags & kStripFlagReport))
        return;
    char text[96];
    std::snprintf(text, sizeof text, "  %s VOB-ID: %02u/CELL-ID: %02u [@LBA %u]",
                  wanted ? "Found" : "Skipping", unsigned(vob_id), unsigned(cell_id),
                  unsigned(state.reader ? state.reader->count : 0));
    EngineLogLine(text);
}

void strip_report_skipped(uint32_t sectors, int32_t resumed_at)
{
    char text[96];
    std::snprintf(text, sizeof text, "  Skipped %u sector(s) without a pack header [@LBA %u]",
                  unsigned(sectors), unsigned(resumed_at));
    EngineLogLine(text);
}

void strip_report_sequence(uint32_t size_word, uint8_t aspect_rate_byte)
{
    char text[64];
    // The width is the top 12 bits of size_word and the height the next 12 bits: 0x2D0240AB gives
    // 720 by 576. The byte's high nibble is the aspect code and its low nibble the rate code, so
    // 0x23 gives a 4:3 display at 25 fps.
    std::snprintf(text, sizeof text, "  Width = %u", unsigned(size_word >> 20));
    EngineLogLine(text);
    std::snprintf(text, sizeof text, "  Height = %u", unsigned((size_word >> 8) & 0xFFF));
    EngineLogLine(text);
    std::snprintf(text, sizeof text, "  Aspect-ratio = %s", aspect_name(aspect_rate_byte >> 4));
    EngineLogLine(text);
    std::snprintf(text, sizeof text, "  Frame-rate = %s", rate_name(aspect_rate_byte & 15));
    EngineLogLine(text);
}
