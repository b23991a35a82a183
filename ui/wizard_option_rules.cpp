/*
 * Implements the option wizard's per-control rules as constant tables keyed by Qt object name,
 * plus functions that store a control's value into a _JOB_OPTIONS and read it back for display. A
 * number rule pairs an optional check box with a spin edit: StoreNumber range-checks, scales and
 * writes the value, while NumberChecked and ShownNumber compare against the rule's off value and
 * undo the scaling. Named encoder options go through OptSetNamed and OptRemoveNamed. The
 * frame-rate, aspect and target setters run on a scratch copy through apply_setter, so a refused
 * text leaves the job as it was. Functions that return a string return "" on success and the
 * message to show otherwise.
 */
#include "ui/wizard_option_rules.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"
#include "ui/wizard_texts.h"

namespace {

using J = JobOptionsFields;
using S = NumberStore;
using C = NumberCheck;

// Bounds of plus or minus 2e9 lie inside INT_MIN..INT_MAX, so an Int rule's spin value still fits
// an int after truncation.
constexpr double kIntLow = -2e9, kIntHigh = 2e9;
// kbit/s and kbit: x 1000 and x 1024 stay inside an int up to these.
constexpr double kKiloHigh = 2000000;
// Quantiser scales: x 118 stays inside an int.
constexpr double kLambdaHigh = 18000000;

}  // namespace

