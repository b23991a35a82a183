// Texts of the PSP transfer window, in one place so that tests compare
// against the same table.
#pragma once

namespace psp_text {

inline constexpr const char* kCaption = "PSP Video Transfer";
inline constexpr const char* kCopyTo = "->";
inline constexpr const char* kCopyToHint = "Copy to PSP";
inline constexpr const char* kCopyFrom = "<-";
inline constexpr const char* kCopyFromHint = "Copy From PSP";
inline constexpr const char* kRefresh = "Refresh";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kGenerateThumbnail = "Automatically generate thumbnail of PSP video on PSP Player.";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kSelectFolder = "Select folder";
// The button beside the player's list: a folder taken as the player's root.
inline constexpr const char* kSelectPlayerFolder = "Select the player's folder";
// Label while a file is copied: this, then the file name.
inline constexpr const char* kCopyPrefix = "Copy ";
// Item texts: the duration as hours, minutes, seconds, or unknown.
inline constexpr const char* kLengthFormat = "Length: %02d:%02d:%02d";
inline constexpr const char* kLengthUnknown = "Length: N/A";
// Boxes.
inline constexpr const char* kCaptionError = "ERROR";
inline constexpr const char* kCaptionQuery = "Query";
inline constexpr const char* kCantMoveToPsp = "Can't move file to PSP!";
inline constexpr const char* kDeleteQuestion = "Do you realy want to delete video file?";
// Copying onto a video or a thumbnail of the same name. Arguments: the
// name, then the folder it is in (both windows' folders may hold one).
// The question has a line of its own, so that the box never breaks it
// after a word or two.
inline constexpr const char* kReplaceQuestion =
    "\"%s\" already exists in the folder \"%s\".\nDo you want to replace it?";
// The video and its thumbnail are both there. Arguments: the two names,
// then their folder.
inline constexpr const char* kReplaceBothQuestion =
    "\"%s\" and \"%s\" already exist in the folder \"%s\".\nDo you want to replace them?";
// One box after a copy or delete with every file that failed, one line
// each: "source: target: reason" for a copy, "name: reason" for a delete.
inline constexpr const char* kCopyFailed = "These files could not be copied:";
inline constexpr const char* kDeleteFailed = "These files could not be deleted:";
// The reasons given when a copied video's thumbnail could not be written
// beside it, or its picture could not be encoded.
inline constexpr const char* kThumbnailNotWritten = "the thumbnail could not be written";
inline constexpr const char* kThumbnailNotMade = "the thumbnail could not be made";

}  // namespace psp_text
