// The enemy store "shootene.put": small enemies, main enemies and their followers.
// The main enemies are text pixel art in assets/sprites/enemies.txt; the small enemies and
// the followers, which spin, flap and pulse, are generated here from a few lit shapes so
// that every frame of a loop is the same object turned a little further.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace assets {
namespace {

constexpr double PI = 3.141593;
constexpr std::uint8_t INK = C(NAVY, 1);  // the dark outline all our sprites wear

// ---- a small kit of lit shapes -----------------------------------------------------------

// Light from the upper left and a little toward the viewer, as on every sprite of the game.
double lambert(double nx, double ny, double nz, double ambient = 0.15) {
    constexpr double lx = -0.5, ly = -0.72, lz = 0.48;
    const double len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double d = (nx * lx + ny * ly + nz * lz) / len;
    return ambient + (1.0 - ambient) * std::max(0.0, d);
}

// A material: the shades of one ramp that a lit surface runs through, dark to light.
struct Material {
    int ramp;
    std::vector<int> shades;
    std::uint8_t at(double t) const {
        const double c = std::clamp(t, 0.0, 0.999);
        return C(ramp, shades[static_cast<std::size_t>(c * static_cast<double>(shades.size()))]);
    }
};

// An ellipsoid seen from the front, lit; `shine` (if not 0) marks the brightest spot.
void ball(Picture& p, double cx, double cy, double rx, double ry, const Material& m, std::uint8_t shine = 0) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            const double d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            const double l = lambert(nx, ny, std::sqrt(1.0 - d2));
            p.at(x, y) = (shine && l > 0.94) ? shine : m.at(l);
        }
}

struct Pt {
    double x, y;
};

bool inside(const std::vector<Pt>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A flat plate, lit by the direction its face is tipped to: `tilt` 1 faces the light,
// 0 faces away; shaded a little darker toward its bottom.
void plate(Picture& p, const std::vector<Pt>& poly, const Material& m, double tilt) {
    double y0 = 1e9, y1 = -1e9;
    for (const Pt& q : poly) {
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (inside(poly, x + 0.5, y + 0.5)) {
                const double down = (y + 0.5 - y0) / std::max(1.0, y1 - y0);
                p.at(x, y) = m.at(tilt - 0.25 * down);
            }
}

Pt rotate(Pt v, double a) {
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}

// A spike from the centre (cx, cy) outward at angle `a`: a thin triangle of `len` beyond
// radius `from`, `base` wide where it leaves the body.
std::vector<Pt> spike(double cx, double cy, double a, double from, double len, double base) {
    const Pt tip = rotate({from + len, 0}, a), l = rotate({from - 1.0, -base / 2}, a),
             r = rotate({from - 1.0, base / 2}, a);
    return {{cx + l.x, cy + l.y}, {cx + tip.x, cy + tip.y}, {cx + r.x, cy + r.y}};
}

// Rims a shape in the enemies' own dark ink.
Picture outlined(const Picture& p) { return assets::outlined(p, INK); }

// Darkens the pixels of `p` that lie in `region` next to a pixel outside it: the seam
// where one part of a sprite meets another.
void seam(Picture& p, const Picture& region, std::uint8_t ink) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (!region.at(x, y)) continue;
            auto out = [&](int xx, int yy) { return !region.inside(xx, yy) || !region.at(xx, yy); };
            if (out(x - 1, y) || out(x + 1, y) || out(x, y - 1) || out(x, y + 1)) p.at(x, y) = ink;
        }
}

// Lays `top` over `base`, its colour 0 transparent.
void over(Picture& base, const Picture& top, int dx = 0, int dy = 0) {
    for (int y = 0; y < top.h; ++y)
        for (int x = 0; x < top.w; ++x)
            if (top.at(x, y)) base.plot(x + dx, y + dy, top.at(x, y));
}

// ---- small enemies --------------------------------------------------------------------------

// A lit ellipse turned by `a` radians about its centre.
void turned_ball(Picture& p, double cx, double cy, double rx, double ry, double a, const Material& m) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const Pt v = rotate({x + 0.5 - cx, y + 0.5 - cy}, -a);
            const double nx = v.x / rx, ny = v.y / ry, d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            const Pt n = rotate({nx, ny}, a);
            p.at(x, y) = m.at(lambert(n.x, n.y, std::sqrt(1.0 - d2)));
        }
}

