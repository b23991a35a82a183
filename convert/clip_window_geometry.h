// Where the convert window draws: the clip bar's rectangles and the custom
// aspect mode's placement of the preview in the video area.
#pragma once

#include <vector>

#include "convert/preview_scaler.h"
#include "convert/source_record.h"

// The convert window's preview size as the window is made (its video area,
// rounded down to multiples of 16).
constexpr int kDefaultPreviewWidth = 448;
constexpr int kDefaultPreviewHeight = 368;

struct BoxRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    bool operator==(const BoxRect&) const = default;
};

// One rectangle per checked clip whose start second is below its end
// second, on a bar of the panel's size, for a title of `length` seconds.
std::vector<BoxRect> ClipBarRects(const std::vector<_CLIP_INFO>& clips, int panel_width, int panel_height,
                                  double length);

// The custom aspect mode draws a w x h picture into a W x H area: unscaled
// and centred when it is smaller both ways, otherwise scaled to the area's
// width or height keeping its proportions, centred the other way.
BoxRect CustomPreviewPlacement(int w, int h, int area_width, int area_height);

// The proportions (width / height) a preview picture stands for: the
// letterbox, medium and pan-and-scan modes make a 4:3 picture; the full
// mode the whole source picture; the custom mode the source area its
// rectangle selects. The preview bitmap itself has the preview size, whose
// shape is the window's, not the picture's. 0 when the source has no size.
double PreviewDisplayAspect(const PreviewGeometry& geometry);

// The largest rectangle of that aspect centred in a W x H area; the whole
// area when the aspect is not known.
BoxRect AspectPlacement(double aspect, int area_width, int area_height);

// The width a picture of `height` rows has at that aspect (`width` when the
// aspect is not known): the custom mode's picture, corrected to its
// proportions, before it is placed.
int PictureWidthAt(double aspect, int width, int height);
