// The option wizard's rules on a job, as plain functions over tables: what
// each value control stores, what it shows, and which values it refuses.
// The window reads its controls and calls these; tests call them directly.
// Every Store* function leaves the job untouched when it refuses a value and
// returns the message to show ("" when the value was taken).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

#include "convert/job_options.h"

// How a spin edit's value becomes a field value (and back for display).
enum class NumberStore {
    Int,          // (int)value
    Thousands,    // (int)value x 1000: kbit/s to bit/s
    Kibibits,     // (int)(value x 1024): the buffer size in kbit
    Lambda,       // (int)(value x 118): quantiser to lambda
    Real,         // value, into a float field
};

enum class NumberCheck {
    None,
    Squish,         // 0.0 to 99.0, only while checked
    BFrames,        // 0 to 8, only while checked; 0 is no B-frames
    QuantScale,     // (int)value 1 to 31
    Scale,          // 0 (off) or 0.01 to 255
    MacroblockLambda,  // 1 <= value x 118 <= 32767
};

struct NumberRule {
    const char* check;      // the check box of the pair, null when none
    const char* spin;       // the spin edit's object name
    NumberStore store;
    int JobOptionsFields::*int_field;
    float JobOptionsFields::*float_field;
    double off;             // stored while the check box is unchecked
    double low, high;       // the spin edit's range
    NumberCheck range;
    const char* message;
};

inline constexpr int kNumberRuleCount = 37;
extern const NumberRule kNumberRules[kNumberRuleCount];
const NumberRule* FindNumberRule(const std::string& spin);
bool IsRealNumber(const NumberRule& rule);

std::string StoreNumber(const NumberRule& rule, _JOB_OPTIONS* job, bool checked, double value);
// Whether the pair's check box shows checked, and the value the spin shows.
bool NumberChecked(const NumberRule& rule, const _JOB_OPTIONS& job);
double ShownNumber(const NumberRule& rule, const _JOB_OPTIONS& job);

// The pass number: 1 or 2.
std::string StorePass(_JOB_OPTIONS* job, double value);

// Named encoder options with a value, behind a check box.
struct NamedValueRule {
    const char* check;
    const char* spin;
    const char* name;
    bool real;
};
inline constexpr int kNamedValueRuleCount = 17;
extern const NamedValueRule kNamedValueRules[kNamedValueRuleCount];
const NamedValueRule* FindNamedValueRule(const std::string& spin);
std::string StoreNamedValue(const NamedValueRule& rule, _JOB_OPTIONS* job, bool checked, double value);
// The value the spin shows: the stored text read as a number, 0 when absent.
double ShownNamedValue(const NamedValueRule& rule, const _JOB_OPTIONS& job);

// Named encoder options that are on or off.
struct NamedSwitchRule {
    const char* check;
    const char* name;
};
inline constexpr int kNamedSwitchRuleCount = 20;
extern const NamedSwitchRule kNamedSwitchRules[kNamedSwitchRuleCount];
void StoreNamedSwitch(const char* name, _JOB_OPTIONS* job, bool on);

// Check boxes that store 1 or 0.
struct FlagRule {
    const char* check;
    int JobOptionsFields::*field;
};
inline constexpr int kFlagRuleCount = 7;
extern const FlagRule kFlagRules[kFlagRuleCount];

// Free texts: the four metadata edits store what they show (empty included).
struct TextRule {
    const char* edit;
    std::string JobOptionsFields::*field;
};
extern const TextRule kMetadataRules[4];
// Texts behind a check box: the rate-control override and the two matrices.
struct PairTextRule {
    const char* check;
    const char* edit;
    std::string JobOptionsFields::*field;
};
extern const PairTextRule kPairTextRules[3];

// The leading decimal number of a text (after blanks), 0 when there is none
// or it does not fit an int.
int LeadingNumber(const std::string& text);
// kbit/s text to a bit rate; refuses 0 and anything that overflows.
std::string StoreBitRate(int JobOptionsFields::*field, _JOB_OPTIONS* job, const std::string& text,
                         const char* message);

// The target a job's container and rate stand for ("ntsc-dvd"), or "".
std::string DerivedTargetText(const _JOB_OPTIONS& job);
// The job's frame rate, when it has one (a base of 0 or less is none).
std::optional<AVRational> JobFrameRate(const _JOB_OPTIONS& job);

// A rate chosen from the list (exact) or typed (parsed); a refused text
// leaves the job's rate.
std::string StoreFrameRate(_JOB_OPTIONS* job, const std::optional<AVRational>& item, const std::string& text);
// A size chosen from the list (its size text) or typed. An odd size is
// rounded down to even and stored, and the message still says so.
std::string StoreFrameSize(_JOB_OPTIONS* job, const std::string& text);
std::string StoreAspect(_JOB_OPTIONS* job, const std::string& text);
std::string StoreTarget(_JOB_OPTIONS* job, const std::string& target);

// 8000 to 192000 Hz and 1 to 6 channels: the encoders and the resampler
// accept nothing else.
std::string StoreSampleRate(_JOB_OPTIONS* job, int rate);
std::string StoreChannels(_JOB_OPTIONS* job, int channels);

// Pad or crop as "left;top;right;bottom": whole numbers that are not negative
// and even (4:2:0 chroma); a crop also leaves some of the source picture
// when its size is known (0 when not).
std::string StorePad(_JOB_OPTIONS* job, const std::string& text);
std::string StoreCrop(_JOB_OPTIONS* job, const std::string& text, int source_width, int source_height);
std::string RectText(int left, int top, int right, int bottom);

// Times as "%02d:%02d:%02d".
std::string HmsText(int64_t seconds);
// Microseconds of a start or duration, as the hidden time edits show them.
std::string MicrosecondsText(int64_t microseconds);
// The time of day of an absolute timestamp (local time); 0 is "00:00:00".
std::string TimestampText(int64_t seconds);
// An empty or all-zero text is no timestamp.
void StoreTimestamp(_JOB_OPTIONS* job, const std::string& text);

