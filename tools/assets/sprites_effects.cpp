// The effect stores: "shootexp.put" (explosions, each played once, 8 frames an image) and
// "shootbul.put" (enemy bullets, animated loops). Everything here is generated: the
// explosions grow, flash and fade from a seeded layout of fire puffs, sparks and a shock ring;
// the bullets are glowing shapes with bright cores and dark rims.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace assets {
namespace {

constexpr double PI = 3.141593;

// A small deterministic random source (xorshift) so every build draws the same effects.
struct Dice {
    std::uint32_t s;
    explicit Dice(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {
        if (!s) s = 1;
    }
    double unit() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s >> 8) / 16777216.0;
    }
    double range(double a, double b) { return a + (b - a) * unit(); }
};

double hash01(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

// Smooth value noise in [0, 1) with features about `cell` pixels across.
double noise(double x, double y, double cell, std::uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// ---- explosions -----------------------------------------------------------------------------

// Heat scale of a blast, from the faintest glow to white: what a pixel shows at a heat of
// 0..1. The first entries are the smoke the fire leaves behind.
struct Flame {
    std::vector<std::uint8_t> scale;
    std::uint8_t rim;    // dark edge of the hot mass
    std::uint8_t smoke;  // edge of the cold smoke
    std::uint8_t embers[3];  // the last sparks, hottest first
    std::uint8_t wisp;       // the thin smoke that is left
    std::uint8_t at(double heat) const {
        const double h = std::clamp(heat, 0.0, 0.999);
        return scale[static_cast<std::size_t>(h * static_cast<double>(scale.size()))];
    }
};

const Flame FIRE{{C(GREY, 3), C(ROCK, 4), C(RED, 5), C(RED, 8), C(RED, 11), C(ORANGE, 10), C(ORANGE, 12),
                  C(YELLOW, 12), C(YELLOW, 14), C(GREY, 15)},
                 C(RED, 2),
                 C(GREY, 1),
                 {C(YELLOW, 13), C(ORANGE, 11), C(RED, 9)},
                 C(GREY, 5)};
const Flame PLASMA{{C(PURPLE, 3), C(PURPLE, 5), C(PURPLE, 8), C(MAGENTA, 8), C(MAGENTA, 11), C(MAGENTA, 13),
                    C(MAGENTA, 14), C(GREY, 15)},
                   C(PURPLE, 1),
                   C(PURPLE, 1),
                   {C(MAGENTA, 14), C(MAGENTA, 11), C(PURPLE, 9)},
                   C(PURPLE, 6)};
const Flame SHIP_FIRE{{C(GREY, 3), C(STEEL, 4), C(RED, 6), C(RED, 10), C(ORANGE, 11), C(YELLOW, 12),
                       C(YELLOW, 14), C(CYAN, 14), C(GREY, 15)},
                      C(RED, 2),
                      C(GREY, 1),
                      {C(GREY, 15), C(YELLOW, 14), C(ORANGE, 11)},
                      C(STEEL, 7)};

struct Blast {
    int w, h, frames;
    std::uint32_t seed;
    double radius;  // the fire mass at its largest
    int puffs;      // blobs that make up the fire mass
    int sparks;     // sparks and debris thrown out
    bool ring;      // a shock ring in the first images
    const Flame* flame;
    double stretch = 1.0;  // horizontal stretch of the whole blast
    // Where the blast's centre lies in its first and last image, as fractions of the image
    // (the middle unless said): a burst drawn from the top-left corner of what exploded can
    // start there and roll out of it.
    double from_x = 0.5, from_y = 0.5, to_x = 0.5, to_y = 0.5;
    double hot = 0.0;  // heat added everywhere: a brighter burst
};

// One image of a blast: `f` of `b.frames`. The mass swells quickly and then slowly, its heat
// falls from white through yellow and red to smoke, then it tears apart, and in the last
// images only embers and thin wisps of smoke are left: nothing solid, nothing outlined,
// nothing that could pass for a small dark creature drifting on.
Picture blast_frame(const Blast& b, int f) {
    Picture p(b.w, b.h);
    const double t = b.frames > 1 ? f / static_cast<double>(b.frames - 1) : 0.0;
    const bool late = t >= 0.62;
    const double roll = 1.0 - (1.0 - t) * (1.0 - t);
    const double cx = b.w * (b.from_x + (b.to_x - b.from_x) * roll);
    const double cy = b.h * (b.from_y + (b.to_y - b.from_y) * roll);
    const double grow = 0.55 + 0.45 * (1.0 - (1.0 - t) * (1.0 - t));
    const double R = b.radius * grow;
    const double heat = 1.0 - t;
    Dice dice(b.seed);
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> puffs;
    for (int i = 0; i < b.puffs; ++i) {
        const double a = dice.range(0, 2 * PI), d = i == 0 ? 0.0 : dice.range(0.25, 0.6),
                     r = i == 0 ? 0.78 : dice.range(0.42, 0.66);
        puffs.push_back({cx + std::cos(a) * d * R * b.stretch, cy + std::sin(a) * d * R, r * R});
    }
    Picture mass(b.w, b.h);
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
            double v = -1.0;
            for (const Puff& q : puffs) {
                const double dx = (x + 0.5 - q.x) / b.stretch, dy = y + 0.5 - q.y;
                v = std::max(v, 1.0 - std::sqrt(dx * dx + dy * dy) / q.r);
            }
            v += (noise(x, y, 3.0, b.seed + 7) - 0.5) * 0.5;
            if (v <= 0.02) continue;
            if (late) {
                // Wisps: thin broken threads along the smoke's contour lines; embers: specks.
                const double n = noise(x, y, 3.5, b.seed + 13);
                if (std::fabs(n - 0.5) < 0.03 + 0.02 * v && hash01(x, y, b.seed + 17) > 0.3)
                    mass.at(x, y) = b.flame->wisp;
                else if (const double e = hash01(x, y, b.seed + 29 + f); e < 0.035 + 0.05 * v + 0.25 * (1.0 - t))
                    mass.at(x, y) = b.flame->embers[e < 0.3 * (1.0 - t) + 0.012 ? 0 : e < 0.03 + 0.4 * (1.0 - t) ? 1 : 2];
                continue;
            }
            // Tearing apart: holes open from the inside out as the blast cools.
            if (t > 0.45 && noise(x, y, 2.2, b.seed + 11 + f) < (t - 0.45) * 0.95 + (1.0 - v) * 0.2) continue;
            const double h = v * (0.35 + 0.85 * heat) + (f == 0 ? 0.25 : 0.0) + b.hot * heat;
            mass.at(x, y) = b.flame->at(h * 1.05 - 0.02);
        }
    p = late ? mass : outlined(mass, t < 0.6 ? b.flame->rim : b.flame->smoke);
    // The shock ring: bright and thin in the first images, widening and breaking up.
    if (b.ring && t < 0.55) {
        const double rr = b.radius * (0.7 + 1.0 * t / 0.55) * 0.95;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                const double dx = (x + 0.5 - cx) / b.stretch, dy = y + 0.5 - cy;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (std::fabs(d - rr) > 0.75 || d < R * 0.7) continue;
                if (noise(x, y, 2.0, b.seed + 3) < t * 0.9) continue;
                p.at(x, y) = b.flame->at(0.95 - t);
            }
    }
    // Sparks and debris: thrown out at their own speeds, cooling as they fly.
    Dice sd(b.seed + 101);
    for (int i = 0; i < b.sparks; ++i) {
        const double a = sd.range(0, 2 * PI), v = sd.range(0.55, 1.25), life = sd.range(0.55, 1.0);
        if (t > life) continue;
        const double d = b.radius * (0.3 + 1.05 * t * v);
        const int x = static_cast<int>(std::floor(cx + std::cos(a) * d * b.stretch));
        const int y = static_cast<int>(std::floor(cy + std::sin(a) * d));
        const std::uint8_t c = b.flame->at(0.98 - t / life * 0.6);
        p.plot(x, y, c);
        if (t < 0.3)
            p.plot(x - static_cast<int>(std::lround(std::cos(a))),
                   y - static_cast<int>(std::lround(std::sin(a))), b.flame->at(0.7 - t));
    }
    return p;
}

