// Where a run's picture stands by its stamp: the run's pictures up to it
// (within its range), its own time and its slider place, over one range and over two ranges with a
// stretch between them, and when a run has reached its last range's end.
#include <vector>

#include <gtest/gtest.h>

#include "convert/clip_window_progress.h"

namespace {

ConversionClip clip(double start, double end, bool checked = true)
{
    ConversionClip c;
    c.start_second = start;
    c.end_second = end;
    c.checked = checked;
    return c;
}

struct Step {
    double stamp;        // the picture's; below 0: the run went through (at_end)
    int pictures;
    double seconds;
    int slider;
    bool reached_end;
};

struct Case {
    const char* name;
    std::vector<ConversionClip> clips;
    int total;
    std::vector<Step> steps;
};

TEST(RunProgressMap, ThePicturesStampGivesItsPlaceInTheRun)
{
    // A 35.75 s title of 25 pictures a second, converted at 25.
    const Case cases[] = {
        {"the whole title",
         {clip(0, 35.75), clip(0, 10.5, false)},
         893,
         {{0, 1, 0, 0, false},
          // A stamp of whole milliseconds less its clock's start, a hair
          // short of the 3rd picture's place.
          {0.613 - 0.533, 3, 0.613 - 0.533, 1, false},
          {20, 501, 20, 280, false},
          // Past a gap of 8 s: the stamp moves on, whatever was delivered.
          {28.04, 702, 28.04, 392, false},
          {35.6, 891, 35.6, 498, false},
          // The source's last picture: the end is reached.
          {35.72, 893, 35.72, 500, true},
          {-1, 893, 35.75, 500, true}}},
        {"two ranges with a stretch between",
         {clip(10, 20), clip(30, 35)},
         375,
         {// The seek lands a little before the range's start.
          {9.5, 1, 9.5, 133, false},
          {15, 126, 15, 210, false},
          {29.5, 251, 29.5, 413, false},
          {33, 326, 33, 462, false},
          {-1, 375, 35, 490, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunProgressMap map(c.clips, 2, 35.75, 25);
        EXPECT_EQ(map.total(), c.total);
        EXPECT_FALSE(map.stamped());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.stamp);
            if (step.stamp < 0)
                map.at_end();
            else
                map.picture_at(step.stamp);
            EXPECT_EQ(map.pictures(), step.pictures);
            EXPECT_DOUBLE_EQ(map.seconds(), step.seconds);
            EXPECT_EQ(map.slider(), step.slider);
            if (step.stamp >= 0) {
                EXPECT_EQ(map.reached_end(), step.reached_end);
            }
        }
    }
}

TEST(RunProgressMap, TheSliderCoversTheTitle)
{
    EXPECT_EQ(RunProgressMap::SliderOf(0, 35.75), 0);
    EXPECT_EQ(RunProgressMap::SliderOf(35.75, 35.75), 500);
    EXPECT_EQ(RunProgressMap::SliderOf(40, 35.75), 500);
    EXPECT_EQ(RunProgressMap::SliderOf(-1, 35.75), 0);
    EXPECT_EQ(RunProgressMap::SliderOf(5, 0), 0);
}

}  // namespace
