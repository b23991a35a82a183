// The texts lumadra-dump convert shows of its own, beside the transcoder's
// (convert/transcoder_texts.h) and the engine's. Each goes to stderr with
// the ERROR caption and into the JSON summary's "messages".
#pragma once

namespace convert_tool_text {

// Refusing OUT before the run.
inline constexpr const char* kOutputExists = "The output file \"%s\" exists; give --overwrite to replace it.";

// Why the source could not be opened, when the engine did not say.
inline constexpr const char* kNoSuchTitle = "The title set \"%s\" has no title %d.";
inline constexpr const char* kNoVobParts = "No VOB file of the title set \"%s\" was found beside it.";
inline constexpr const char* kNoMpegVideo = "No MPEG video was found in \"%s\".";
inline constexpr const char* kCannotOpenSource = "The source \"%s\" could not be opened.";

// A complete run whose output could not take OUT's place: OUT is as it was.
inline constexpr const char* kOutputKeptAside =
    "The output file \"%s\" was not replaced; the new output was saved as \"%s\".";

}  // namespace convert_tool_text
