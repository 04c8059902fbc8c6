// The status font "kv_font.put": glyph shapes from assets/font/glyphs.art, shaded row by row
// and rimmed with a dark outline, one 8x10 image per character code from 32 to 95.
#include "assets.h"

namespace assets {
namespace {

constexpr int SHAPE_W = 5, SHAPE_H = 8;   // as drawn in the art
constexpr int CELL_W = 8, CELL_H = 10;    // glyph image: shape at (1, 1), outline around it
constexpr int GLYPHS = 96 - 32;           // codes 32 to 95

// Pale gold at the top of a glyph down to a deep orange at its foot: the status texts read
// as lit metal on the dark grey status area (colour 2).
constexpr std::uint8_t ROW_COLOUR[SHAPE_H] = {
    C(YELLOW, 15), C(YELLOW, 14), C(YELLOW, 13), C(YELLOW, 12),
    C(YELLOW, 11), C(ORANGE, 13), C(ORANGE, 12), C(ORANGE, 11),
};
// Darker than the status background, so every glyph keeps a clean edge once doubled.
constexpr std::uint8_t OUTLINE = C(NAVY, 1);

Picture glyph(const Picture& shape, int number) {
    if (shape.w != SHAPE_W || shape.h != SHAPE_H)
        throw AssetError("font glyph " + std::to_string(number) + " is " + std::to_string(shape.w) + "x" +
                         std::to_string(shape.h) + ", shapes are " + std::to_string(SHAPE_W) + "x" +
                         std::to_string(SHAPE_H));
    Picture core(CELL_W, CELL_H);
    for (int y = 0; y < SHAPE_H; ++y)
        for (int x = 0; x < SHAPE_W; ++x)
            if (shape.at(x, y)) core.at(x + 1, y + 1) = ROW_COLOUR[y];
    Picture out = core;
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x) {
            if (core.at(x, y)) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    touches = touches || (core.inside(x + dx, y + dy) && core.at(x + dx, y + dy));
            if (touches) out.at(x, y) = OUTLINE;
        }
    return out;
}

void build_font(const Context& ctx) {
    const fs::path source = ctx.src / "font" / "glyphs.art";
    const std::map<int, Picture> shapes = load_art(source);
    std::vector<Picture> glyphs;
    for (int n = 0; n < GLYPHS; ++n) {
        const auto it = shapes.find(n);
        if (it == shapes.end())
            throw AssetError(source.string() + ": no glyph for code " + std::to_string(n + 32) + " (image " +
                             std::to_string(n) + ")");
        glyphs.push_back(glyph(it->second, n));
    }
    if (shapes.rbegin()->first >= GLYPHS)
        throw AssetError(source.string() + ": image " + std::to_string(shapes.rbegin()->first) +
                         " is beyond the last glyph, " + std::to_string(GLYPHS - 1));
    write_put(ctx.out / "kv_font.put", glyphs);
}

} // namespace
KESTREL_ASSET_BUILDER("10-font", build_font);
} // namespace assets
