// Texts the convert window shows, in one place so that tests compare
// against the same table. "&&" in a button caption is a single "&".
#pragma once

namespace clip_text {

inline constexpr const char* kCaptionError = "ERROR";
inline constexpr const char* kCaptionWarning = "WARNING";
// Controls.
inline constexpr const char* kPrev = "Prev";
inline constexpr const char* kNext = "Next";
inline constexpr const char* kEndOfClip = "End of clip";
inline constexpr const char* kBeginOfClip = "Begin of clip ";
inline constexpr const char* kConvert = "Convert !";
inline constexpr const char* kClipList = "Clip List";
inline constexpr const char* kCreateNewClip = "Create new clip";
inline constexpr const char* kDeleteClip = "Delete clip ";
inline constexpr const char* kJumpTo = "Jump to";
inline constexpr const char* kTo = "to";
inline constexpr const char* kFrom = "From";
inline constexpr const char* kHideMainWindow = "Hide Main Window";
inline constexpr const char* kSaveClips = "Save Clips && Convert Later";
inline constexpr const char* kZeroTime = "00:00:00";
inline constexpr const char* kTimeMask = "99:99:99";
// Rows and status texts.
inline constexpr const char* kConvertAll = "Convert All";
inline constexpr const char* kChapterFormat = "Chapter #%d ";
inline constexpr const char* kClipRangeFrom = "Clip: From ";
inline constexpr const char* kClipRangeTo = " to ";
inline constexpr const char* kClipTimesSeparator = " - ";
inline constexpr const char* kTotalTimeFormat = "/ %s";
// The Convert button and the conversion's states.
inline constexpr const char* kStop = "&Stop";
inline constexpr const char* kConvertIdle = "Convert";
inline constexpr const char* kConvertComplete = "Convert complete";
// The status once a run has ended any other way than complete (it still
// showed the last picture's count).
inline constexpr const char* kConvertIncomplete = "Convert incomplete";
inline constexpr const char* kConvertStopped = "Convert stopped";
inline constexpr const char* kConvertFailed = "Convert failed";
// After one of those, when the output went to a new name because a file
// already had the job's: the status above, then the file name it got.
inline constexpr const char* kSavedAsFormat = "%s; saved as \"%s\"";
// Boxes.
inline constexpr const char* kNoClipSelected = "No clip is selected,do you want to convert all?";
inline constexpr const char* kCaptionQuery = "QUERY";
inline constexpr const char* kEndBeforeStart = "Ending time of clip is earlier than beginning time of clip!";
inline constexpr const char* kEndPastLength = "Ending time is larger than total video play time!";
inline constexpr const char* kInvalidRange = "Invalid range of clip time!";
inline constexpr const char* kCannotDeleteConvertAll = "Can't delete 'convert all' item!";
inline constexpr const char* kNoVobFound = "No corresponding vob file found.";
// The window's source could not be opened; the window closes after it.
// Argument: the source file.
inline constexpr const char* kSourceNotOpened = "The source \"%s\" could not be opened.";
// A run's warning (how much of the source is missing) with the reasons the
// decoder gave during the run, joined by kReasonSeparator: one box says
// both. Arguments: the warning, the reasons.
inline constexpr const char* kWarningWithReason = "%s\nReason: %s";
inline constexpr const char* kReasonSeparator = "; ";
// Before a run. Argument: the output file.
inline constexpr const char* kOutputExists = "The file \"%s\" already exists. Replace it?";
// The output and its PSP thumbnail both exist. Arguments: the two files.
inline constexpr const char* kOutputsExist = "The files \"%s\" and \"%s\" already exist. Replace them?";
// The output name is refused before the run. Argument: why (one of the
// source's files, a name too long, a missing folder, its own thumbnail).
inline constexpr const char* kOutputRefused = "%s Choose another output file name.";
inline constexpr const char* kThreadNotStarted = "The conversion could not be started: no thread could be created.";
// A title set holds at most 9 VOB parts; more files of the title's name
// than the reader takes are left out. Arguments: the parts read, the parts
// left out.
inline constexpr const char* kTooManyVobParts = "The title is read from its first %d VOB files; %d more are left out.";

}  // namespace clip_text