// The puff where a shot, missile or bullet ends: a star of light that opens into a ring of
// sparks and fades.
Picture puff_frame(int f) {
    constexpr int S = 12;
    Picture p(S, S);
    const double c = S / 2.0;
    const std::uint8_t fade[5][3] = {{C(GREY, 15), C(YELLOW, 14), C(YELLOW, 11)},
                                     {C(YELLOW, 15), C(YELLOW, 12), C(ORANGE, 10)},
                                     {C(YELLOW, 12), C(ORANGE, 11), C(ORANGE, 7)},
                                     {C(ORANGE, 10), C(RED, 9), C(RED, 5)},
                                     {C(RED, 8), C(RED, 5), C(GREY, 3)}};
    const double ring = 1.2 + f * 1.05;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            const double ang = std::atan2(dy, dx) + f * 0.35;
            const double rays = std::pow(std::fabs(std::cos(2.0 * ang)), 8.0);
            double v = 0;
            if (f < 2) v = std::max(1.0 - d / (2.2 + f), rays * (1.0 - d / (4.5 + f * 1.2)));
            const double band = 1.0 - std::fabs(d - ring) / 0.9;
            if (f >= 1 && band > 0 && hash01(x, y, 40 + f) > 0.15 * f)
                v = std::max(v, band * (1.0 - f * 0.12));
            if (v <= 0.05) continue;
            p.at(x, y) = fade[f][v > 0.6 ? 0 : v > 0.3 ? 1 : 2];
        }
    return p;
}

