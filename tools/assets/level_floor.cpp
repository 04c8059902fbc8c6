// Level 1 floor and ceiling: "terrain.bmp", the 256x256 texture the mode-7 plane samples.
// The plane shows one texture row per screen row (row ~4096 / (8 + distance from the horizon))
// and runs the texture right to left, 4 texels per pixel at the horizon and about 0.37 at the
// edges. So the deck is built from large panels (64 texels, four to the wrap) with seams four
// texels thick that survive the sparse sampling near the horizon, plus details of 2 to 8
// texels for the close rows. Every feature repeats within 256 texels, so the wrap is seamless.
// Pure generator code; nothing is read from assets/.
#include <cmath>

#include "assets.h"

namespace assets {
namespace {

constexpr int SIZE = 256;
constexpr int PANEL = 64;

double noise01(int x, int y, int salt) {
    return (mix32(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ mix32(static_cast<std::uint32_t>(y) + 977u * salt)) &
            0xFFFF) / 65535.0;
}

constexpr int BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
int dither(double v, int levels, int x, int y) {
    const double s = std::fmin(std::fmax(v, 0.0), 0.9999) * (levels - 1);
    const int base = static_cast<int>(s);
    return std::min(levels - 1, base + ((s - base) > (BAYER4[y & 3][x & 3] + 0.5) / 16.0 ? 1 : 0));
}

// Panel kinds laid out on the 4x4 grid of the texture. The texture's x runs against the
// flight (the plane moves it right to left), so arrows point toward smaller x. Texture rows
// 128 and beyond are only seen far off, squeezed to a few pixels, so those panels stay plain
// and the busy ones lie in rows 0 to 127, which the near half of the plane shows enlarged.
enum Kind { PLATE, GRATE, LAMP, ARROWS, HATCH, FAN };
constexpr Kind LAYOUT[4][4] = {
    {GRATE, PLATE, HATCH, PLATE},
    {LAMP, ARROWS, FAN, ARROWS},
    {PLATE, PLATE, PLATE, PLATE},
    {PLATE, PLATE, PLATE, PLATE},
};

// Two deck tones in a checker, so the panels read even where detail blurs.
std::uint8_t plate_tone(int px, int py, int x, int y) {
    const bool light = ((px + py) & 1) == 0;
    const double grain = noise01(x / 2, y, 5) * 0.25 + noise01(x / 8, y / 2, 6) * 0.15;
    const double v = (light ? 0.55 : 0.25) + grain;
    const int l = dither(v, 3, x, y);
    static const std::uint8_t SHADES[3] = {C(NAVY, 3), C(NAVY, 4), C(STEEL, 4)};
    return SHADES[l];
}

std::uint8_t texel(int x, int y) {
    const int px = x / PANEL, py = y / PANEL;
    const int lx = x % PANEL, ly = y % PANEL;
    // Seams: a dark groove four texels wide with a lit lip after it.
    if (lx < 4 || ly < 4) {
        // Guide lights sit in the grooves across the flight, every 16 texels.
        if (ly < 4 && py == 1 && lx % 16 >= 7 && lx % 16 <= 9 && ly >= 1 && ly <= 2)
            return (lx / 16) % 2 ? C(CYAN, 12) : C(CYAN, 9);
        return lx < 4 && ly < 4 ? C(NAVY, 1) : C(NAVY, 2);
    }
    if (lx == 4 || ly == 4) return C(STEEL, 6);
    if (lx == PANEL - 1 || ly == PANEL - 1) return C(NAVY, 2);
    const std::uint8_t base = plate_tone(px, py, x, y);
    // Rivets at the panel corners, three texels across.
    for (int cx : {8, PANEL - 8})
        for (int cy : {8, PANEL - 8}) {
            const int dx = lx - cx, dy = ly - cy;
            if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return dx + dy < 0 ? C(STEEL, 9) : dx + dy > 0 ? C(NAVY, 2) : C(STEEL, 6);
        }
    const double cx = lx - 33.5, cy = ly - 33.5;
    const double r = std::sqrt(cx * cx + cy * cy);
    switch (LAYOUT[py][px]) {
        case PLATE:
            // A raised inner plate with a bevel.
            if (lx >= 14 && lx <= 53 && ly >= 14 && ly <= 53) {
                if (lx == 14 || ly == 14) return C(STEEL, 6);
                if (lx == 53 || ly == 53) return C(NAVY, 2);
            }
            return base;
        case GRATE: {
            if (lx < 10 || lx > 57 || ly < 10 || ly > 57) return base;
            if (lx == 10 || ly == 10) return C(NAVY, 1);
            const int gx = (lx - 11) % 8, gy = (ly - 11) % 8;
            if (gx < 5 && gy < 5) return gy == 0 ? C(NAVY, 1) : C(GREY, 1) + (gx == 4 ? 1 : 0);
            return gx == 5 || gy == 5 ? C(STEEL, 6) : C(STEEL, 4);
        }
        case LAMP:
            // A round landing light: a dark bezel, a cyan ring and a bright core.
            if (r < 7) return r < 3.5 ? C(CYAN, 15) : C(CYAN, 12);
            if (r < 10) return C(CYAN, 8);
            if (r < 12) return C(NAVY, 1);
            if (r < 18) return r < 13 ? C(STEEL, 6) : C(STEEL, 4);
            if (r < 19.5) return C(NAVY, 2);
            if (r < 24 && (static_cast<int>(std::atan2(cy, cx) * 8 / 3.141593 + 16) % 2) == 0) return C(CYAN, 5);
            return base;
        case ARROWS: {
            // Two chevrons pointing along the flight.
            if (ly < 12 || ly > 55) return base;
            const int d = std::abs(ly - 33);
            for (int k = 0; k < 2; ++k) {
                const int tip = 14 + k * 22;
                const int x0 = tip + d * 11 / 21;
                if (lx >= x0 && lx < x0 + 8) return lx < x0 + 2 ? C(YELLOW, 9) : C(YELLOW, 6);
            }
            return base;
        }
        case HATCH: {
            if (lx < 10 || lx > 57 || ly < 10 || ly > 57) return base;
            const bool frame = lx < 16 || lx > 51 || ly < 16 || ly > 51;
            if (frame) return ((lx + ly) / 6) % 2 ? C(YELLOW, 9) : C(GREY, 1);
            if (lx == 16 || ly == 16) return C(NAVY, 1);
            if (lx == 33 || lx == 34) return C(NAVY, 1);
            return ly < 20 ? C(STEEL, 7) : C(STEEL, 5);
        }
        case FAN: {
            if (r > 26) return base;
            if (r > 24) return C(STEEL, 7);
            if (r > 22) return C(NAVY, 1);
            if (r < 5) return r < 3 ? C(RED, 10) : C(STEEL, 8);
            // Six curved blades over a dark well.
            const double a = std::atan2(cy, cx) + r * 0.06;
            const double blade = std::fmod(a * 6 / (2 * 3.141593) + 12.0, 1.0);
            if (blade < 0.45) return blade < 0.12 ? C(STEEL, 9) : C(STEEL, 6);
            return C(GREY, 1);
        }
    }
    return base;
}

void build_floor(const Context& ctx) {
    Picture tex(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) tex.at(x, y) = texel(x, y);
    write_bmp8(ctx.out / "terrain.bmp", tex, game_palette());
}

} // namespace
KESTREL_ASSET_BUILDER("30-terrain", build_floor);
} // namespace assets
