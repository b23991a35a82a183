// Which picture of an intact title a shown picture is, and so its own time:
// libavcodec decodes every picture of the title's VOB, each keeps its time
// stamp (from the first picture the file shows) and a small grey thumbnail, and a shown
// picture is the one whose thumbnail is nearest. The truth of the window's
// place, from what the user sees and from no code of ours.
#pragma once

#include <string>
#include <vector>

#include <QImage>

class PictureClockOracle {
public:
    explicit PictureClockOracle(const std::string& vob);
    bool ok() const { return !pictures_.empty(); }
    // The time of the picture `shown` is; `distance` gets how near it came
    // (mean grey difference over the thumbnail, 0..255).
    double time_of(const QImage& shown, double* distance = nullptr) const;
    // The last picture's time.
    double last_time() const;
    int count() const { return int(pictures_.size()); }
    // Whether `seconds` is the time of one of the pictures (to a
    // millisecond and a half: stamps are read in whole milliseconds).
    bool is_picture_time(double seconds) const;

private:
    struct Picture {
        double time = 0;
        std::vector<double> thumbnail;
    };
    std::vector<Picture> pictures_;
};
