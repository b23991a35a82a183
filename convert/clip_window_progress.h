// Where a run's picture stands, read from the picture's own stamp on the
// title's clock: the run's pictures up to it (the gauge and "Converting
// frame n / N"), its place on the slider and its time. Past a gap in the
// data the picture's stamp has moved on as far as the gap took, which a
// count of the pictures delivered never says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/clip_ranges.h"

class RunProgressMap {
public:
    RunProgressMap() = default;
    // The window's clips (the run converts the checked ones, merged, in
    // that order) at the run's frame-rate choice over a title of
    // `title_seconds` whose source shows `source_rate` pictures a second
    // (0 unknown).
    RunProgressMap(const std::vector<ConversionClip>& clips, int frame_rate_choice, double title_seconds,
                   double source_rate);

    // The picture shown now is stamped `seconds`.
    void picture_at(double seconds);
    // A picture was stamped since the run began.
    bool stamped() const { return stamped_; }
    // The last picture stamped lies at the end of the last range: no
    // picture of the source comes after it there (rate conversion may hand
    // out the one before the source's last).
    bool reached_end() const;
    // The run went through all its ranges: it stands at the end of the last.
    void at_end();

    // The run's pictures up to and with the one shown (0 before any).
    int pictures() const { return pictures_; }
    // The run's pictures in all.
    int total() const { return total_; }
    // The title time it stands at, and the slider position (0..500) of it.
    double seconds() const { return seconds_; }
    int slider() const { return SliderOf(seconds_, title_seconds_); }

    // The slider position (0..500) of a title time.
    static int SliderOf(double seconds, double title_seconds);

private:
    int frames(double seconds) const;

    std::vector<ConversionClip> ranges_;
    int frame_rate_choice_ = kFrameRateDefault;
    double title_seconds_ = 0;
    double source_rate_ = 0;
    bool stamped_ = false;
    double last_stamp_ = 0;
    int total_ = 0;
    size_t range_ = 0;        // the range the last picture lay in
    int pictures_ = 0;
    double seconds_ = 0;
};
