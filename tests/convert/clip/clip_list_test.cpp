// The clip list without the window: times as text, sectors of times, the
// default rows of a title and the checks of a new clip.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/clip_list.h"

namespace {

// A title with the cells' seconds; cell i covers sectors i x 1000 .. i x 1000 + 999.
struct Title {
    explicit Title(std::vector<double> seconds)
    {
        cells.resize(seconds.size());
        for (size_t i = 0; i < seconds.size(); ++i)
            cells[i] = _CELL_INFO{uint32_t(i * 1000), uint32_t(i * 1000 + 999), 1, uint8_t(i + 1), 0x11, 0,
                                  seconds[i]};
        info.cell_count = int32_t(cells.size());
        info.cells = cells.empty() ? nullptr : cells.data();
    }
    std::vector<_CELL_INFO> cells;
    _TITLE_INFO info{};
};

struct Row {
    std::string caption;
    int32_t start_sector, end_sector, start_second, end_second;
    bool checked;
    double start_time, end_time;
};

std::vector<Row> rows_of(const std::vector<_CLIP_INFO>& clips)
{
    std::vector<Row> rows;
    for (const auto& c : clips)
        rows.push_back({c.caption, c.start_sector, c.end_sector, c.start_second, c.end_second, c.checked,
                        c.start_time, c.end_time});
    return rows;
}

bool operator==(const Row& a, const Row& b)
{
    return a.caption == b.caption && a.start_sector == b.start_sector && a.end_sector == b.end_sector &&
           a.start_second == b.start_second && a.end_second == b.end_second && a.checked == b.checked &&
           a.start_time == b.start_time && a.end_time == b.end_time;
}

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.caption << ", " << r.start_sector << "-" << r.end_sector << ", " << r.start_second << "-"
        << r.end_second << ", " << r.checked << ", " << r.start_time << "-" << r.end_time << "}";
}

TEST(ClipList, FormatHmsAndParseHms)
{
    EXPECT_EQ(FormatHms(0), "00:00:00");
    EXPECT_EQ(FormatHms(50), "00:00:50");
    EXPECT_EQ(FormatHms(3 * 3600 + 25 * 60 + 7), "03:25:07");
    EXPECT_EQ(FormatHms(100 * 3600), "100:00:00");
    EXPECT_EQ(ParseHms("00:00:50"), 50);
    EXPECT_EQ(ParseHms("01:02:03"), 3723);
    EXPECT_EQ(ParseHms("  :05:  "), 300);
    EXPECT_EQ(ParseHms("99:99:99"), 99 * 3600 + 99 * 60 + 99);
    EXPECT_EQ(ParseHms("00:00:0x"), std::nullopt);
    EXPECT_EQ(ParseHms("00:00:00:00"), std::nullopt);
    EXPECT_EQ(ParseHms("123456789012:00:00"), std::nullopt);
}

TEST(ClipList, SecondsToSectorWalksTheCells)
{
    const Title title({10.5, 20.25, 5.0});
    const double length = 35.75;
    struct Case {
        double seconds;
        int32_t sector;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0},                               // the first cell's first sector
             {5.25, 499},                          // half of cell 0: trunc(999 x 0.5)
             {10.4999, 998},
             {10.5, 1000},                         // cell 1 starts
             {20.625, 1000 + 499},                 // half of cell 1
             {30.75, 2000},
             {35.7, 2000 + int32_t(999 * (4.95 / 5.0))},
             {35.75, -1},                          // exactly the length: no cell holds it
             {35.76, -1},                          // past the length
             {-0.5, -1},                           // before the start
         }) {
        EXPECT_EQ(TitleSecondsToSector(title.info, length, c.seconds), c.sector) << c.seconds;
    }
    // A length above the cells' sum still ends with the last cell.
    EXPECT_EQ(TitleSecondsToSector(title.info, 40, 38), -1);
    const Title empty({});
    EXPECT_EQ(TitleSecondsToSector(empty.info, 6, 0), -1);
}

TEST(ClipList, DefaultRowsOfThreeCells)
{
    const Title title({10.5, 20.25, 5.0});
    const std::vector<Row> expected{
        {"Convert All", 0, 2799, 0, 35, true, 0, 35.75},  // the sector at 34.75 s
        {"Chapter #0 ", 0, 999, 0, 9, false, 0, 10.5},
        {"Chapter #1 ", 1000, 1999, 10, 29, false, 10.5, 30.75},
        {"Chapter #2 ", 2000, 2999, 30, 34, false, 30.75, 35.75},
    };
    EXPECT_EQ(rows_of(DefaultClipRows(&title.info, 35.75, true)), expected);
}

TEST(ClipList, DefaultRowsWithoutAnOpenTitleOrCells)
{
    const Title title({10.5, 20.25, 5.0});
    // Not open: no sector for "Convert All"'s end.
    EXPECT_EQ(DefaultClipRows(&title.info, 35.75, false)[0].end_sector, 0);
    // Shorter than a second: the end is in the first second, not before it.
    const Title short_title({0.4});
    const std::vector<Row> short_rows{
        {"Convert All", 0, 0, 0, 0, true, 0, 0.4},
        {"Chapter #0 ", 0, 999, 0, 0, false, 0, 0.4},
    };
    EXPECT_EQ(rows_of(DefaultClipRows(&short_title.info, 0.4, true)), short_rows);
    const Title no_cells({});
    EXPECT_EQ(rows_of(DefaultClipRows(&no_cells.info, 6, true)),
              (std::vector<Row>{{"Convert All", 0, 0, 0, 6, true, 0, 6}}));
    EXPECT_EQ(rows_of(DefaultClipRows(nullptr, 6, false)),
              (std::vector<Row>{{"Convert All", 0, 0, 0, 6, true, 0, 6}}));
}

TEST(ClipList, NewClipChecks)
{
    const Title title({100, 50});
    const double length = 150;
    struct Case {
        int start, end;
        const char* error;  // null: accepted
    };
    for (const Case& c : std::vector<Case>{
             {60, 60, nullptr},
             {0, 149, nullptr},
             {120, 60, "Ending time of clip is earlier than beginning time of clip!"},
             {0, 151, "Ending time is larger than total video play time!"},
             {0, 150, "Invalid range of clip time!"},   // the end at the length has no sector
             {151, 140, "Ending time of clip is earlier than beginning time of clip!"},
         }) {
        const auto error = NewClipError(title.info, length, c.start, c.end);
        if (c.error)
            EXPECT_EQ(error, std::optional<std::string>(c.error)) << c.start << "-" << c.end;
        else
            EXPECT_EQ(error, std::nullopt) << c.start << "-" << c.end;
    }
    EXPECT_EQ(rows_of({NewClip(title.info, length, 60, 120)}),
              (std::vector<Row>{{"00:01:00 - 00:02:00", 599, 1399, 60, 120, false, 60, 120}}));
}

}  // namespace
