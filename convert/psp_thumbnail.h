// The PSP's video thumbnails: the first key picture of a video scaled to a
// small RGB picture, and that picture made into the bytes of the JPEG
// ".thm" beside the video (the callers write them, as they write every
// output). Safe on any thread; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of 24-bit RGB rows, `width` x 3 bytes each, no padding.
struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The first key picture of the file's first video stream (the file of that
// name, read through a descriptor: never a URL, never a fifo or device), scaled to
// width x height; false when there is none. `duration` (may be null) gets
// the container's duration in whole seconds (0 when it has none) once the
// file has been opened and read; it is left alone when the file cannot be
// read at all.
bool DecodeFirstFrame(const std::string& path, int width, int height, ThumbnailPicture* picture,
                      int64_t* duration);

// The ".thm" beside a video: the file name's extension replaced (a dot in a
// folder name is not an extension), or ".thm" appended.
std::string PspThumbnailPath(const std::string& video);

enum class ThumbnailResult {
    Written,       // the JPEG's bytes are made
    NoPicture,     // the video has no decodable picture: there is no thumbnail to write
    EncodeFailed,  // a picture, but the JPEG encoder could not make it into a JPEG
};

// The thumbnail of `video` as the bytes of a JPEG file.
ThumbnailResult PspThumbnailJpeg(const std::string& video, std::vector<uint8_t>* jpeg, int width = 160,
                                 int height = 120);
// The same of the file open at `descriptor` (a file just written, read
// through the descriptor that wrote it, whatever its name now leads to;
// its offset is left alone).
ThumbnailResult PspThumbnailJpegOf(int descriptor, std::vector<uint8_t>* jpeg, int width = 160, int height = 120);
