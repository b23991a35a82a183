#include "convert/clip_window_progress.h"

#include <algorithm>
#include <cmath>

#include "convert/clip_ranges.h"

namespace {

// The slider's steps over the title.
constexpr int kSliderMaximum = 500;
// A range's first picture after its seek may lie a little before its
// start: the seek lands by the cells' sector-to-time proportion.
constexpr double kSeekSlack = 1.0;
// Stamps are whole milliseconds, and a place is the difference of two
// clocks: half a millisecond keeps a picture on a whole picture's place
// from reading as the one before.
constexpr double kStampSlack = 0.0005;

}  // namespace

RunProgressMap::RunProgressMap(const std::vector<ConversionClip>& clips, int frame_rate_choice, double title_seconds,
                               double source_rate)
    : frame_rate_choice_(std::clamp(frame_rate_choice, 0, kFrameRateCount - 1)),
      title_seconds_(title_seconds),
      source_rate_(source_rate)
{
    MergeCheckedClips(clips, &ranges_);
    double seconds = 0;
    for (const ConversionClip& range : ranges_)
        seconds += range.end_second - range.start_second;
    // The run's own total (its clip_total), by the same rule.
    total_ = SecondsToFrames(seconds, frame_rate_choice_);
    if (!ranges_.empty())
        seconds_ = ranges_.front().start_second;
}

int RunProgressMap::frames(double seconds) const { return SecondsToFrames(std::max(seconds, 0.0), frame_rate_choice_); }

void RunProgressMap::picture_at(double seconds)
{
    if (ranges_.empty())
        return;
    stamped_ = true;
    last_stamp_ = seconds;
    // The ranges are read in order: a later one holds the picture once it
    // lies inside it; until then the one being read does.
    for (size_t i = range_ + 1; i < ranges_.size(); ++i) {
        if (seconds >= ranges_[i].start_second - kSeekSlack && seconds < ranges_[i].end_second) {
            range_ = i;
            break;
        }
    }
    int before = 0;
    for (size_t i = 0; i < range_; ++i)
        before += frames(ranges_[i].end_second - ranges_[i].start_second);
    const ConversionClip& range = ranges_[range_];
    const int in_range = frames(range.end_second - range.start_second);
    // The picture itself counts once it is shown.
    pictures_ =
        std::clamp(before + std::min(frames(seconds - range.start_second + kStampSlack) + 1, in_range), 0, total_);
    // The place is the picture's own, even a little outside its range.
    seconds_ = std::max(seconds, 0.0);
}

bool RunProgressMap::reached_end() const
{
    if (!stamped_ || ranges_.empty() || range_ + 1 != ranges_.size())
        return false;
    const double target = FrameRateTable[frame_rate_choice_].value();
    const double slack = 1.0 / target + (source_rate_ > 0 ? 1.0 / source_rate_ : 1.0 / target);
    // A thousandth for the stamps' whole milliseconds.
    return last_stamp_ >= ranges_.back().end_second - slack - 0.001;
}

void RunProgressMap::at_end()
{
    if (ranges_.empty())
        return;
    range_ = ranges_.size() - 1;
    pictures_ = total_;
    seconds_ = ranges_.back().end_second;
}

int RunProgressMap::SliderOf(double seconds, double title_seconds)
{
    if (title_seconds <= 0)
        return 0;
    return int(std::clamp(std::lround(seconds * kSliderMaximum / title_seconds), 0L, long(kSliderMaximum)));
}