// Wave flyer (fires aimed shots): a green hornet drone, nose left, a red compound eye, a
// banded sting and a pair of glassy wings beating over three images (up, level, down). It is
// the one that shoots, so it is lit brightly and rimmed in a deep green rather than the navy
// ink of the others, which would melt into the night floor.
Picture wave_flyer(int step) {
    Picture p(22, 18);
    const std::uint8_t rim = C(GREEN, 3);
    const Material shell{GREEN, {5, 7, 8, 9, 11, 12, 14}};
    const double beat[3] = {-1.45, -0.8, -0.2};  // wing direction, radians from pointing back
    auto wing = [&](double dx, const Material& m, std::uint8_t vein) {
        Picture w(p.w, p.h);
        const Pt dir{std::cos(beat[step]), std::sin(beat[step])};
        const double len = 9.0, rx = 10.5 + dx, ry = 8.0;
        turned_ball(w, rx + dir.x * len / 2, ry + dir.y * len / 2, len / 2, 2.0, beat[step], m);
        for (int i = 1; i < 7; ++i)
            w.plot(static_cast<int>(std::floor(rx + dir.x * i)), static_cast<int>(std::floor(ry + dir.y * i)),
                   vein);
        return assets::outlined(w, rim);
    };
    over(p, wing(2.5, Material{CYAN, {6, 8, 9, 10}}, C(CYAN, 5)));  // the far wing, in shadow
    Picture body(p.w, p.h);
    // The sting: a banded abdomen hanging a little, ending in a steel point.
    const double tilt = 0.32, ax = 16.0, ay = 11.6;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const Pt v = rotate({x + 0.5 - ax, y + 0.5 - ay}, -tilt);
            const double nx = v.x / 5.2, ny = v.y / 3.1, d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            const Pt n = rotate({nx, ny}, tilt);
            const double l = lambert(n.x, n.y, std::sqrt(1.0 - d2));
            const bool band = std::fmod(v.x + 20.0, 2.6) < 0.95;
            body.at(x, y) = band ? C(OLIVE, std::clamp(static_cast<int>(l * 6.0) + 3, 4, 8))
                                 : C(YELLOW, std::clamp(static_cast<int>(l * 9.0) + 6, 8, 14));
        }
    body.plot(21, 14, C(STEEL, 11));
    body.plot(20, 14, C(STEEL, 8));
    Picture thorax(p.w, p.h);
    ball(thorax, 10.0, 10.2, 4.4, 4.0, shell, C(GREEN, 15));
    over(body, thorax);
    Picture head(p.w, p.h);
    ball(head, 4.6, 10.0, 3.9, 3.5, shell, C(GREEN, 15));
    seam(head, head, C(GREEN, 4));
    over(body, head);
    // The compound eye and the gun under the chin.
    const std::uint8_t eye[3][3] = {{C(RED, 14), C(RED, 12), C(RED, 9)},
                                    {C(RED, 12), C(RED, 9), C(RED, 7)},
                                    {C(RED, 8), C(RED, 6), C(RED, 4)}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) body.at(1 + x, 8 + y) = eye[y][x];
    body.plot(2, 13, C(STEEL, 9));
    body.plot(3, 13, C(STEEL, 6));
    body.plot(1, 13, C(YELLOW, 14));
    over(p, assets::outlined(body, rim));
    over(p, wing(-0.5, Material{CYAN, {9, 11, 13, 14}}, C(CYAN, 7)));  // the near wing
    return p;
}

// Straight flyer: a drill drone, its cone screwing forward; the spiral moves a quarter turn
// per image.
Picture straight_flyer(int step) {
    Picture p(22, 14);
    const Material hull{PURPLE, {2, 4, 6, 8, 10, 12}};
    const double cy = 7.0;
    Picture body(p.w, p.h);
    plate(body, {{13, 1.5}, {18, 2.5}, {15, 5}}, Material{PURPLE, {3, 5, 7}}, 0.9);  // fins
    plate(body, {{13, 12.5}, {18, 11.5}, {15, 9}}, Material{PURPLE, {2, 4, 6}}, 0.6);
    ball(body, 13.5, cy, 6.5, 4.6, hull, C(PURPLE, 15));
    over(p, body);
    // The drill: a cone from the tip at x 0.5 to its base at x 9, with spiral grooves.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < 10; ++x) {
            const double t = (x + 0.5) / 9.5, half = 0.6 + 4.6 * t;
            const double v = (y + 0.5 - cy) / half;
            if (std::fabs(v) > 1.0) continue;
            const double l = lambert(0.0, v, std::sqrt(1.0 - v * v), 0.2);
            const double spiral = std::fmod(x * 0.36 + std::asin(v) * 0.6 + step * 0.25 + 4.0, 1.0);
            const int shade = std::clamp(static_cast<int>(l * 9.0) + 3 - (spiral < 0.35 ? 5 : 0), 1, 13);
            p.at(x, y) = C(YELLOW, shade);
        }
    // The exhaust at the back, flickering.
    const int flick[4] = {13, 11, 14, 12};
    p.plot(20, 6, C(CYAN, flick[step]));
    p.plot(20, 7, C(CYAN, flick[(step + 1) % 4]));
    p.plot(21, 7, C(CYAN, 8));
    p.plot(21, 6, step % 2 ? C(CYAN, 6) : 0);
    return outlined(p);
}

