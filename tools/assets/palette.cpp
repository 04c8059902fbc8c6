// The game's palette: 16 ramps of 16 shades. Each ramp runs from near black through its
// key colour (at shade 11) to a pale tint at shade 15, so that mixing two shades of one ramp
// (the translucent blitter averages shades) stays within the ramp's hue.
#include <cmath>

#include "assets.h"

namespace assets {
namespace {

struct Key { double r, g, b; };  // key colour of a ramp, 0..1

// Ramp key colours, in ramp order (see the Ramp enum).
constexpr Key KEYS[16] = {
    {0.00, 0.00, 0.00},  // GREY: handled apart, a straight grey ramp
    {0.36, 0.62, 0.95},  // SKY
    {0.50, 0.60, 0.74},  // STEEL
    {0.58, 0.40, 0.24},  // ROCK
    {0.82, 0.68, 0.44},  // SAND
    {0.30, 0.80, 0.26},  // GREEN
    {0.44, 0.52, 0.22},  // OLIVE
    {0.92, 0.16, 0.12},  // RED
    {1.00, 0.52, 0.08},  // ORANGE
    {1.00, 0.88, 0.16},  // YELLOW
    {0.62, 0.30, 0.88},  // PURPLE
    {0.16, 0.86, 0.94},  // CYAN
    {0.94, 0.28, 0.70},  // MAGENTA
    {0.14, 0.66, 0.58},  // TEAL
    {0.92, 0.62, 0.46},  // FLESH
    {0.20, 0.26, 0.62},  // NAVY
};

std::uint32_t entry(double r, double g, double b) {
    auto c = [](double v) {
        const long q = std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 63.0);
        return static_cast<std::uint32_t>(q);
    };
    return c(r) | (c(g) << 8) | (c(b) << 16);
}

Palette build() {
    Palette p{};
    for (int s = 0; s < 16; ++s) {
        const double v = s / 15.0;
        p[s] = entry(v, v, v);
    }
    for (int ramp = 1; ramp < 16; ++ramp) {
        const Key k = KEYS[ramp];
        for (int s = 0; s < 16; ++s) {
            double r, g, b;
            if (s <= 11) {
                // From a dark, slightly blue-shifted shadow up to the key colour.
                const double t = (s + 1) / 12.0;
                const double shade = std::pow(t, 1.15);
                r = k.r * shade;
                g = k.g * shade;
                b = k.b * shade + 0.05 * (1.0 - t);
            } else {
                // Toward a pale tint of the key.
                const double t = (s - 11) / 4.0 * 0.8;
                r = k.r + (1.0 - k.r) * t;
                g = k.g + (1.0 - k.g) * t;
                b = k.b + (1.0 - k.b) * t;
            }
            p[ramp * 16 + s] = entry(r, g, b);
        }
    }
    p[0] = 0;  // colour 0 stays pure black: it is the transparent colour and the cleared page
    // The status strip below the level is filled with colour 2 and the energy bar with colour
    // 14, and no image uses either: the strip takes the deep navy of the night deck, a shade
    // darker than anything on the level's floor so the view ends cleanly above it, and the bar
    // a saturated energy green that nothing else on screen wears.
    p[STATUS_BACKGROUND] = entry(0.035, 0.045, 0.13);
    p[ENERGY_BAR] = entry(0.25, 1.00, 0.45);
    return p;
}

} // namespace

const Palette& game_palette() {
    static const Palette palette = build();
    return palette;
}

namespace {
void build_palette(const Context& ctx) { write_pal(ctx.out / "kv.pal", game_palette()); }
} // namespace
KESTREL_ASSET_BUILDER("00-palette", build_palette);

} // namespace assets
