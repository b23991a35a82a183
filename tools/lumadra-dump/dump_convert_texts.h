// The texts lumadra-dump convert shows of its own, beside the transcoder's
// (convert/transcoder_texts.h) and the engine's. A refusal or a source that
// cannot be opened goes to stderr with the ERROR caption and into the JSON
// summary's "messages"; arguments that are not a command go to stderr
// before the usage, and nothing is run.
#pragma once

#include "convert/clip_window_texts.h"

namespace convert_tool_text {

// Refusing OUT before the run: what is there (the verdict's reason), then
// how to replace it.
inline constexpr const char* kOutputExists = "%s Give --overwrite to replace it.";
inline constexpr const char* kOutputsExist = "%s Give --overwrite to replace them.";

// Why the source could not be opened, when the engine did not say.
inline constexpr const char* kNoSuchTitle = "The title set \"%s\" has no title %d.";
inline constexpr const char* kNoVobParts = "No VOB file of the title set \"%s\" was found beside it.";
inline constexpr const char* kNoMpegVideo = "No MPEG video was found in \"%s\".";
// The convert window's text, so that both say the same.
inline constexpr const char* kCannotOpenSource = clip_text::kSourceNotOpened;

// Arguments that are not a command.
inline constexpr const char* kUnknownOption =
    "Unknown option \"%s\". An output whose name begins with \"-\" goes after \"--\".";
inline constexpr const char* kMissingValue = "%s needs a value.";
inline constexpr const char* kGivenTwice = "%s is given more than once.";
inline constexpr const char* kNoSource = "Give the source: --ifo PATH (with --title N) or --file PATH.";
inline constexpr const char* kTwoSources = "Give --ifo or --file, not both.";
inline constexpr const char* kTitleWithFile = "--title is for a title set (--ifo); a file has one title.";
inline constexpr const char* kNoProfile = "Give the output profile: --profile NAME.";
// Arguments: the name asked for, the profiles' names (kProfileNames).
inline constexpr const char* kUnknownProfile = "No output profile is named \"%s\"; the profiles are %s.";
inline constexpr const char* kNoOutput = "Give the output file OUT.";
inline constexpr const char* kSeveralOutputs = "Give one output file OUT; %d are given.";
inline constexpr const char* kNotOptionPair = "--option \"%s\" is not NAME=VALUE.";
// Arguments: the option.
inline constexpr const char* kEmptyName = "%s is given an empty name.";
inline constexpr const char* kEmptyOutput = "The output file OUT is given an empty name.";
// Arguments: the option that follows OUT.
inline constexpr const char* kOptionAfterOutput = "%s is given after OUT; the options go before OUT.";
// An encoder option's value the profile's encoder does not take. Arguments:
// NAME=VALUE as given, the encoder, FFmpeg's reason.
inline constexpr const char* kOptionRefused = "--option \"%s\" is refused by the %s encoder: %s.";
// Arguments: the option, its value as given.
inline constexpr const char* kNotWholeNumber = "%s takes digits only, not \"%s\".";
inline constexpr const char* kNotSeconds = "%s takes seconds as digits with at most one decimal point, not \"%s\".";
inline constexpr const char* kNoSuchFrameRate =
    "--frame-rate %s is not one of the choices 0 to 4 (23.976, 24, 25, 29.97 and 30 pictures a second).";
// What the opened source does not have. Arguments: the title set, the
// title asked for, the last title.
inline constexpr const char* kNoSuchTitleNumber = "The title set \"%s\" has no title %s; its titles are 1 to %d.";
// Arguments: the kind, the stream asked for, the kind, the streams the
// title lists ("none" when it lists none).
inline constexpr const char* kNoSuchStream = "The title has no %s stream %s; its %s streams: %s.";
inline constexpr const char* kNoStreams = "none";
// Arguments: the start, the end, in seconds.
inline constexpr const char* kClipEmpty = "The clip's start (%s s) is not before its end (%s s).";
// Arguments: the end asked for, the title's length in seconds.
inline constexpr const char* kEndPastTitle = "--end %s is past the title's end (%s s).";

// The usage's second part: the profiles' names follow, one a line, each
// after two spaces.
inline constexpr const char* kProfilesHeading = "NAME is one of the output profiles:";
// A name in the list of kUnknownProfile, and what comes between two.
inline constexpr const char* kProfileInList = "\"%s\"";
inline constexpr const char* kProfileListSeparator = ", ";

// The end of the tool: its JSON line could not be written. Argument: the
// system's reason.
inline constexpr const char* kSummaryNotWritten = "The JSON line could not be written to standard output: %s.";

}  // namespace convert_tool_text
