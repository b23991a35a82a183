// Units written by spumux and by ffmpeg's dvdsub encoder, decoded here and by
// libavcodec's dvdsub decoder, compared pixel by pixel in picture
// coordinates after mapping libavcodec's output through the unit's colour
// and contrast maps and the title palette.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"
#include "tests/engine/subpic/lav_dvdsub.h"
#include "tests/engine/subpic/subpic_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/pes_extract.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;

// libavcodec gets a palette whose entry i is the grey i x 0x11, so each
// output colour names the palette index the unit's colour map chose.
std::string index_palette()
{
    std::string text;
    for (int i = 0; i < 16; ++i) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "%06x", i * 0x111111);
        if (i)
            text += ",";
        text += entry;
    }
    return text;
}

int word_at(const std::vector<uint8_t>& unit, size_t at)
{
    return at + 1 < unit.size() ? unit[at] << 8 | unit[at + 1] : -1;
}

// The title time the demultiplexer hands over for a PTS: milliseconds,
// truncated, in seconds.
double time_base_of(int64_t pts)
{
    return static_cast<double>(pts / 90) * 0.001;
}

struct OracleCase {
    const char* name;
    const char* file;
    int stream;
    int units;          // units the stream holds
};

// Compares the overlay planes of the unit just parsed with libavcodec's
// decode of the same bytes. Returns the number of visible pixels.
int compare_with_libavcodec(const SpuUnit& unit, int index)
{
    LavSubpicture lav = lav_decode_dvdsub(unit.bytes, index_palette());
    EXPECT_TRUE(lav.ok) << "unit " << index;
    const SubpicUnit& ours = g_subpic.unit;
    EXPECT_TRUE(ours.on_hand);
    if (!lav.ok || !ours.on_hand)
        return 0;
    // libavcodec may crop transparent borders, never widen the area.
    EXPECT_GE(lav.x, ours.x1);
    EXPECT_GE(lav.y, ours.y1);
    EXPECT_LE(lav.x + lav.width - 1, ours.x2);
    EXPECT_LE(lav.y + lav.height - 1, ours.y2);

    uint8_t palette[16][3];
    subpic_test_palette(palette);
    int mismatches = 0;
    int visible = 0;
    for (int py = ours.y1; py <= ours.y2 && py < kHeight; ++py) {
        for (int px = ours.x1; px <= ours.x2 && px < kWidth; ++px) {
            size_t at = static_cast<size_t>(py) * kWidth + px;
            int alpha = g_subpic.planes.alpha[at];
            bool inside = px >= lav.x && px < lav.x + lav.width && py >= lav.y && py < lav.y + lav.height;
            int want_alpha = 0;
            int want[3] = {-1, -1, -1};   // Y, Cb, Cr
            if (inside) {
                uint32_t argb = lav.palette.at(lav.indices[(py - lav.y) * lav.width + (px - lav.x)]);
                int lav_alpha = static_cast<int>(argb >> 24);
                EXPECT_EQ(lav_alpha % 17, 0);
                want_alpha = lav_alpha / 17 * 16;
                int entry = static_cast<int>(argb & 0xFF) / 0x11;
                want[0] = palette[entry][0];
                want[1] = palette[entry][2];
                want[2] = palette[entry][1];
            }
            bool same = alpha == want_alpha;
            if (inside)
                same = same && g_subpic.planes.y[at] == want[0] && g_subpic.planes.cb[at] == want[1] &&
                       g_subpic.planes.cr[at] == want[2];
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "unit " << index << " pixel (" << px << "," << py << "): alpha "
                              << alpha << " want " << want_alpha << ", Y " << int(g_subpic.planes.y[at])
                              << " want " << want[0];
            visible += alpha != 0;
        }
    }
    EXPECT_EQ(mismatches, 0) << "unit " << index;
    // Nothing outside the area.
    int outside = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
            if ((px < ours.x1 || px > ours.x2 || py < ours.y1 || py > ours.y2) &&
                g_subpic.planes.alpha[static_cast<size_t>(py) * kWidth + px] != 0)
                ++outside;
    EXPECT_EQ(outside, 0) << "unit " << index;
    return visible;
}

