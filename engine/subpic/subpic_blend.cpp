// Blending an overlay band into a decoded picture: the band of the unit
// just parsed, or the band of the unit a picture's time falls in.
#include <algorithm>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"

namespace {

// Rows kept clear at the top and bottom of the picture, so that subtitles
// stay inside the area a television shows.
constexpr int kEdgeRows = 10;

// The overlay rows of one band: each plane points at the band's first row,
// rows are the picture width apart.
struct BandView {
    const uint8_t* y;
    const uint8_t* cb;
    const uint8_t* cr;
    const uint8_t* alpha;
    int first;
    int last;
};

// f x overlay + (1 - f) x picture in single precision, truncated.
inline uint8_t mix(float f, uint8_t overlay, uint8_t picture)
{
    float value = f * static_cast<float>(overlay) + (1.0f - f) * static_cast<float>(picture);
    return static_cast<uint8_t>(std::min(static_cast<int>(value), 255));
}

void blend_band(const BandView& band, uint8_t* y, uint8_t* u, uint8_t* v)
{
    const SubpicSettings& s = g_subpic.settings;
    const int width = s.width;
    const int height = s.height;
    const int first = band.first;
    const int last = band.last;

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
        const size_t source_row = static_cast<size_t>(i) * static_cast<size_t>(width);
        const size_t target_row = static_cast<size_t>(target) * static_cast<size_t>(width);
        for (int j = 0; j < width; ++j) {
            uint8_t a = band.alpha[source_row + j];
            if (a == 0)
                continue;
            float f = static_cast<float>(a) / 255.0f;
            y[target_row + j] = mix(f, band.y[source_row + j], y[target_row + j]);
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
            uint8_t a = band.alpha[source_row + j];
            if (a == 0)
                continue;
            float f = static_cast<float>(a) / 255.0f;
            u[chroma_at + j / 2] = mix(f, band.cb[source_row + j], u[chroma_at + j / 2]);
            v[chroma_at + j / 2] = mix(f, band.cr[source_row + j], v[chroma_at + j / 2]);
        }
    }
}

// The unit whose display a picture at `seconds` falls in: each unit
// replaces the one before it from its display start on, so only the latest
// unit begun by then can show, and only up to its own stop.
const SubpicKeptUnit* unit_shown_at(double seconds)
{
    const auto& units = g_subpic.history.units;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        if (it->display_start <= seconds)
            return seconds <= it->display_stop ? &*it : nullptr;
    }
    return nullptr;
}

}  // namespace

void subpic_blend(uint8_t* y, uint8_t* u, uint8_t* v)
{
    const SubpicPlanes& p = g_subpic.planes;
    const SubpicUnit& unit = g_subpic.unit;
    if (y == nullptr || p.alpha.empty() || !unit.on_hand || unit.band_first > unit.band_last)
        return;
    const size_t at = static_cast<size_t>(unit.band_first) * static_cast<size_t>(g_subpic.settings.width);
    blend_band(BandView{p.y.data() + at, p.cb.data() + at, p.cr.data() + at, p.alpha.data() + at,
                        unit.band_first, unit.band_last},
               y, u, v);
}

bool subpic_blend_at(double seconds, int32_t width, int32_t height, uint8_t* y, uint8_t* u,
                     uint8_t* v)
{
    const SubpicSettings& s = g_subpic.settings;
    // The kept bands were drawn for the current geometry only.
    if (y == nullptr || width != s.width || height != s.height || g_subpic.planes.alpha.empty())
        return false;
    const SubpicKeptUnit* unit = unit_shown_at(seconds);
    if (unit == nullptr || unit->band_first > unit->band_last)
        return false;
    blend_band(BandView{unit->y.data(), unit->cb.data(), unit->cr.data(), unit->alpha.data(),
                        unit->band_first, unit->band_last},
               y, u, v);
    return true;
}

void subpic_keep_unit()
{
    const SubpicUnit& unit = g_subpic.unit;
    const SubpicPlanes& p = g_subpic.planes;
    SubpicKeptUnit kept;
    kept.display_start = unit.display_start;
    kept.display_stop = unit.display_stop;
    const int width = g_subpic.settings.width;
    if (unit.on_hand && unit.band_first <= unit.band_last && !p.alpha.empty()) {
        kept.band_first = unit.band_first;
        kept.band_last = unit.band_last;
        const size_t from = static_cast<size_t>(unit.band_first) * static_cast<size_t>(width);
        const size_t to = static_cast<size_t>(unit.band_last + 1) * static_cast<size_t>(width);
        kept.y.assign(p.y.begin() + from, p.y.begin() + to);
        kept.cb.assign(p.cb.begin() + from, p.cb.begin() + to);
        kept.cr.assign(p.cr.begin() + from, p.cr.begin() + to);
        kept.alpha.assign(p.alpha.begin() + from, p.alpha.begin() + to);
    }
    auto& units = g_subpic.history.units;
    units.push_back(std::move(kept));
    while (int32_t(units.size()) > kSubpicKeptUnits)
        units.pop_front();
}
