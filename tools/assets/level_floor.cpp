// Level 1 floor and ceiling: "terrain.bmp", the 256x256 texture the mode-7 plane samples.
//
// The plane shows one texture row per screen row and runs the texture right to left along
// it: screen row d rows from the horizon (d = 0 next to the sky, 79 at the top and bottom of
// the view) shows texture row floor(4096 / (8 + d)) mod 256, stepping 4096 / (8 + d) / 128
// texels per pixel: 4 texels at the horizon, 2 eight rows further, about 0.37 at the edges.
// So a texture row is always seen at the same distance. Rows 47 to 255 are the plane from
// the view's edge out to 16 rows from the horizon, in order; the first eight rows by the
// horizon wrap round and show rows 0, 199, 153, 116, 85, 59, 36 and 17.
//
// The deck is drawn at full detail first and then filtered row by row with the footprint of
// a screen pixel at the distance the row is seen from, as a mip-map would: wide and soft far
// off, so that the far rows show the slabs' broad light and dark instead of breaking into
// dotted streaks, and sharp close by. The rows seen next to the sky also lose contrast
// toward the deep navy the horizon band begins and ends with, so the plane meets the sky
// softly. The deck itself is basalt-like hexagonal slabs in the night blues of the metal:
// natural enough for the caverns and regular enough for the station. No small bright spots:
// a bright dot on this game's screen is a bullet.
// Pure generator code; nothing is read from assets/.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assets.h"

