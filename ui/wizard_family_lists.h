// What the option wizard offers per profile family: containers and encoders
// looked up once per process in the installed libraries, and the fixed
// lists of rates, sizes and names the family pages show. No Qt.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include "convert/output_profile_pages.h"

struct AVCodec;
struct AVOutputFormat;

struct FamilyLists {
    std::vector<const AVOutputFormat*> formats;
    std::vector<const AVCodec*> video_codecs;   // each encoder once
    std::vector<const AVCodec*> audio_codecs;
};

// The family's lists, built from the libraries' registries on first use.
const FamilyLists& GetFamilyLists(ProfileFamily family);
// How many times a family's lists were built from the registries.
int FamilyListBuilds();
// Releases every list that was built; the next use builds it again.
void OptionFormUnitExit();

// Every registered container whose name sorts after "000", once per name
// (the first in the library's order), sorted by name in byte order.
std::vector<const AVOutputFormat*> AllOutputFormats();
// "name - long name", as the format lists show a container.
std::string FormatListText(const AVOutputFormat* format);

// The targets a family offers (none for most families), and every target.
std::vector<const char*> FamilyTargets(ProfileFamily family);
extern const char* const kAllTargets[12];

// The fixed lists of the family pages.
extern const char* const kVideoBitrates[3];
struct FrameRateItem {
    const char* text;
    AVRational rate;
};
extern const FrameRateItem kFrameRateItems[3];
struct FrameSizeItem {
    const char* text;
    const char* size;   // as the frame-size parser reads it
};
extern const FrameSizeItem kFrameSizeItems[14];
// The MPEG-1 family stops before the last entry (448 kbit/s).
extern const char* const kAudioBitrates[15];
extern const char* const kSampleRates[5];
struct ChannelItem {
    const char* text;
    int channels;
};
extern const ChannelItem kChannelItems[3];
struct PixelFormatItem {
    const char* text;
    AVPixelFormat format;
};
extern const PixelFormatItem kPixelFormatItems[2];
// An item's position + 1 is the job's motion-estimation method.
extern const char* const kMotionEstimationNames[6];
struct PadColourItem {
    const char* text;
    unsigned colour;    // 0x00BBGGRR
};
extern const PadColourItem kPadColourItems[16];

int AudioBitrateCount(ProfileFamily family);
// Audio-only families: the "Disable Video" box is checked and locked.
bool FamilyHasNoVideo(ProfileFamily family);
