// Blending the overlay's band into a decoded picture.
#include <algorithm>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"

namespace {

// Rows kept clear at the top and bottom of the picture, so that subtitles
// stay inside the area a television shows.
constexpr int kEdgeRows = 10;

// f x overlay + (1 - f) x picture in single precision, truncated.
inline uint8_t mix(float f, uint8_t overlay, uint8_t picture)
{
    float value = f * static_cast<float>(overlay) + (1.0f - f) * static_cast<float>(picture);
    return static_cast<uint8_t>(std::min(static_cast<int>(value), 255));
}

}  // namespace

void subpic_blend(uint8_t* y, uint8_t* u, uint8_t* v)
{
    const SubpicSettings& s = g_subpic.settings;
    const SubpicPlanes& p = g_subpic.planes;
    const SubpicUnit& unit = g_subpic.unit;
    if (y == nullptr || p.alpha.empty() || !unit.on_hand || unit.band_first > unit.band_last)
        return;
    const int width = s.width;
    const int height = s.height;
    const int first = unit.band_first;
    const int last = unit.band_last;

    // The band moves by the shift, but keeps its last row at most at
    // height - 10 and then its first row at least at row 10 (which wins for
    // a band too tall for both; rows pushed past the picture are cut).
    int shift = s.vertical_shift;
    if (last + shift >= height - kEdgeRows)
        shift = height - last - kEdgeRows;
    if (first + shift <= kEdgeRows)
        shift = kEdgeRows - first;

    const bool chroma = s.chroma_format == 1 && u != nullptr && v != nullptr;
    const int chroma_width = width / 2;
    const int chroma_height = height / 2;
    const int chroma_first = (first + shift) / 2;
    for (int i = 0; i <= last - first; ++i) {
        const int target = first + shift + i;
        if (target < 0)
            continue;
        if (target >= height)
            break;
        const size_t source_row = static_cast<size_t>(first + i) * static_cast<size_t>(width);
        const size_t target_row = static_cast<size_t>(target) * static_cast<size_t>(width);
        for (int j = 0; j < width; ++j) {
            uint8_t a = p.alpha[source_row + j];
            if (a == 0)
                continue;
            float f = static_cast<float>(a) / 255.0f;
            y[target_row + j] = mix(f, p.y[source_row + j], y[target_row + j]);
        }
        // 4:2:0: each even band row covers one chroma row, each even column
        // one chroma sample, weighted by the alpha of that luma position.
        if (!chroma || i % 2 != 0)
            continue;
        const int chroma_row = chroma_first + i / 2;
        if (chroma_row < 0 || chroma_row >= chroma_height)
            continue;
        const size_t chroma_at = static_cast<size_t>(chroma_row) * static_cast<size_t>(chroma_width);
        for (int j = 0; j / 2 < chroma_width; j += 2) {
            uint8_t a = p.alpha[source_row + j];
            if (a == 0)
                continue;
            float f = static_cast<float>(a) / 255.0f;
            u[chroma_at + j / 2] = mix(f, p.cb[source_row + j], u[chroma_at + j / 2]);
            v[chroma_at + j / 2] = mix(f, p.cr[source_row + j], v[chroma_at + j / 2]);
        }
    }
}