namespace assets {
namespace {

constexpr int SIZE = 256;
constexpr int CELL = 32;               // slab spacing; 8 across and 8 down the wrap
constexpr int SLABS = SIZE / CELL;

double noise01(int x, int y, int salt) {
    return (mix32(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ mix32(static_cast<std::uint32_t>(y) + 977u * salt)) &
            0xFFFF) / 65535.0;
}

// Smooth value noise with features `step` texels across, wrapping with the texture.
double smooth_noise(double x, double y, int step, int salt) {
    const int n = SIZE / step;
    const double fx = x / step, fy = y / step;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    auto v = [&](int a, int b) { return noise01(((a % n) + n) % n, ((b % n) + n) % n, salt); };
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = s(fx - ix), ty = s(fy - iy);
    const double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    const double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// ---- the deck at full detail -------------------------------------------------------------

struct Slab {
    double x, y;   // centre
    double tone;   // how light the slab's face is, 0..1
};

// Slab centres on a hexagonal lattice (every other column half a cell down), each nudged a
// little so the joints wander like cooled rock.
std::vector<Slab> slabs() {
    std::vector<Slab> out;
    for (int i = 0; i < SLABS; ++i)
        for (int j = 0; j < SLABS; ++j) {
            const std::uint32_t h = mix32(static_cast<std::uint32_t>(i * 131 + j * 7 + 1));
            const double jx = ((h & 0xFF) / 255.0 - 0.5) * 10.0, jy = (((h >> 8) & 0xFF) / 255.0 - 0.5) * 10.0;
            out.push_back({i * CELL + CELL / 2.0 + jx, j * CELL + (i % 2 ? CELL : CELL / 2.0) + jy,
                           ((h >> 16) & 0xFF) / 255.0});
        }
    return out;
}

double wrapped(double d) {
    d = std::fmod(d, SIZE);
    if (d > SIZE / 2.0) d -= SIZE;
    if (d < -SIZE / 2.0) d += SIZE;
    return d;
}

// Brightness of the deck at a texel, 0 (the dark of a joint) to 1 (a lit slab rim).
double deck(int x, int y, const std::vector<Slab>& all) {
    double d1 = 1e9, d2 = 1e9;
    const Slab* best = nullptr;
    double bx = 0, by = 0;
    for (const Slab& s : all) {
        const double dx = wrapped(x + 0.5 - s.x), dy = wrapped(y + 0.5 - s.y);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < d1) {
            d2 = d1;
            d1 = d;
            best = &s;
            bx = dx;
            by = dy;
        } else if (d < d2) {
            d2 = d;
        }
    }
    const double edge = (d2 - d1) / 2.0;  // distance to the joint with the nearest neighbour
    if (edge < 1.1) return 0.02;           // the joint
    double v = 0.30 + 0.22 * best->tone;
    if (edge < 2.6) v += 0.22;                      // a worn, lighter rim along the joint
    else if (edge > 6.0 && edge < 7.2) v -= 0.10;   // the inset line of a hexagonal plate
    // A gentle dome and the grain of the stone.
    v += 0.06 * std::exp(-(bx * bx + by * by) / 90.0);
    v += (smooth_noise(x, y, 8, 3) - 0.5) * 0.16 + (noise01(x, y, 4) - 0.5) * 0.08;
    // Wide blotches of wear, so that large stretches are not all alike.
    v += (smooth_noise(x, y, 64, 5) - 0.5) * 0.14;
    return std::clamp(v, 0.0, 1.0);
}

// ---- how far away each texture row is seen ---------------------------------------------------

struct Footprint {
    double across = 1.0;  // texels per screen pixel along the row
    double down = 1.0;    // texture rows between one screen row and the next
    double haze = 0.0;    // how much of the row's contrast the distance takes away, 0..1
};

std::array<Footprint, SIZE> footprints() {
    std::array<Footprint, SIZE> f{};
    // Rows 47 to 255 each lie at their own distance, in order.
    for (int r = 0; r < SIZE; ++r) {
        const double d = std::max(r, 47);
        f[static_cast<std::size_t>(r)] = {d / 128.0, d * d / 4096.0, 0.0};
    }
    // The first rows by the horizon wrap round onto rows of their own; a row that the near
    // plane shows as well (59 and 85, also seen 61 and 40 rows out) keeps its near look and
    // takes only the blur, which matters most far away.
    for (int d = 0; d < 8; ++d) {
        const double distance = 4096.0 / (8 + d);
        const int r = static_cast<int>(std::floor(distance)) % SIZE;
        const double next = 4096.0 / (9 + d);
        Footprint& p = f[static_cast<std::size_t>(r)];
        const bool shared = r >= 47;
        p.across = std::max(p.across, distance / 128.0);
        if (!shared) {
            p.down = distance - next;
            p.haze = std::clamp(0.75 - d * 0.15, 0.0, 1.0);
        }
    }
    return f;
}

// ---- from brightness to palette --------------------------------------------------------------

// The deck's shades, dark to light: the night blues, then the cold steel of the hull.
constexpr std::uint8_t LADDER[] = {C(NAVY, 1), C(NAVY, 2), C(NAVY, 3), C(NAVY, 4), C(NAVY, 5),
                                   C(NAVY, 6), C(STEEL, 3), C(STEEL, 4), C(STEEL, 5)};
constexpr int STEPS = sizeof LADDER;
// The brightness of the navy the sky band begins with (its top row) and fades to at its
// foot: what the plane's contrast falls toward by the horizon.
constexpr double HAZE = 2.0 / (STEPS - 1);

constexpr int BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

std::uint8_t shade(double v, double dither, int x, int y) {
    const double s = std::clamp(v, 0.0, 0.9999) * (STEPS - 1);
    const int base = static_cast<int>(s);
    const double threshold = 0.5 + dither * ((BAYER4[y & 3][x & 3] + 0.5) / 16.0 - 0.5);
    return LADDER[std::min(STEPS - 1, base + (s - base > threshold ? 1 : 0))];
}

Picture texture() {
    const std::vector<Slab> all = slabs();
    std::vector<double> full(static_cast<std::size_t>(SIZE) * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) full[static_cast<std::size_t>(y) * SIZE + x] = deck(x, y, all);
    auto at = [&](int x, int y) {
        return full[static_cast<std::size_t>((y % SIZE + SIZE) % SIZE) * SIZE + (x % SIZE + SIZE) % SIZE];
    };
    const auto feet = footprints();
    Picture tex(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        const Footprint& f = feet[static_cast<std::size_t>(y)];
        // A tent filter as wide as two pixels' footprint (one either side) in each direction.
        const double wx = std::max(0.5, f.across), wy = std::max(0.5, f.down);
        const int rx = static_cast<int>(std::ceil(wx)), ry = static_cast<int>(std::ceil(wy));
        for (int x = 0; x < SIZE; ++x) {
            double sum = 0, weight = 0;
            for (int j = -ry; j <= ry; ++j)
                for (int i = -rx; i <= rx; ++i) {
                    const double w = std::max(0.0, 1.0 - std::fabs(i) / (wx + 0.5)) *
                                     std::max(0.0, 1.0 - std::fabs(j) / (wy + 0.5));
                    sum += w * at(x + i, y + j);
                    weight += w;
                }
            double v = sum / weight;
            v = v + (HAZE - v) * f.haze;
            // Ordered dither only where a texel covers a pixel or more; far off it would
            // become just the fine pattern the filter took away.
            const double dither = std::clamp(1.3 - f.across, 0.0, 1.0);
            tex.at(x, y) = shade(v, dither, x, y);
        }
    }
    return tex;
}

void build_floor(const Context& ctx) { write_bmp8(ctx.out / "terrain.bmp", texture(), game_palette()); }

} // namespace
KESTREL_ASSET_BUILDER("30-terrain", build_floor);
} // namespace assets
