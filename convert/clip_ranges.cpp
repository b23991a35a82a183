#include "convert/clip_ranges.h"

#include <cstddef>

namespace {

bool overlaps(const ConversionClip& a, const ConversionClip& b)
{
    return a.start_second <= b.end_second && a.end_second >= b.start_second;
}

// `into` takes the smaller start and the larger end, each with its sector;
// on equal seconds `into` keeps its own.
void absorb(ConversionClip& into, const ConversionClip& other)
{
    if (other.start_second < into.start_second) {
        into.start_second = other.start_second;
        into.start_sector = other.start_sector;
    }
    if (other.end_second > into.end_second) {
        into.end_second = other.end_second;
        into.end_sector = other.end_sector;
    }
}

}  // namespace

void MergeCheckedClips(const std::vector<ConversionClip>& clips, std::vector<ConversionClip>* ranges)
{
    ranges->clear();
    for (const ConversionClip& clip : clips) {
        if (!clip.checked)
            continue;
        size_t absorbing = ranges->size();
        for (size_t i = 0; i < ranges->size();) {
            if (!overlaps(clip, (*ranges)[i])) {
                ++i;
                continue;
            }
            if (absorbing == ranges->size()) {
                absorb((*ranges)[i], clip);
                absorbing = i;
                ++i;
                continue;
            }
            // A further overlapping range swallows the one found before it.
            absorb((*ranges)[i], (*ranges)[absorbing]);
            ranges->erase(ranges->begin() + std::ptrdiff_t(absorbing));
            absorbing = i - 1;
            // `i` now names the next range: the list moved down by one.
        }
        if (absorbing == ranges->size())
            ranges->push_back(clip);
    }
}

int SecondsToFrames(double seconds, int frame_rate_choice)
{
    if (frame_rate_choice < 0 || frame_rate_choice >= kFrameRateCount)
        frame_rate_choice = kFrameRateDefault;
    const FrameRate rate = FrameRateTable[frame_rate_choice];
    // A range's length is the difference of its ends, which lies a last
    // bit below the whole count it stands for (3.9 - 3.5 s at 25 a second
    // is 9.99999...): a millionth of a picture is that rounding.
    const double frames = seconds * rate.num / rate.den + 1e-6;
    if (!(frames > 1e-6))
        return 0;
    return frames >= 2147483647.0 ? 2147483647 : int(frames);
}