// clang-format off
const NumberRule kNumberRules[kNumberRuleCount] = {
    // Numbers behind a check box.
    {"FSCheckBox", "FSSpinEdit", S::Int, &J::file_size_limit, nullptr, 0, 0, kIntHigh, C::None, nullptr},
    {"MBCheckBox", "MBSpinEdit", S::Thousands, &J::rc_min_rate, nullptr, 0, 0, kKiloHigh, C::None, nullptr},
    {"MaxbrCheckBox", "MaxbrSpinEdit", S::Thousands, &J::rc_max_rate, nullptr, 0, 0, kKiloHigh, C::None, nullptr},
    {"ToleranceCheckBox", "ToleranceSpinEdit", S::Thousands, &J::video_bit_rate_tolerance, nullptr, 0, 0, kKiloHigh, C::None, nullptr},
    {"BufSizeCheckBox", "BufSizeSpinEdit", S::Kibibits, &J::rc_buffer_size, nullptr, 0, 0, kKiloHigh, C::None, nullptr},
    {"QualityCheckBox", "QualitySpinEdit", S::Real, nullptr, &J::audio_qscale, -99999, kIntLow, kIntHigh, C::None, nullptr},
    {"GOPCheckBox", "GOPSpinEdit", S::Int, &J::gop_size, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"SquishCheckBox", "SquishSpinEdit", S::Real, nullptr, &J::video_qsquish, 0, 0, 99, C::Squish, wizard_text::kSquishRange},
    {"METhresholdCheckBox", "METhresholdSpinEdit", S::Int, &J::me_threshold, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"MBThresholdCheckBox", "MBThresholdSpinEdit", S::Int, &J::mb_threshold, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"BFramesCheckBox", "BFramesSpinEdit", S::Int, &J::b_frames, nullptr, 0, 0, 8, C::BFrames, wizard_text::kBFramesRange},
    {"PreMECheckBox", "PreMESpinEdit", S::Int, &J::pre_motion, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"IBiasCheckBox", "IBiasSpinEdit", S::Int, &J::intra_quant_bias, nullptr, 999999, kIntLow, kIntHigh, C::None, nullptr},
    {"PBiasCheckBox", "PBiasSpinEdit", S::Int, &J::inter_quant_bias, nullptr, 999999, kIntLow, kIntHigh, C::None, nullptr},
    {"SCThresholdCheckBox", "SCThresholdSpinEdit", S::Int, &J::scene_change_threshold, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"MERangeCheckBox", "MERangeSpinEdit", S::Int, &J::me_range, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"SkipThresholdCheckBox", "SkipThresholdSpinEdit", S::Int, &J::frame_skip_threshold, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"SkipFactorCheckBox", "SkipFactorSpinEdit", S::Int, &J::frame_skip_factor, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {"SkipExpCheckBox", "SkipExpSpinEdit", S::Int, &J::frame_skip_exp, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    // Numbers on their own.
    {nullptr, "VolumeSpinEdit", S::Int, &J::audio_volume, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "MaxScaleSpinEdit", S::Int, &J::video_qmax, nullptr, 0, 1, 31, C::QuantScale, wizard_text::kMaxScaleRange},
    {nullptr, "MinScaleSpinEdit", S::Int, &J::video_qmin, nullptr, 0, 1, 31, C::QuantScale, wizard_text::kMinScaleRange},
    {nullptr, "ScaleSpinEdit", S::Real, nullptr, &J::video_qscale, 0, 0, 255, C::Scale, wizard_text::kScaleRange},
    {nullptr, "MaxDiffSpinEdit", S::Int, &J::video_max_qdiff, nullptr, 0, 1, 31, C::QuantScale, wizard_text::kMaxDiffRange},
    {nullptr, "BlurSpinEdit", S::Real, nullptr, &J::video_qblur, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "CompressionSpinEdit", S::Real, nullptr, &J::video_qcompress, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "MaxLFSpinEdit", S::Lambda, &J::video_lmax, nullptr, 0, 0, kLambdaHigh, C::None, nullptr},
    {nullptr, "MinLFSpinEdit", S::Lambda, &J::video_lmin, nullptr, 0, 0, kLambdaHigh, C::None, nullptr},
    {nullptr, "MaxMQSSpinEdit", S::Lambda, &J::video_mb_lmax, nullptr, 0, 1, 277, C::MacroblockLambda, wizard_text::kMaxMqsRange},
    {nullptr, "MinMQSSpinEdit", S::Lambda, &J::video_mb_lmin, nullptr, 0, 1, 277, C::MacroblockLambda, wizard_text::kMinMqsRange},
    {nullptr, "ComplexitySpinEdit", S::Real, nullptr, &J::rc_initial_cplx, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "BQFactorSpinEdit", S::Real, nullptr, &J::b_qfactor, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "IQFactorSpinEdit", S::Real, nullptr, &J::i_qfactor, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "BQOffsetSpinEdit", S::Real, nullptr, &J::b_qoffset, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "IQOffsetSpinEdit", S::Real, nullptr, &J::i_qoffset, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "DCSpinEdit", S::Int, &J::intra_dc_precision, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
    {nullptr, "MEPCSpinEdit", S::Int, &J::me_penalty_compensation, nullptr, 0, kIntLow, kIntHigh, C::None, nullptr},
};

// FindNamedValueRule looks rules up by spin name; the last field marks the masks as real, so they
// are written with "%f", and every other option is written as a whole number with "%d".
const NamedValueRule kNamedValueRules[kNamedValueRuleCount] = {
    {"CMPCheckBox", "CMPSpinEdit", "cmp", false},
    {"SUBCMPCheckBox", "SUBCMPSpinEdit", "subcmp", false},
    {"MBCMPCheckBox", "MBCMPSpinEdit", "mbcmp", false},
    {"ILDCTCMPCheckBox", "ILDCTCMPSpinEdit", "ildctcmp", false},
    {"NSSEWCheckBox", "NSSEWSpinEdit", "nssew", false},
    {"PRECMPCheckBox", "PRECMPSpinEdit", "precmp", false},
    {"LUMIMaskCheckBox", "LUMIMaskSpinEdit", "lumi_mask", true},
    {"TCPLXMaskCheckBox", "TCPLXMaskSpinEdit", "tcplx_mask", true},
    {"SCPLXMaskCheckBox", "SCPLXMaskSpinEdit", "scplx_mask", true},
    {"PMaskCheckBox", "PMaskSpinEdit", "p_mask", true},
    {"DarkMaskCheckBox", "DarkMaskSpinEdit", "dark_mask", true},
    {"ErrorRateCheckBox", "ErrorRateSpinEdit", "error_rate", false},
    {"QNSCheckBox", "QNSSpinEdit", "qns", false},
    {"ErrorResilienceCheckBox", "ErrorResilienceSpinEdit", "er", false},
    {"ErrorConcealmentCheckBox", "ErrorConcealmentSpinEdit", "ec", false},
    {"DCTALGOCheckBox", "DCTALGOSpinEdit", "dct", false},
    {"IDCTALGOCheckBox", "IDCTALGOSpinEdit", "idct", false},
};

// StoreNamedSwitch sets each name with no value while its box is checked, and removes it while the
// box is unchecked.
const NamedSwitchRule kNamedSwitchRules[kNamedSwitchRuleCount] = {
    {"AIVCheckBox", "aiv"},   {"AICCheckBox", "aic"},     {"CBPCheckBox", "cbp"},
    {"UMVCheckBox", "umv"},   {"LOOPCheckBox", "loop"},   {"GMCCheckBox", "gmc"},
    {"PARTCheckBox", "part"}, {"MV0CheckBox", "mv0"},     {"QPRDCheckBox", "qprd"},
    {"SliceCheckBox", "slice"}, {"ILMECheckBox", "ilme"}, {"ALTCheckBox", "alt"},
    {"MV4CheckBox", "mv4"},   {"OBMCCheckBox", "obmc"},   {"QPELCheckBox", "qpel"},
    {"ScanOffsetCheckBox", "scan_offset"}, {"CGOPCheckBox", "cgop"}, {"TRELLCheckBox", "trell"},
    {"VLCCheckBox", "vlc"},   {"ACCheckBox", "ac"},
};

// Each check box maps to the int field it sets; nothing in this file reads this table.
const FlagRule kFlagRules[kFlagRuleCount] = {
    {"DVCheckBox", &J::video_disable},      {"SQCheckBox", &J::same_quality},
    {"DACheckBox", &J::audio_disable},      {"IntraFrameCheckBox", &J::intra_only},
    {"DeinterlaceCheckBox", &J::deinterlace}, {"CalcPSNRCheckBox", &J::psnr},
    {"GPTSCheckBox", &J::generate_pts},
};

// The edit names must match the form's object names exactly as spelled here, including
// "TitileEdit", which kControlCaptions uses too.
const TextRule kMetadataRules[4] = {
    {"CopyrightEdit", &J::copyright}, {"TitileEdit", &J::title},
    {"AuthorEdit", &J::author},       {"CommentEdit", &J::comment},
};

// Each entry is a check box, the edit it enables, and the string field that holds the edit's text.
const PairTextRule kPairTextRules[3] = {
    {"RCOverrideCheckBox", "RCOverrideEdit", &J::rc_override_text},
    {"IntrMaxtrixCheckBox", "IntrMaxtrixEdit", &J::intra_matrix_text},
    {"InterMatrixCheckBox", "InterMatrixEdit", &J::inter_matrix_text},
};
// clang-format on

namespace {

// Fills the single %d of a message, as range_message does with 8 for the B-frames message and 277
// for the macroblock messages.
std::string formatted(const char* format, int value)
{
    // snprintf cuts output longer than 255 characters rather than overrunning the buffer.
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Both bounds are inclusive; a NaN fails both comparisons and so does not fit.
bool fits_int(double value) { return value >= INT_MIN && value <= INT_MAX; }

// The range check of a rule; "" when the value passes.
std::string range_message(const NumberRule& rule, double value)
{
    // The integer checks (BFrames, QuantScale) test the truncated value, so 31.9 passes as 31 and
    // 0.5 fails as 0; Squish, Scale and MacroblockLambda test the raw value.
    const double whole = std::trunc(value);
    switch (rule.range) {
    case NumberCheck::None:
        return "";
    case NumberCheck::Squish:
        // Fractions are allowed here: 99.0 passes and 99.01 is refused.
        return value >= 0.0 && value <= 99.0 ? "" : rule.message;
    case NumberCheck::BFrames:
        return whole >= 0 && whole <= 8 ? "" : formatted(rule.message, 8);
    case NumberCheck::QuantScale:
        return whole >= 1 && whole <= 31 ? "" : rule.message;
    case NumberCheck::Scale:
        // An exact 0 means no fixed quantiser; any value between 0 and 0.01, such as 0.005, is
        // refused.
        return value == 0 || (value >= 0.01 && value <= 255) ? "" : rule.message;
    // With the factor of 118, a value of 0.01 gives 1.18 and passes, 277 gives 32686 and passes,
    // and 278 gives 32804 and is refused.
    case NumberCheck::MacroblockLambda:
        // 277 = 32767 / 118, the largest lambda over the quantiser-to-lambda factor.
        return value * 118 >= 1 && value * 118 <= 32767 ? "" : formatted(rule.message, 32767 / 118);
    }
    // Reached only for a range value outside the listed enumerators.
    return "";
}

// The setter receives the scratch copy's pointer; the job is written only after the setter has run
// without raising the error flag.
template <class Setter>
std::string apply_setter(_JOB_OPTIONS* job, Setter setter)
{
    // Setters write as they parse; a refused value must not leave half a
    // value (or the error flag) in the job.
    _JOB_OPTIONS scratch(*job);
    // The copy inherits any error already flagged in the job; without clearing it, every later
    // value would look refused.
    OptClearError(&scratch);
    setter(&scratch);
    if (scratch.opt_error)
        return scratch.opt_error_text;
    *job = scratch;
    return "";
}

}  // namespace

// Linear search of the table by spin name; the returned pointer points into the static table, and
// an unknown name gives null.
const NumberRule* FindNumberRule(const std::string& spin)
{
    for (const NumberRule& rule : kNumberRules)
        if (spin == rule.spin)
            return &rule;
    return nullptr;
}

// In the table, the Real rules are exactly the ones that carry a float_field.
bool IsRealNumber(const NumberRule& rule) { return rule.store == NumberStore::Real; }

std::string StoreNumber(const NumberRule& rule, _JOB_OPTIONS* job, bool checked, double value)
{
    // A rule without a check box counts as always checked.
    const bool on = checked || !rule.check;
    if (on) {
        // The range is checked only while the pair is on; an unchecked pair stores its off value
        // without a check.
        if (std::string message = range_message(rule, value); !message.empty())
            return message;
    } else {
        // The off value is a raw field value, for example 999999 for the quantiser biases or
        // -99999 for the audio quality.
        value = rule.off;
    }
    // Float fields take the value unscaled, so the store kind plays no part for them.
    if (rule.float_field) {
        job->*rule.float_field = static_cast<float>(value);
        return "";
    }
    // An off value is only truncated, never scaled. When on, 1500.7 kbit/s under Thousands gives
    // 1500 x 1000 = 1500000, 1.5 kbit under Kibibits gives 1536 (scaled before truncating), and
    // 2.5 under Lambda gives 295.
    double stored = std::trunc(value);
    if (on) {
        switch (rule.store) {
        case NumberStore::Thousands:
            stored = std::trunc(value) * 1000;
            break;
        case NumberStore::Kibibits:
            stored = std::trunc(value * 1024);
            break;
        case NumberStore::Lambda:
            stored = std::trunc(value * 118);
            break;
        default:
            break;
        }
    }
    // The spin ranges keep every value inside an int; a caller outside them
    // gets nothing stored.
    if (!fits_int(stored))
        return "";
    // The fits_int check above makes this conversion exact.
    job->*rule.int_field = static_cast<int>(stored);
    return "";
}

// A checked pair whose stored value equals its off value, such as a GOP size of 0, shows unchecked
// the next time. An int field is compared as a double.
bool NumberChecked(const NumberRule& rule, const _JOB_OPTIONS& job)
{
    const double field = rule.float_field ? job.*rule.float_field : job.*rule.int_field;
    return field != rule.off;
}

double ShownNumber(const NumberRule& rule, const _JOB_OPTIONS& job)
{
    // An unchecked pair shows 0 in its spin edit, not its off value.
    if (rule.check && !NumberChecked(rule, job))
        return 0;
    if (rule.float_field)
        return job.*rule.float_field;
    const int field = job.*rule.int_field;
    // Integer division drops the remainder, so values do not always round-trip: a stored 1536
    // shows as 1 kbit, and a stored 295 shows as 2.
    switch (rule.store) {
    case NumberStore::Thousands:
        return field / 1000;
    case NumberStore::Kibibits:
        return field / 1024;
    case NumberStore::Lambda:
        return field / 118;
    default:
        return field;
    }
}

std::string StorePass(_JOB_OPTIONS* job, double value)
{
    // Truncation lets 1.9 through as pass 1; 0, 3 and 2.5 are refused only if they truncate to
    // something other than 1 or 2.
    const double pass = std::trunc(value);
    if (pass != 1 && pass != 2)
        return wizard_text::kPassNumber;
    job->pass = static_cast<int>(pass);
    return "";
}

// Same search as FindNumberRule, over the named-value table.
const NamedValueRule* FindNamedValueRule(const std::string& spin)
{
    for (const NamedValueRule& rule : kNamedValueRules)
        if (spin == rule.spin)
            return &rule;
    return nullptr;
}

std::string StoreNamedValue(const NamedValueRule& rule, _JOB_OPTIONS* job, bool checked, double value)
{
    // Unchecking removes the option rather than storing an off value.
    if (!checked) {
        OptRemoveNamed(job, rule.name);
        return "";
    }
    // "%f" writes six decimals, so 0.5 becomes "0.500000". A huge real is cut at 63 characters and
    // then refused by the length check below. The integer path truncates toward zero, as
    // std::trunc does.
    char text[64];
    if (rule.real)
        std::snprintf(text, sizeof text, "%f", value);
    else if (fits_int(std::trunc(value)))
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        return wizard_text::kOptionTooLong;
    // A named option holds at most 49 characters.
    if (std::strlen(text) >= sizeof(_OPT_BLOCK::value))
        return wizard_text::kOptionTooLong;
    // On this path the text is at most 49 characters plus its terminator.
    OptSetNamed(job, rule.name, text);
    return "";
}

double ShownNamedValue(const NamedValueRule& rule, const _JOB_OPTIONS& job)
{
    // An absent option shows 0. strtod and strtol read only a leading number, so text that does
    // not start with one also shows 0.
    std::string text;
    if (!OptGetNamed(&job, rule.name, &text))
        return 0;
    if (rule.real)
        return std::strtod(text.c_str(), nullptr);
    return static_cast<double>(std::strtol(text.c_str(), nullptr, 10));
}

// The option is stored with no value, so its presence alone means on.
void StoreNamedSwitch(const char* name, _JOB_OPTIONS* job, bool on)
{
    if (on) {
        OptSetNamed(job, name, nullptr);
        return;
    }
    OptRemoveNamed(job, name);
}

int LeadingNumber(const std::string& text)
{
    // strtoll reports overflow only through errno, so errno is cleared first. "3000000000" fits a
    // long long but not an int and gives 0, "12abc" gives 12, and a text with no digits gives 0.
    errno = 0;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || number < INT_MIN || number > INT_MAX)
        return 0;
    return static_cast<int>(number);
}

std::string StoreBitRate(int JobOptionsFields::*field, _JOB_OPTIONS* job, const std::string& text, const char* message)
{
    // INT_MAX / 1000 is 2147483, so 2147483 kbit/s is stored as 2147483000 bit/s and 2147484 is
    // refused.
    const int kbits = LeadingNumber(text);
    // A negative rate is as meaningless as 0, and more than INT_MAX bit/s
    // does not fit the field.
    if (kbits <= 0 || kbits > INT_MAX / 1000)
        return message;
    job->*field = kbits * 1000;
    return "";
}

// Only the base is checked; the numerator may be 0 or negative.
std::optional<AVRational> JobFrameRate(const _JOB_OPTIONS& job)
{
    if (job.frame_rate_base <= 0)
        return std::nullopt;
    return AVRational{job.frame_rate, job.frame_rate_base};
}

std::string DerivedTargetText(const _JOB_OPTIONS& job)
{
    const std::optional<AVRational> rate = JobFrameRate(job);
    if (!job.output_format || !rate)
        return "";
    // The container name must match exactly; any other container, such as "mpeg", yields "".
    const std::string container = job.output_format->name;
    if (container != "vcd" && container != "svcd" && container != "dvd")
        return "";
    // The rate times 1000 is computed in double, so it cannot overflow an int, and then truncated:
    // 30000/1001 gives 29970.03, hence 29970 and "ntsc-"; 24000/1001 gives 23976, hence "film-";
    // 25/1 gives "pal-"; 24/1 gives 24000 and "".
    const double code = std::trunc(static_cast<double>(rate->num) * 1000.0 / rate->den);
    if (code == 25000)
        return "pal-" + container;
    if (code == 29970)
        return "ntsc-" + container;
    if (code == 23976)
        return "film-" + container;
    return "";
}

std::string StoreFrameRate(_JOB_OPTIONS* job, const std::optional<AVRational>& item, const std::string& text)
{
    // An item whose numerator or denominator is 0 or negative falls through to parsing the typed
    // text.
    if (item && item->num > 0 && item->den > 0) {
        job->frame_rate = item->num;
        job->frame_rate_base = item->den;
        return "";
    }
    return apply_setter(job, [&](_JOB_OPTIONS* scratch) { OptSetFrameRate(scratch, text.c_str()); });
}

std::string StoreFrameSize(_JOB_OPTIONS* job, const std::string& text)
{
    // Unlike apply_setter, this keeps the copy's width and height even when the parser flags an
    // error; every other field the parser touched, and the error flag, are discarded.
    _JOB_OPTIONS scratch(*job);
    OptClearError(&scratch);
    OptSetFrameSize(&scratch, text.c_str());
    // A text the parser refuses leaves the size as it was; an odd size comes
    // back rounded down to even, is stored so, and still says so.
    job->frame_width = scratch.frame_width;
    job->frame_height = scratch.frame_height;
    return scratch.opt_error ? scratch.opt_error_text : std::string();
}

std::string StoreAspect(_JOB_OPTIONS* job, const std::string& text)
{
    // All or nothing: a text OptSetAspect refuses leaves the job unchanged.
    return apply_setter(job, [&](_JOB_OPTIONS* scratch) { OptSetAspect(scratch, text.c_str()); });
}

std::string StoreTarget(_JOB_OPTIONS* job, const std::string& target)
{
    // A target OptSetTarget refuses leaves every field of the job as it was.
    return apply_setter(job, [&](_JOB_OPTIONS* scratch) { OptSetTarget(scratch, target.c_str()); });
}

std::string StoreSampleRate(_JOB_OPTIONS* job, int rate)
{
    // Both bounds are inclusive: 8000 and 192000 are taken, 7999 is refused.
    if (rate < 8000 || rate > 192000)
        return wizard_text::kInvalidSampleRate;
    job->audio_sample_rate = rate;
    return "";
}

std::string StoreChannels(_JOB_OPTIONS* job, int channels)
{
    // Both bounds are inclusive; 0 and 7 are refused.
    if (channels < 1 || channels > 6)
        return wizard_text::kInvalidChannels;
    job->audio_channels = channels;
    return "";
}

namespace {

// Left, top, right, bottom; false for a text without three separators or a
// side that is negative or odd.
bool read_rect(const std::string& text, int sides[4])
{
    // "2;4;0;6" passes; "1;0;0;0" fails because 1 is odd; "-2;0;0;0" fails because -2 is negative.
    if (!ParseRectList(text.c_str(), sides))
        return false;
    for (int i = 0; i < 4; ++i)
        if (sides[i] < 0 || sides[i] % 2 != 0)
            return false;
    return true;
}

}  // namespace

std::string StorePad(_JOB_OPTIONS* job, const std::string& text)
{
    int sides[4];
    if (!read_rect(text, sides))
        return wizard_text::kInvalidPad;
    // The sides are stored in the order they are read: left, top, right, bottom.
    job->pad_left = sides[0];
    job->pad_top = sides[1];
    job->pad_right = sides[2];
    job->pad_bottom = sides[3];
    return "";
}

std::string StoreCrop(_JOB_OPTIONS* job, const std::string& text, int source_width, int source_height)
{
    int sides[4];
    if (!read_rect(text, sides))
        return wizard_text::kInvalidCrop;
    // The sums are taken in long long so that two sides near INT_MAX cannot overflow.
    const long long across = static_cast<long long>(sides[0]) + sides[2];
    const long long down = static_cast<long long>(sides[1]) + sides[3];
    // The crop must leave at least one column and one row. With a width of 720, 360 + 360 = 720 is
    // refused and 358 + 360 = 718 is taken. A size of 0 or less skips that dimension's check.
    if ((source_width > 0 && across >= source_width) || (source_height > 0 && down >= source_height))
        return wizard_text::kInvalidCrop;
    job->crop_left = sides[0];
    job->crop_top = sides[1];
    job->crop_right = sides[2];
    job->crop_bottom = sides[3];
    return "";
}

std::string RectText(int left, int top, int right, int bottom)
{
    char text[64];
    // Writes the same left;top;right;bottom order that StorePad and StoreCrop read.
    std::snprintf(text, sizeof text, "%d;%d;%d;%d", left, top, right, bottom);
    return text;
}

std::string HmsText(int64_t seconds)
{
    // Negative times show as "00:00:00".
    if (seconds < 0)
        seconds = 0;
    char text[64];
    // Hours do not wrap at 24: 3725 s gives "01:02:05" and 90000 s gives "25:00:00".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// Integer division drops the sub-second part: 1999999 microseconds shows as "00:00:01".
std::string MicrosecondsText(int64_t microseconds) { return HmsText(microseconds / 1000000); }

std::string TimestampText(int64_t seconds)
{
    // 0 means no timestamp and is never converted as a time.
    if (seconds == 0)
        return "00:00:00";
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r uses the local time zone, so the same timestamp can show different times on
    // different machines; a failed conversion shows "00:00:00".
    if (!localtime_r(&when, &local))
        return "00:00:00";
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void StoreTimestamp(_JOB_OPTIONS* job, const std::string& text)
{
    // A text made only of zeros, colons and spaces, including the empty text, counts as no
    // timestamp: "00:00:00" stores 0, while "00:00:01" goes to the parser.
    if (text.find_first_not_of("0: ") == std::string::npos) {
        job->timestamp = 0;
        return;
    }
    // Unlike the other text setters, this runs on the job itself rather than on a scratch copy,
    // and nothing here checks its error flag.
    OptSetTimestamp(job, text.c_str());
}

