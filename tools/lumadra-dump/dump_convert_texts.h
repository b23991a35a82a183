// The texts lumadra-dump convert shows of its own, beside the transcoder's
// (convert/transcoder_texts.h) and the engine's. Each goes to stderr with
// the ERROR caption and into the JSON summary's "messages".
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

}  // namespace convert_tool_text
