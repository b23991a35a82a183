/*
 * Lays out the convert window's pictures: bars for checked clips across a panel, where a preview
 * sits inside an area, and the display aspect of a preview's geometry. Placements come back as
 * BoxRect with left, top, right and bottom; sizes that cannot be used give an empty rect, or the
 * whole area when the aspect is not usable.
 */
#include "convert/clip_window_geometry.h"

#include <algorithm>
#include <cmath>

std::vector<BoxRect> ClipBarRects(const std::vector<_CLIP_INFO>& clips, int panel_width, int panel_height,
                                  double length)
{
    std::vector<BoxRect> rects;
    if (length <= 0)
        return rects;
    // Two pixels of border on each side: with a 404-pixel panel and a 100 s title, a clip from 25
    // to 50 s runs from x 102 to 200.
    const double span = panel_width - 4;
    for (const _CLIP_INFO& clip : clips) {
        if (!clip.checked || clip.start_second >= clip.end_second)
            continue;
        BoxRect r;
        r.left = int(span * clip.start_second / length) + 2;
        r.top = 2;
        r.right = int(span * clip.end_second / length);
        r.bottom = panel_height - 1;
        rects.push_back(r);
    }
    return rects;
}

BoxRect CustomPreviewPlacement(int w, int h, int area_width, int area_height)
{
    if (w <= 0 || h <= 0)
        return {};
    // Smaller than the area both ways: centred at its own size, not scaled.
    if (w < area_width && h < area_height) {
        const int x = (area_width - w) / 2, y = (area_height - h) / 2;
        return {x, y, x + w, y + h};
    }
    const bool both_exceed = w >= area_width && h >= area_height;
    // Fits to the width when only the width exceeds the area, or when both exceed and the picture
    // is taller than wide; every other case fits to the height.
    if ((w >= area_width && h < area_height) || (both_exceed && w < h)) {
        const int height = int(double(h) * area_width / w);
        const int y = (area_height - height) / 2;
        return {0, y, area_width, y + height};
    }
    const int width = int(double(w) * area_height / h);
    const int x = (area_width - width) / 2;
    return {x, 0, x + width, area_height};
}

double PreviewDisplayAspect(const PreviewGeometry& geometry)
{
    constexpr double kFourThree = 4.0 / 3.0;
    if (geometry.source_width <= 0 || geometry.source_height <= 0)
        return 0;
    // Mode 3 uses the source's own width over height, mode 4 the cropped rectangle's, and every
    // other mode 4:3.
    switch (geometry.aspect_mode) {
    case 3:
        return double(geometry.source_width) / geometry.source_height;
    case 4: {
        const double* rect = geometry.rect;  // left, top, bottom, right
        const int width = SourceColumnAt(geometry.source_width, rect[3]) -
                          SourceColumnAt(geometry.source_width, rect[0]);
        const int height = SourceRowAt(geometry.source_height, rect[2]) -
                           SourceRowAt(geometry.source_height, rect[1]);
        return width > 0 && height > 0 ? double(width) / height : 0;
    }
    default:
        return kFourThree;
    }
}

BoxRect AspectPlacement(double aspect, int area_width, int area_height)
{
    if (area_width <= 0 || area_height <= 0)
        return {};
    if (!(aspect > 0))
        return {0, 0, area_width, area_height};
    int width = area_width;
    // Full width first, then narrowed to fit the height: 16:9 in 640x480 gives 640x360, and 4:3 in
    // 640x360 gives 480x360.
    int height = int(std::lround(area_width / aspect));
    if (height > area_height) {
        height = area_height;
        width = std::min(area_width, int(std::lround(area_height * aspect)));
    }
    const int x = (area_width - width) / 2, y = (area_height - height) / 2;
    return {x, y, x + width, y + height};
}

int PictureWidthAt(double aspect, int width, int height)
{
    // Without a valid aspect, the given width is kept.
    return aspect > 0 ? int(std::lround(height * aspect)) : width;
}
