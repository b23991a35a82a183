#include "convert/clip_window_geometry.h"

std::vector<BoxRect> ClipBarRects(const std::vector<_CLIP_INFO>& clips, int panel_width, int panel_height,
                                  double length)
{
    std::vector<BoxRect> rects;
    if (length <= 0)
        return rects;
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
    if (w < area_width && h < area_height) {
        const int x = (area_width - w) / 2, y = (area_height - h) / 2;
        return {x, y, x + w, y + h};
    }
    const bool both_exceed = w >= area_width && h >= area_height;
    if ((w >= area_width && h < area_height) || (both_exceed && w < h)) {
        const int height = int(double(h) * area_width / w);
        const int y = (area_height - height) / 2;
        return {0, y, area_width, y + height};
    }
    const int width = int(double(w) * area_height / h);
    const int x = (area_width - width) / 2;
    return {x, 0, x + width, area_height};
}