void build_explosions(const Context& ctx) {
    std::map<int, Picture> store;
    auto add = [&](int first, const Blast& b) {
        for (int f = 0; f < b.frames; ++f) store[first + f] = blast_frame(b, f);
    };
    add(1, {26, 24, 4, 11, 10.0, 4, 10, false, &FIRE});            // wave flyers, kamikazes
    add(5, {26, 26, 6, 23, 10.5, 3, 12, true, &PLASMA});           // rolling flyers
    add(11, {24, 24, 8, 37, 9.0, 4, 14, false, &FIRE});            // straight flyers, follower pieces
    // The ship: the largest and brightest burst of all. It is drawn from the ship's top-left
    // corner, so it starts over the ship and rolls forward and down as the wreck falls.
    add(19, {76, 60, 5, 53, 22.0, 7, 44, true, &SHIP_FIRE, 1.25, 0.25, 0.27, 0.5, 0.5, 0.3});
    for (int f = 0; f < 5; ++f) store[24 + f] = puff_frame(f);     // where a projectile ends
    add(29, {60, 48, 4, 71, 21.0, 7, 34, true, &FIRE, 1.15});      // main enemies
    write_put(ctx.out / "shootexp.put", number_images(store, Picture(1, 1), 33));
}

// ---- bullets --------------------------------------------------------------------------------

// A bullet colour: dark rim, body, bright edge of the core and the white-hot centre.
struct Glow {
    std::uint8_t rim, body, bright, core;
};

const Glow PINK{C(MAGENTA, 2), C(MAGENTA, 11), C(MAGENTA, 14), C(GREY, 15)};
// The small enemies' aimed shot, the commonest danger, wears a hue the level has nowhere:
// no rock, sunset, lamp or window is this green. (Blue would be free too, but the ship's
// options are blue orbs.)
const Glow SPARK{C(GREEN, 2), C(GREEN, 11), C(GREEN, 14), C(GREY, 15)};
const Glow ICE{C(NAVY, 2), C(CYAN, 10), C(CYAN, 14), C(GREY, 15)};
const Glow LIME{C(OLIVE, 1), C(GREEN, 11), C(GREEN, 14), C(YELLOW, 15)};
const Glow VIOLET{C(PURPLE, 1), C(PURPLE, 11), C(PURPLE, 14), C(GREY, 15)};

std::uint8_t glow_at(const Glow& g, double v) {
    if (v > 0.55) return g.core;
    if (v > 0.22) return g.bright;
    if (v > 0.0) return g.body;
    return 0;
}

// An orb of `size` with a four-pointed twinkle turning by `turn` radians.
Picture twinkle_orb(int size, const Glow& g, double turn, double core) {
    Picture p(size - 2, size - 2);
    const double c = (size - 2) / 2.0, r = (size - 2) / 2.0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            const double rays = std::pow(std::fabs(std::cos(2.0 * (std::atan2(dy, dx) - turn))), 5.0);
            const double v = std::max(1.0 - d / (r * core), rays * (1.0 - d / r) * 1.1);
            p.at(x, y) = glow_at(g, std::max(v, 0.01));
        }
    Picture out(size, size);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) out.at(x + 1, y + 1) = p.at(x, y);
    return outlined(out, g.rim);
}