// Rolling flyer: a magenta wheel with four spokes and a glowing hub; 45 degrees between its
// two images, so the spokes seem to roll.
Picture rolling_flyer(int step) {
    Picture p(22, 22);
    const double c = 11.0, r = 9.5;
    const double a0 = step * PI / 4.0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            std::uint8_t col = 0;
            if (d > r - 3.2) {
                // The tyre: a torus lit from the upper left.
                const double across = (d - (r - 1.6)) / 1.6;  // -1 inner edge .. 1 outer edge
                const double nz = std::sqrt(std::max(0.0, 1.0 - across * across));
                const double l = lambert(across * dx / d, across * dy / d, nz);
                col = C(MAGENTA, std::clamp(static_cast<int>(l * 12.0), 2, 13));
                const double ang = std::atan2(dy, dx) - a0;
                if (std::fabs(std::remainder(ang, PI / 4.0)) < 0.13 && across > -0.3)
                    col = C(GREY, 13);  // studs
            } else if (d < 3.2) {
                const double l = 1.0 - d / 3.2;
                col = l > 0.6 ? C(GREY, 15) : l > 0.3 ? C(CYAN, 13) : C(CYAN, 9);
            } else {
                const double ang = std::atan2(dy, dx) - a0;
                if (std::fabs(std::remainder(ang, PI / 2.0)) < 1.3 / d + 0.12) {
                    const double l = lambert(-std::sin(ang), std::cos(ang) * 0.3, 0.8);
                    col = C(STEEL, std::clamp(static_cast<int>(l * 11.0), 3, 12));
                }
            }
            p.at(x, y) = col;
        }
    return outlined(p);  // also rims the gaps between the spokes, where the background shows
}

// Kamikaze: a red spiked mine with one yellow eye; eight spikes turn 15 degrees per image, so
// three images bring the next spike round.
Picture kamikaze(int step) {
    Picture p(20, 20);
    const double c = 10.0;
    const Material steel{STEEL, {5, 7, 9, 11, 13, 14}};
    Picture spikes(p.w, p.h);
    for (int i = 0; i < 8; ++i) {
        const double a = i * PI / 4.0 + step * PI / 12.0;
        const double tilt = 0.5 + 0.45 * std::cos(a + PI * 0.75);  // spikes facing the light are brighter
        plate(spikes, spike(c, c, a, 5.0, 4.6, 4.2), steel, tilt);
    }
    over(p, outlined(spikes));
    Picture body(p.w, p.h);
    ball(body, c, c, 5.6, 5.6, Material{RED, {2, 4, 6, 8, 10, 12}}, C(RED, 15));
    over(p, outlined(body));
    // The eye, looking left toward the ship's side of the screen.
    Picture eye(p.w, p.h);
    ball(eye, c - 1.0, c + 0.5, 2.8, 2.4, Material{YELLOW, {8, 11, 13, 15}});
    eye.plot(8, 10, C(GREY, 1));
    eye.plot(8, 11, C(GREY, 1));
    over(p, outlined(eye, C(RED, 2)));
    return p;
}

// ---- followers ------------------------------------------------------------------------------

