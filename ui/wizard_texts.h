// Texts the option wizard shows, in one place so that tests compare against
// the same table.
#pragma once

namespace wizard_text {

// Window captions by page: reading page, output page, and the two pages
// that are never shown.
inline constexpr const char* kCaptions[] = {"DVD Output Wizard - Inputting options",
                                            "DVD Output Wizard - Outputting options", "DVD Output Wizard", ""};
// Button texts of the wizard; the leading '&' of kCancel marks its keyboard shortcut in Qt.
inline constexpr const char* kFinish = "Finish";
inline constexpr const char* kCancel = "&Cancel";
inline constexpr const char* kNext = "Next";
inline constexpr const char* kBack = "Back";
// Four choices, shown in this order.
inline constexpr const char* kFieldModes[] = {"None", "Odd Field", "Even Field", "Interpolate"};

// Reading page.
inline constexpr const char* kSegments = "Segments:";
// Labels of the reading page's controls.
inline constexpr const char* kCameraAngle = "Camera Angle:";
inline constexpr const char* kOutputFrameRate = "Output Frame Rate:";
inline constexpr const char* kTrackLanguage = "Track/Language:";
inline constexpr const char* kChooseSubtitle = "Choose Subtitle:";
inline constexpr const char* kVolume = "Volume:";
inline constexpr const char* kAngleAll = "All";
// The spacing inside these entries, such as the two spaces in "25.0  (PAL)", is part of the text
// shown and compared.
inline constexpr const char* kReadFrameRates[] = {"23.976 (NTSC)", "24.0", "25.0  (PAL)", "29.97 (NTSC)", "30.0"};
// Names of the reading page's options and group boxes.
inline constexpr const char* kDolbySurround = "Dolby surround";
inline constexpr const char* kAvSync = "Audio / Video synchronisation";
inline constexpr const char* kDetect24 = "Detect Progressive 24Hz";
inline constexpr const char* kForce24 = "Force Progressive 24Hz";
inline constexpr const char* kVideoParameters = "Video Parameters";
inline constexpr const char* kAudioParameters = "Audio Parameters";
inline constexpr const char* kMisc = "Misc";
// The first choice of the subtitle list: no subtitle.
inline constexpr const char* kSubtitleNone = "None";

// Output page.
inline constexpr const char* kOutputProfiles = "Output Profiles: ";
// The output page's tab titles in tab order; kControlCaptions groups its entries under the same
// names.
inline constexpr const char* kTabs[] = {"Generial", "Video", "Audio", "Advance Video", "Codec 1", "Codec 2", "Codec 3"};
// The check box that audio-only families keep checked and locked.
inline constexpr const char* kDisableVideo = "Disable Video";
// Label of the group of time controls.
inline constexpr const char* kTime = "Time";

// The two settings pages that are never shown.
inline constexpr const char* kTargets[] = {"VCD (MPEG1)", "SVCD(MPEG2)", "AVI (DivX,etc)"};
// Entries of the lists on the two settings pages that are never shown.
inline constexpr const char* kQualities[] = {"Normal (Fast)", "Good", "High (Slow)", "Very High"};
// The '&' marks R as this button's shortcut.
inline constexpr const char* kRestore = "&Restore";
inline constexpr const char* kAviAudioChoices[] = {"Disable", "Store to WAV", "Use Lame", "Use ACM"};
inline constexpr const char* kAudioLame = "Audio Lame";
inline constexpr const char* kAudio = "Audio";
inline constexpr const char* kAudioAcm = "Audio ACM";
// Group titles of those pages.
inline constexpr const char* kPass1Settings = "Pass 1 Settings";
inline constexpr const char* kPass2Settings = "Pass 2 Settings";
inline constexpr const char* kEnableVideo = "Enable Video";
inline constexpr const char* kEnable2nd = "Enable 2nd";
// Picture ratio choices; the last one lets the user enter a ratio.
inline constexpr const char* kRatios[] = {"None (Letter Box 4/3)", "Medium  (4/3)", "Pan Scan  (4/3)",
                                          "Full (16/9 or 4/3 input)", "Custom"};
// Output volume sizes, from no limit to a user-entered size.
inline constexpr const char* kVolumes[] = {"Infinite", "74Min VCD (730M)", "80Min VCD (790M)",
                                           "74Min ISO Data CD (650M)", "80Min ISO Data CD (700M)", "Custom size"};
inline constexpr const char* kAviCodecNone = "None";

// Messages, all in a box captioned "ERROR".
inline constexpr const char* kCaptionError = "ERROR";
// Shown before the wizard finishes when the output file name is empty.
inline constexpr const char* kOutputNameEmpty = "The output filename is empty. Please input the output filename!";
// The bit-rate messages suit StoreBitRate's message parameter, which returns its message when the
// kbit/s text is refused.
inline constexpr const char* kInvalidVideoBitrate = "Invalid Video Bitrate!";
inline constexpr const char* kInvalidAudioBitrate = "Invalid Audio Bitrate!";
// Returned by StorePad and by StoreCrop when read_rect refuses the text or, for a crop, nothing of
// the source would be left.
inline constexpr const char* kInvalidPad = "Invalidate Pad value!";
inline constexpr const char* kInvalidCrop = "Invalidate Crop value!";
// Returned by StorePass when the value does not truncate to 1 or 2.
inline constexpr const char* kPassNumber = "pass number can be only 1 or 2.";
// The trailing newline is part of the message the Squish rule returns.
inline constexpr const char* kSquishRange = "quantiser must be >= 0.0 and <= 99.0\n";
// The message fields of the number rules whose range check is QuantScale or Scale.
inline constexpr const char* kMaxScaleRange = "Max Quantiser Scale must be >= 1 and <= 31";
inline constexpr const char* kMinScaleRange = "Min Quantiser Scale must be >= 1 and <= 31";
inline constexpr const char* kScaleRange = "Quantiser Scale must be >= 0.01 and <= 255";
inline constexpr const char* kMaxDiffRange = "Max difference between the quantiser scale must be >= 1 and <= 31";
// These three carry a %d that formatted() fills: 277 for the macroblock quantisers, 8 for the
// B-frames.
inline constexpr const char* kMaxMqsRange = "Max macroblock quantiser scale must be >= 1 and <= %d";
inline constexpr const char* kMinMqsRange = "Min macroblock quantiser scale must be >= 1 and <= %d";
inline constexpr const char* kBFramesRange = "Number of B frames must be >= 1 and <= %d";
// Checks the encoders would otherwise fail on when the conversion opens them.
inline constexpr const char* kInvalidSampleRate = "Invalid Audio Sample Rate!";
// Returned by StoreChannels outside 1 to 6; kInvalidSampleRate is returned by StoreSampleRate
// outside 8000 to 192000 Hz.
inline constexpr const char* kInvalidChannels = "Invalid Audio Channels!";
// Returned by StoreNamedValue when an integer value does not fit an int or the formatted text
// exceeds 49 characters.
inline constexpr const char* kOptionTooLong = "Option value too long!";

// The "off" text of the quantiser scale: no fixed quantiser.
inline constexpr const char* kScaleOff = "off";
// Hints of the value controls whose unit is not obvious.
inline constexpr const char* kHintKb = "KB";
// kbit/s goes with the Thousands rules (x 1000), kbit with the Kibibits buffer size (x 1024).
inline constexpr const char* kHintKbits = "kbit/s";
inline constexpr const char* kHintBufferKbit = "kbit";
// Texts of the buttons next to the file, folder and rectangle edits.
inline constexpr const char* kBrowse = "...";
inline constexpr const char* kGotoFolder = "Open folder";
inline constexpr const char* kEditRect = "Edit ...";

// Labels of the output page's controls, by the control's object name (a
// check box of a pair carries its pair's label).
struct ControlCaption {
    // The control's object name, matched exactly.
    const char* name;
    // The label that name shows.
    const char* text;
};
// Searched from the top by ControlCaptionOf, so the first entry with a given name wins. Entries
// are grouped under their tab's name.
inline constexpr ControlCaption kControlCaptions[] = {
    // Generial
    {"OutputVideoFileEdit", "Output file:"},
    {"VideoFormatComboBox", "Format:"},
    {"TargetComboBox", "Target:"},
    {"FSCheckBox", "File size limit (KB)"},
    {"StartTimeCheckBox", "Start time"},
    {"DurationCheckBox", "Duration"},
    {"FullTimeCheckRadioBox", "Full Time"},
    {"TimeStampTimeEdit", "Time stamp:"},
    {"TitileEdit", "Title:"},
    {"AuthorEdit", "Author:"},
    {"CopyrightEdit", "Copyright:"},
    {"CommentEdit", "Comment:"},
    // Video
    {"VideoCodecComboBox", "Video codec:"},
    {"BitrateComboBox", "Bit rate (kbit/s):"},
    {"MBCheckBox", "Min bit rate (kbit/s)"},
    {"MaxbrCheckBox", "Max bit rate (kbit/s)"},
    {"ToleranceCheckBox", "Tolerance (kbit/s)"},
    {"FrameRateComboBox", "Frame rate:"},
    {"FrameSizeComboBox", "Frame size:"},
    {"SQCheckBox", "Same quality"},
    {"PadEdit", "Pad (l;t;r;b):"},
    {"PadColorComboBox", "Pad colour:"},
    {"CropEdit", "Crop (l;t;r;b):"},
    {"BufSizeCheckBox", "Buffer size (kbit)"},
    {"AspectCheckBox", "Aspect ratio"},
    {"PassSpinEdit", "Pass:"},
    // Audio
    {"AudioComboBox", "Audio codec:"},
    {"DACheckBox", "Disable Audio"},
    {"AudioBitrateComboBox", "Bit rate (kbit/s):"},
    {"QualityCheckBox", "Quality"},
    {"SampleRateComboBox", "Sample rate (Hz):"},
    {"ChannelComboBox", "Channels:"},
    {"VolumeSpinEdit", "Volume (256 = unchanged):"},
    // Advance Video
    {"PFCheckBox", "Pixel format"},
    {"IntraFrameCheckBox", "Intra frames only"},
    {"GOPCheckBox", "GOP size"},
    {"SquishCheckBox", "Quantiser squish"},
    {"MaxScaleSpinEdit", "Max quantiser:"},
    {"MinScaleSpinEdit", "Min quantiser:"},
    {"ScaleSpinEdit", "Fixed quantiser:"},
    {"MaxDiffSpinEdit", "Max quantiser difference:"},
    {"BlurSpinEdit", "Quantiser blur:"},
    {"CompressionSpinEdit", "Quantiser compression:"},
    {"MaxLFSpinEdit", "Max lagrange factor:"},
    {"MinLFSpinEdit", "Min lagrange factor:"},
    {"MaxMQSSpinEdit", "Max macroblock quantiser:"},
    {"MinMQSSpinEdit", "Min macroblock quantiser:"},
    {"ComplexitySpinEdit", "Initial complexity:"},
    {"BQFactorSpinEdit", "B-frame factor:"},
    {"IQFactorSpinEdit", "I-frame factor:"},
    {"BQOffsetSpinEdit", "B-frame offset:"},
    {"IQOffsetSpinEdit", "I-frame offset:"},
    {"IBiasCheckBox", "Intra quantiser bias"},
    {"PBiasCheckBox", "Inter quantiser bias"},
    {"RCEQEdit", "Rate control equation:"},
    {"RCOverrideCheckBox", "Rate control override"},
    // Codec 1
    {"MEComboBox", "Motion estimation:"},
    {"METhresholdCheckBox", "ME threshold"},
    {"MBThresholdCheckBox", "Macroblock threshold"},
    {"BFramesCheckBox", "B-frames"},
    {"PreMECheckBox", "Pre-motion estimation"},
    {"DeinterlaceCheckBox", "Deinterlace"},
    {"CalcPSNRCheckBox", "Calculate PSNR"},
    {"IntrMaxtrixCheckBox", "Intra matrix"},
    {"InterMatrixCheckBox", "Inter matrix"},
    {"SCThresholdCheckBox", "Scene change threshold"},
    {"MERangeCheckBox", "ME range"},
    {"DCSpinEdit", "Intra DC precision:"},
    {"MEPCSpinEdit", "ME penalty compensation:"},
    {"SkipThresholdCheckBox", "Frame skip threshold"},
    {"SkipFactorCheckBox", "Frame skip factor"},
    {"SkipExpCheckBox", "Frame skip exponent"},
    {"GPTSCheckBox", "Generate PTS"},
    // Codec 2
    {"AIVCheckBox", "Alternative inter VLC (aiv)"},
    {"AICCheckBox", "Advanced intra coding (aic)"},
    {"CBPCheckBox", "CBP rate distortion (cbp)"},
    {"UMVCheckBox", "Unlimited MVs (umv)"},
    {"LOOPCheckBox", "Loop filter (loop)"},
    {"GMCCheckBox", "Global motion (gmc)"},
    {"PARTCheckBox", "Data partitioning (part)"},
    {"MV0CheckBox", "Try MV 0 (mv0)"},
    {"QPRDCheckBox", "QP rate distortion (qprd)"},
    {"SliceCheckBox", "Slice structured (slice)"},
    {"ILMECheckBox", "Interlaced ME (ilme)"},
    {"ALTCheckBox", "Alternate scan (alt)"},
    {"MV4CheckBox", "4 MVs per macroblock (mv4)"},
    {"OBMCCheckBox", "Overlapped blocks (obmc)"},
    {"QPELCheckBox", "Quarter pel (qpel)"},
    {"ScanOffsetCheckBox", "SVCD scan offset (scan_offset)"},
    {"CGOPCheckBox", "Closed GOP (cgop)"},
    {"TRELLCheckBox", "Trellis quantisation (trell)"},
    {"VLCCheckBox", "Intra VLC (vlc)"},
    {"ACCheckBox", "AC prediction (ac)"},
    // Codec 3
    {"CMPCheckBox", "Full-pel compare (cmp)"},
    {"SUBCMPCheckBox", "Sub-pel compare (subcmp)"},
    {"MBCMPCheckBox", "Macroblock compare (mbcmp)"},
    {"ILDCTCMPCheckBox", "Interlaced DCT compare (ildctcmp)"},
    {"NSSEWCheckBox", "NSSE weight (nssew)"},
    {"PRECMPCheckBox", "Pre-pass compare (precmp)"},
    {"LUMIMaskCheckBox", "Luminance masking (lumi_mask)"},
    {"TCPLXMaskCheckBox", "Temporal masking (tcplx_mask)"},
    {"SCPLXMaskCheckBox", "Spatial masking (scplx_mask)"},
    {"PMaskCheckBox", "Inter masking (p_mask)"},
    {"DarkMaskCheckBox", "Dark masking (dark_mask)"},
    {"ErrorRateCheckBox", "Error rate (error_rate)"},
    {"QNSCheckBox", "Noise shaping (qns)"},
    {"ErrorResilienceCheckBox", "Error resilience (er)"},
    {"ErrorConcealmentCheckBox", "Error concealment (ec)"},
    {"DCTALGOCheckBox", "DCT algorithm (dct)"},
    {"IDCTALGOCheckBox", "IDCT algorithm (idct)"},
};

// Compares the names byte by byte. name must not be null.
inline const char* ControlCaptionOf(const char* name)
{
    for (const ControlCaption& caption : kControlCaptions) {
        const char* a = caption.name;
        const char* b = name;
        // Walks both strings while they agree and a has not ended.
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        // A match needs both strings to end together, so "FSCheck" does not match "FSCheckBox".
        if (*a == *b)
            return caption.text;
    }
    // A name not in the table is returned as is, so the control shows its own object name.
    return name;
}

}  // namespace wizard_text