// A round bullet whose white core swells and shrinks.
Picture pulse_orb(int size, const Glow& g, double core) {
    Picture p(size, size);
    const double c = size / 2.0, r = size / 2.0 - 1.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - c + 0.4, dy = y + 0.5 - c + 0.4;
            const double d = std::sqrt((x + 0.5 - c) * (x + 0.5 - c) + (y + 0.5 - c) * (y + 0.5 - c));
            if (d > r + 0.15) continue;
            const double v = 1.0 - std::sqrt(dx * dx + dy * dy) / (r * core);
            p.at(x, y) = glow_at(g, std::max(v, 0.01));
        }
    return outlined(p, g.rim);
}

// A glowing ring with a bright bead running round it, a quarter turn per image.
Picture bead_ring(int size, const Glow& g, int step) {
    Picture p(size, size);
    const double c = size / 2.0, r = size / 2.0 - 2.0;
    const double bead = step * PI / 2.0 - PI * 0.75;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > r + 0.9) continue;
            const double bx = dx - std::cos(bead) * r, by = dy - std::sin(bead) * r;
            const double near = 1.0 - std::sqrt(bx * bx + by * by) / 2.2;
            std::uint8_t col = d < r - 0.9 ? (d < 1.2 ? g.bright : C(NAVY, 3)) : g.body;
            if (near > 0.0) col = glow_at(g, 0.46 + near);
            p.at(x, y) = col;
        }
    return outlined(p, g.rim);
}

// A round bullet lit from one side, the lit side turning round it: `turn` radians.
Picture turning_orb(int size, const Glow& g, double turn) {
    Picture p(size, size);
    const double c = size / 2.0, r = size / 2.0 - 1.0;
    const double hx = c + std::cos(turn) * 1.1, hy = c + std::sin(turn) * 1.1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::sqrt((x + 0.5 - c) * (x + 0.5 - c) + (y + 0.5 - c) * (y + 0.5 - c));
            if (d > r + 0.15) continue;
            const double e = std::sqrt((x + 0.5 - hx) * (x + 0.5 - hx) + (y + 0.5 - hy) * (y + 0.5 - hy));
            p.at(x, y) = glow_at(g, std::max(0.01, 1.0 - e / (r * 1.05)));
        }
    return outlined(p, g.rim);
}

// The flash shared by two bullet groups (image 15): a white star with a pale halo that
// reads as a twinkle in either colour.
Picture flash_bullet(int size) {
    Picture p(size, size);
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            const double v =
                std::max(1.0 - d / 2.4, (std::fabs(dx) < 0.6 || std::fabs(dy) < 0.6) ? 1.0 - d / 3.6 : 0.0);
            if (v <= 0) continue;
            p.at(x, y) = v > 0.55 ? C(GREY, 15) : v > 0.25 ? C(YELLOW, 15) : C(GREEN, 13);
        }
    return outlined(p, C(PURPLE, 1));
}

void build_bullets(const Context& ctx) {
    std::map<int, Picture> store;
    for (int i = 0; i < 4; ++i) store[i] = twinkle_orb(8, PINK, i * PI / 8.0, 0.55);  // 0-3
    // A twinkle rather than a plain orb, so that it does not read as the cannons' green orbs.
    for (int i = 0; i < 4; ++i) store[4 + i] = twinkle_orb(7, SPARK, i * PI / 8.0, 0.7);  // 4-7
    for (int i = 0; i < 4; ++i) store[8 + i] = bead_ring(9, ICE, i);           // 8-11
    const double lime[3] = {0.45, 0.65, 0.85};
    for (int i = 0; i < 3; ++i) store[12 + i] = pulse_orb(7, LIME, lime[i]);  // 12-14
    store[15] = flash_bullet(7);                                              // 15, shared
    for (int i = 0; i < 3; ++i)
        store[16 + i] = turning_orb(7, VIOLET, i * 2.0 * PI / 3.0 - PI * 0.75);  // 16-18
    write_put(ctx.out / "shootbul.put", number_images(store, Picture(1, 1), 19));
}

}  // namespace
KESTREL_ASSET_BUILDER("20-explosions", build_explosions);
KESTREL_ASSET_BUILDER("20-bullets", build_bullets);

}  // namespace assets