// The large followers (the serpent's trail and the big ring): teal armoured balls with six
// spikes that turn 10 degrees per image, a loop of six, and an orange core glowing in a slit.
Picture spiked_pod(int step) {
    Picture p(14, 14);
    const double c = 7.0;
    Picture spikes(p.w, p.h);
    for (int i = 0; i < 6; ++i) {
        const double a = i * PI / 3.0 + step * PI / 18.0;
        plate(spikes, spike(c, c, a, 4.0, 2.9, 4.6), Material{STEEL, {6, 8, 10, 12, 14}},
              0.5 + 0.45 * std::cos(a + PI * 0.75));
    }
    over(p, outlined(spikes));
    Picture body(p.w, p.h);
    ball(body, c, c, 4.1, 4.1, Material{TEAL, {3, 5, 7, 9, 11, 13}}, C(TEAL, 15));
    // A glowing slit that pulses with the turn.
    const int glow[6] = {9, 11, 13, 14, 13, 11};
    for (int x = 5; x <= 8; ++x) body.at(x, 7) = C(ORANGE, x == 5 || x == 8 ? glow[step] - 3 : glow[step]);
    over(p, outlined(body));
    return p;
}

// The small ring's followers: glowing orbs of gold, lit as spheres from the upper left, a
// hot centre whose glow swells and ebbs round the loop of six. Gold and larger than any
// bullet, with a highlight no bullet has, so that the ring never reads as a ring of bullets
// (and not in the mothership's magenta, which would read as its pink ones). The outline is
// the same in every image: only the glow changes.
Picture ring_orb(int step) {
    Picture p(10, 10);
    const double c = 5.0, r = 3.9;
    const double pulse[6] = {0.0, 0.35, 0.7, 1.0, 0.7, 0.35};
    const double k = pulse[step];
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double nx = (x + 0.5 - c) / r, ny = (y + 0.5 - c) / r, d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            const double l = lambert(nx, ny, std::sqrt(1.0 - d2), 0.3);
            // The inner glow, brightest at the centre, over the lit shell.
            const double glow = (1.0 - std::sqrt(d2)) * (0.55 + 0.45 * k);
            const double v = std::max(l * 0.8, glow * 1.25);
            std::uint8_t col = v > 0.8 ? C(YELLOW, 14) : v > 0.6 ? C(YELLOW, 12) : v > 0.42 ? C(YELLOW, 10)
                             : v > 0.25 ? C(ORANGE, 8) : C(ROCK, 5);
            if (l > 0.93) col = C(GREY, 15);  // the highlight
            p.at(x, y) = col;
        }
    return outlined(p, C(ROCK, 1));
}

// A follower set that no kind drags today: an orange three-bladed spinner, 30 degrees a
// step, four images to bring the next blade round.
Picture blade_pod(int step) {
    Picture p(12, 12);
    const double c = 6.0;
    Picture blades(p.w, p.h);
    for (int i = 0; i < 3; ++i) {
        const double a = i * 2.0 * PI / 3.0 + step * PI / 6.0;
        const Pt tip = rotate({5.6, 0}, a), side = rotate({2.2, 2.6}, a), back = rotate({1.0, -1.4}, a);
        plate(blades, {{c + back.x, c + back.y}, {c + tip.x, c + tip.y}, {c + side.x, c + side.y}},
              Material{ORANGE, {5, 7, 9, 11, 13}}, 0.5 + 0.45 * std::cos(a + PI * 0.75));
    }
    over(p, blades);
    ball(p, c, c, 2.2, 2.2, Material{SAND, {6, 9, 12, 14}});
    return outlined(p);
}

void build_enemies(const Context& ctx) {
    std::map<int, Picture> store = load_art(ctx.src / "sprites" / "enemies.txt");
    auto put = [&](int n, Picture p) {
        if (!store.emplace(n, std::move(p)).second)
            throw AssetError("enemies.txt: image " + std::to_string(n) + " is generated, do not draw it");
    };
    for (int i = 0; i < 3; ++i) put(144 + i, wave_flyer(i));
    for (int i = 0; i < 4; ++i) put(120 + i, straight_flyer(i));
    for (int i = 0; i < 2; ++i) put(147 + i, rolling_flyer(i));
    for (int i = 0; i < 3; ++i) put(73 + i, kamikaze(i));
    for (int i = 0; i < 6; ++i) put(128 + i, spiked_pod(i));
    for (int i = 0; i < 6; ++i) put(156 + i, ring_orb(i));
    for (int i = 0; i < 4; ++i) put(91 + i, blade_pod(i));
    for (int n : {76, 77, 78, 138})
        if (!store.count(n))
            throw AssetError("enemies.txt: main enemy image " + std::to_string(n) + " is missing");
    write_put(ctx.out / "shootene.put", number_images(store, Picture(1, 1), 162));
}

}  // namespace
KESTREL_ASSET_BUILDER("20-enemies", build_enemies);

}  // namespace assets
