// The texts the transcoder shows, and its status codes. Every box carries
// the caption kErrorCaption and an OK button.
#pragma once

#include <cstdio>
#include <string>

namespace transcoder_text {

inline constexpr const char* kErrorCaption = "ERROR";
inline constexpr const char* kWarningCaption = "WARNING";

// Opening the output (statuses 1 to 8).
inline constexpr const char* kNoOutputName = "No output file name.";
inline constexpr const char* kNoContainer = "Can't find an output format for \"%s\".";
inline constexpr const char* kNoNewStream = "Can't add a stream to the output file.";
inline constexpr const char* kBadOverride = "Syntax error in rate control override \"%s\".";
inline constexpr const char* kNoStreams = "The output has neither video nor audio.";
inline constexpr const char* kNeedsNumber = "The output file name \"%s\" needs a frame number (%%d).";
// The system's reason follows the name.
inline constexpr const char* kCannotOpenOutput = "Could not open output file \"%s\": %s.";
inline constexpr const char* kOutputIsInput = "The output file \"%s\" is one of the source files.";
inline constexpr const char* kBadParameters = "Invalid output format parameters.";

// What is at an output's name (the verdicts' reasons).
inline constexpr const char* kOutputTaken = "The file \"%s\" already exists.";
inline constexpr const char* kOutputsTaken = "The files \"%s\" and \"%s\" already exist.";
inline constexpr const char* kOutputReadOnly = "The file \"%s\" is read-only.";
inline constexpr const char* kOutputIsFolder = "\"%s\" is a folder.";
inline constexpr const char* kOutputIsLink = "\"%s\" is a symbolic link.";
inline constexpr const char* kOutputNotRegular = "\"%s\" is not a regular file.";
inline constexpr const char* kOutputNameTooLong = "The name \"%s\" is too long for the file system.";
inline constexpr const char* kOutputNoFolder = "The folder of \"%s\" does not exist.";
inline constexpr const char* kOutputUnusable = "\"%s\" cannot be used: %s.";
inline constexpr const char* kOutputJoinsDisc = "The output file \"%s\" would become a file of the source's DVD.";
inline constexpr const char* kOutputIsThumbnail = "The output file \"%s\" would be its own thumbnail.";
inline constexpr const char* kCannotReplace = "The file \"%s\" could not be replaced: %s.";
// A replacement failed and the file that was at the name (the first text)
// could not be put back; it waits, whole, under the second.
inline constexpr const char* kEarlierFileKept = "The earlier file \"%s\" could not be put back and is now \"%s\".";
// A failed step could not take its new file off this name again: it holds
// the new file all the same.
inline constexpr const char* kNewFileInPlace = "\"%s\" holds its new file.";
// Another user's file came to the name while the output took it; the
// writer put everything back and keeps the output beside.
inline constexpr const char* kSwapCaught =
    "Another file appeared at \"%s\" while it was being replaced; nothing of it was changed.";
// What is at the name (the first text) cannot be replaced, and no name
// beside it fits: the run is refused before it starts.
inline constexpr const char* kNoNameBeside = "%s No name beside it fits the file system to keep the output under.";
// The run kept its output beside the name asked; the reason follows.
inline constexpr const char* kKeptBeside = "The output was saved as \"%s\": %s";

// Setting up the streams.
// The two-pass log's name is judged like an output's; the verdict's reason
// or the system's follows.
inline constexpr const char* kCannotWriteLog = "Can't create log filename: %s";
// The second pass's log cannot be used; why follows (a verdict's text on
// what is at its name, kLogUnreadable or kLogTooLarge).
inline constexpr const char* kCannotReadLog = "Can't read the two-pass log: %s";
inline constexpr const char* kLogUnreadable = "\"%s\" cannot be read: %s.";
inline constexpr const char* kLogTooLarge = "\"%s\" is larger than a two-pass log can be.";
// The log could not take its name at the run's end. Arguments: the log, why.
inline constexpr const char* kLogNotWritten = "Could not write the two-pass log \"%s\": %s.";
inline constexpr const char* kNoLogBuffer = "Could not allocate log buffer";
inline constexpr const char* kNoCodec = "Can't found the codec \"%d\"";
inline constexpr const char* kCannotOpenCodec =
    "Error while opening codec \"%s\"  - maybe incorrect parameters such as bit_rate, rate, width or height";
inline constexpr const char* kCannotWriteHeader =
    "Could not write header for output file (incorrect codec parameters ?)";
inline constexpr const char* kCannotResample = "Can't resample.  Aborting.\n";
inline constexpr const char* kNoMemory = "Can't alloc memory.";
inline constexpr const char* kNoMemoryPad = "Can't alloc memory - 1.";
inline constexpr const char* kNoMemoryScale = "Can't alloc memory - 2.";

// The loop.
inline constexpr const char* kNoOutputStream = "Could not initialize output stream!";
inline constexpr const char* kCannotReopen = "Can't open the source again.";
inline constexpr const char* kBadPictureSize = "Invalid picture size %dx%d.";
inline constexpr const char* kWriteFailed = "Ocurred error while writing file";
inline constexpr const char* kConvertingFrame = "Converting frame %d / %d";
inline constexpr const char* kConvertComplete = "Convert complete";
inline constexpr const char* kThumbnailFailed = "Could not write the thumbnail \"%s\": %s.";
inline constexpr const char* kThumbnailNotMade = "its picture could not be made";
inline constexpr const char* kUnknownError = "Unknown Error";
inline constexpr const char* kEncoderRefused = "The %s encoder refused a frame; the conversion stopped.";

// How the output ended (the times are minutes:seconds).
inline constexpr const char* kIncomplete = "The output is incomplete: %s of %s of the source could not be read.";
inline constexpr const char* kNothingConverted =
    "Nothing could be converted: the output would hold no pictures and no sound, so it was not kept.";
inline constexpr const char* kNoAudioTrack =
    "The source has no sound in the chosen audio track; the audio output was not kept.";
inline constexpr const char* kSilentOutput =
    "The source has no sound in the chosen audio track; the output is silent.";

// `format` with its first "%s" filled by `a` and its second by `b`.
inline std::string TextWith(const char* format, const std::string& a, const std::string& b = {})
{
    const int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
    return text;
}

}  // namespace transcoder_text

// Status codes of a run (the job's `status`).
enum : int {
    kStatusOk = 0,
    kStatusNoOutputName = 1,
    kStatusNoContainer = 2,
    kStatusNoNewStream = 3,
    kStatusBadOverride = 4,
    kStatusNoStreams = 5,
    kStatusNeedsNumber = 6,
    kStatusCannotOpenOutput = 7,
    kStatusBadParameters = 8,
    kStatusCannotCreateLog = 14,
    kStatusNoLogBuffer = 15,
    kStatusNoCodec = 16,
    kStatusCannotOpenCodec = 17,
    kStatusCannotWriteHeader = 22,
    kStatusCannotResample = 33,
};