void expect_display_times(const SpuUnit& unit, int index)
{
    // The raw delays, read here by following the sequence links.
    int control = word_at(unit.bytes, 2);
    int first_delay = word_at(unit.bytes, control);
    int next = word_at(unit.bytes, control + 2);
    double base = time_base_of(unit.pts);
    EXPECT_DOUBLE_EQ(g_subpic.unit.display_start, base + first_delay / 88.0) << "unit " << index;
    if (next != control) {
        int stop_delay = word_at(unit.bytes, next);
        EXPECT_DOUBLE_EQ(g_subpic.unit.display_stop, base + stop_delay / 88.0 + 0.3) << "unit " << index;
    } else {
        EXPECT_TRUE(std::isinf(g_subpic.unit.display_stop)) << "unit " << index;
    }
}

void check_writer(const OracleCase& c)
{
    auto data = pes_read_file(fixture_path(c.file));
    ASSERT_TRUE(data.has_value());
    auto packets = pes_extract_private1(*data, 0x20 + c.stream);
    auto units = pes_gather_spu_units(packets);
    ASSERT_EQ(static_cast<int>(units.size()), c.units);

    subpic_test_open(kWidth, kHeight);
    int checked = 0;
    size_t split = 1;
    for (const auto& packet : packets) {
        subpic_begin_packet(packet.has_pts, time_base_of(packet.pts));
        // Each payload in two pieces, as the demultiplexer hands over one
        // that crosses its input chunk's end.
        size_t cut = std::min(packet.payload.size(), split);
        split = split * 7 % 2039 + 1;
        subpic_add_data(packet.payload.data(), static_cast<int>(cut));
        subpic_add_data(packet.payload.data() + cut, static_cast<int>(packet.payload.size() - cut));
        while (checked < g_subpic.counters.units_parsed && checked < c.units) {
            // Only the last unit parsed is in the planes.
            if (checked + 1 == g_subpic.counters.units_parsed) {
                int visible = compare_with_libavcodec(units[checked], checked);
                EXPECT_GT(visible, 1000) << "unit " << checked;
                expect_display_times(units[checked], checked);
            }
            ++checked;
        }
    }
    EXPECT_EQ(g_subpic.counters.units_parsed, c.units);
    EXPECT_EQ(g_subpic.counters.units_dropped, 0);
}

const OracleCase kWriters[] = {
    {"Spumux", "spu/spumux.vob", 0, 2},
    {"SpumuxThirdStream", "spu/spumux.vob", 2, 1},
    {"FfmpegDvdsub", "spu/ffdvdsub.vob", 0, 2},
    // Another set of spumux units (made from RGBA pictures), as muxed and as
    // authored by dvdauthor, which renumbers the colours.
    {"SpumuxBar", "subs.mpg", 0, 2},
    {"SpumuxInsetBox", "subs.mpg", 1, 1},
    {"DvdauthorVob", "subs/VIDEO_TS/VTS_01_1.VOB", 1, 1},
};

TEST(SubpicOracle, UnitsOfBothWritersMatchLibavcodecPixelForPixel)
{
    for (const OracleCase& c : kWriters) {
        SCOPED_TRACE(c.name);
        check_writer(c);
    }
}

// The box: white fill, red 3-pixel outline, area (100,450)-(399,489). Every
// outline row, drawn by spumux as one end-of-line code, must be visible
// across the whole area width.
TEST(SubpicOracleBox, OutlineRowsAreWhole)
{
    auto data = pes_read_file(fixture_path("spu/spumux.vob"));
    ASSERT_TRUE(data.has_value());
    auto packets = pes_extract_private1(*data, 0x22);
    subpic_test_open(kWidth, kHeight);
    for (const auto& packet : packets) {
        subpic_begin_packet(packet.has_pts, time_base_of(packet.pts));
        subpic_add_data(packet.payload.data(), static_cast<int>(packet.payload.size()));
    }
    ASSERT_EQ(g_subpic.counters.units_parsed, 1);
    const SubpicUnit& unit = g_subpic.unit;
    EXPECT_EQ(unit.x1, 100);
    EXPECT_EQ(unit.x2, 399);
    EXPECT_EQ(unit.y1, 450);
    EXPECT_EQ(unit.y2, 489);
    for (int row : {450, 451, 452, 487, 488, 489}) {
        int visible = 0;
        for (int x = 100; x <= 399; ++x)
            visible += subpic_test_alpha(x, row) != 0;
        EXPECT_EQ(visible, 300) << "row " << row;
    }
    EXPECT_EQ(unit.band_first, 450);
    EXPECT_EQ(unit.band_last, 489);
}

}  // namespace
