// Small drawing helpers shared by the generators.
#include <map>

#include "assets.h"

namespace assets {

// Fills every transparent pixel that touches an opaque one (4-neighbourhood) with `ink`.
Picture outlined(const Picture& p, std::uint8_t ink) {
    Picture out = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (p.at(x, y)) continue;
            const bool touches =
                (p.inside(x - 1, y) && p.at(x - 1, y)) || (p.inside(x + 1, y) && p.at(x + 1, y)) ||
                (p.inside(x, y - 1) && p.at(x, y - 1)) || (p.inside(x, y + 1) && p.at(x, y + 1));
            if (touches) out.at(x, y) = ink;
        }
    return out;
}

// A well-mixed 32-bit integer hash: repeatable noise for the generators, the same on every machine.
std::uint32_t mix32(std::uint32_t a) {
    a ^= a >> 16;
    a *= 0x7feb352du;
    a ^= a >> 15;
    a *= 0x846ca68bu;
    a ^= a >> 16;
    return a;
}

TileSet cut_tiles(const Picture& picture, int width, bool keep_blank_cells) {
    constexpr int TILE = 20, ROWS = 10;
    if (width <= 0) width = picture.w / TILE;
    TileSet set;
    set.tiles.emplace_back(TILE, TILE, 0);
    std::map<std::string, int> seen;  // tile pixels -> tile number
    set.cells.assign(static_cast<std::size_t>(width) * ROWS, 0);
    // Columns left to right, so the sheet reads in the order the level is flown.
    for (int cx = 0; cx < width; ++cx)
        for (int cy = 0; cy < ROWS; ++cy) {
            Picture t(TILE, TILE);
            bool any = false;
            for (int y = 0; y < TILE; ++y)
                for (int x = 0; x < TILE; ++x) {
                    t.at(x, y) = picture.at(cx * TILE + x, cy * TILE + y);
                    any = any || t.at(x, y);
                }
            if (!any && !keep_blank_cells) continue;
            auto [it, fresh] = seen.emplace(std::string(t.px.begin(), t.px.end()), static_cast<int>(set.tiles.size()));
            if (fresh) set.tiles.push_back(t);
            set.cells[static_cast<std::size_t>(cy) * width + cx] = it->second;
        }
    return set;
}

Picture tile_sheet(const std::vector<Picture>& tiles) {
    constexpr int TILE = 20, PER_ROW = 16;
    const int rows = static_cast<int>((tiles.size() + PER_ROW - 1) / PER_ROW);
    Picture sheet(PER_ROW * TILE, rows * TILE, 0);
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        const int ox = static_cast<int>(n % PER_ROW) * TILE, oy = static_cast<int>(n / PER_ROW) * TILE;
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x) sheet.at(ox + x, oy + y) = tiles[n].at(x, y);
    }
    return sheet;
}

} // namespace assets
