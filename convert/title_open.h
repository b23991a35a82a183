// Opening a title with a source's reading options, as the convert window
// does it, and the preview picture of what the decoder has queued. Shared
// by the window and the tools that show what it would show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/preview_scaler.h"
#include "convert/source_record.h"
#include "convert/title_decoder.h"

// Picks the audio and subpicture stream numbers and the audio format of the
// reading options' title from the title list: audio stream 0 and format -1
// (any), subpicture 255 (none) unless the chosen entries exist.
void ChooseTitleStreams(_READ_OPTIONS* reading, const _TITLE_LIST& list);

// The open call's arguments from the reading options and the file names
// (pointers into reading.file_names, kept alive by the caller).
TitleOpenArgs OpenArgsFromReadOptions(const _READ_OPTIONS& reading, const std::vector<const char*>& names);

// The open call's outputs into the reading options.
void StoreOpenResult(_READ_OPTIONS* reading, const TitleOpenResult& result);

// The scaler geometry of a preview of `preview_width` x `preview_height`.
PreviewGeometry PreviewGeometryOf(const _READ_OPTIONS& reading, const _CONVERT_SETTINGS& settings,
                                  int preview_width, int preview_height);

// The queued picture letterboxed and scaled to the preview size; nothing
// when there is no picture, the decoder decodes audio only, or the preview
// has no size.
std::optional<PreviewPlanes> QueuedPreviewPlanes(TitleDecoder& decoder, const _READ_OPTIONS& reading,
                                                 const _CONVERT_SETTINGS& settings, int preview_width,
                                                 int preview_height);
