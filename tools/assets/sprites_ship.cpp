// The player's side: "shootshp.put" (ship body in five tilts, jet flame, options, shots,
// homing missiles) and "shootcld.put" (the ship's collision silhouette).
// The body and the flame are drawn by hand in assets/sprites/ship.txt; the tilts, the
// collision core, the spinning options and the glowing projectiles are generated here.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace assets {
namespace {

constexpr double PI = 3.141593;
constexpr std::uint8_t INK = C(NAVY, 1);  // the dark outline all our sprites wear

// ---- ship body ----------------------------------------------------------------------------

// Tilts the level-flight drawing by shifting whole columns: `lift` pixels up at the nose and
// down at the tail (negative: a dive). Columns keep their pixels, so no detail is lost.
Picture tilted(const Picture& level, int lift) {
    Picture out(level.w, level.h);
    const double mid = (level.w - 1) / 2.0;
    for (int x = 0; x < level.w; ++x) {
        const double s = lift * (x - mid) / mid;
        const int shift = static_cast<int>(std::lround(s));
        for (int y = 0; y < level.h; ++y) {
            const std::uint8_t c = level.at(x, y);
            if (!c) continue;
            const int ny = y - shift;
            if (!out.inside(x, ny))
                throw AssetError("ship.txt: the tilted ship leaves its " + std::to_string(level.w) + "x" +
                                 std::to_string(level.h) +
                                 " box; keep the drawing off the top and bottom rows");
            out.at(x, ny) = c;
        }
    }
    return out;
}

// The collision silhouette: pixels solid in every tilt, less their outer ring of pixels, so
// that the outline, the fin tips and the flame gap never count as a hit.
Picture collision_core(const std::vector<Picture>& bodies) {
    const Picture& level = bodies[2];
    Picture all(level.w, level.h, 1);
    for (const Picture& b : bodies)
        for (std::size_t i = 0; i < all.px.size(); ++i)
            if (!b.px[i]) all.px[i] = 0;
    Picture core(level.w, level.h);
    for (int y = 0; y < level.h; ++y)
        for (int x = 0; x < level.w; ++x) {
            auto solid = [&](int xx, int yy) { return all.inside(xx, yy) && all.at(xx, yy); };
            if (solid(x, y) && solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1))
                core.at(x, y) = level.at(x, y) == INK ? C(GREY, 3) : level.at(x, y);
        }
    return core;
}

// ---- options ------------------------------------------------------------------------------

// The option: an armoured pod with a glowing core seen through a belt window, three struts
// crossing the window as the pod spins. Four steps turn it by one strut, a seamless loop.
Picture option_frame(int step) {
    Picture p(15, 16);
    const double cx = 7.5, cy = 8.0, r = 6.6;
    const double lx = -0.55, ly = -0.65, lz = 0.52;  // light from the upper left, toward the viewer
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
            const double d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            const double nz = std::sqrt(1.0 - d2);
            const double lit = std::max(0.0, nx * lx + ny * ly + nz * lz);
            std::uint8_t c = C(STEEL, std::min(2 + static_cast<int>(lit * 11.0), 12));
            if (lit > 0.95) c = C(GREY, 15);
            if (std::fabs(ny) < 0.36 && nz > 0.18) {
                const double lon = std::atan2(nx, nz) - step * (2.0 * PI / 3.0) / 4.0;
                double phase = std::fmod(lon + 8 * PI, 2.0 * PI / 3.0);
                if (phase > PI / 3.0) phase -= 2.0 * PI / 3.0;
                const double core = nz * (1.0 - std::fabs(ny) / 0.36 * 0.5);
                if (std::fabs(phase) < 0.2)
                    c = C(NAVY, 4 + static_cast<int>(lit * 5));
                else if (core > 0.78)
                    c = C(GREY, 15);
                else if (core > 0.6)
                    c = C(CYAN, 14);
                else if (core > 0.42)
                    c = C(CYAN, 11);
                else
                    c = C(CYAN, 7);
            } else if (std::fabs(ny) < 0.48 && nz > 0.18) {
                c = C(NAVY, 2 + static_cast<int>(lit * 3));  // the window's rim
            }
            p.at(x, y) = c;
        }
    return outlined(p, INK);
}

// ---- projectiles --------------------------------------------------------------------------

// Glow colours from faint rim to white core, indexed by intensity 0..1.
std::uint8_t glow(double v, const std::uint8_t (&ramp)[6]) {
    if (v > 0.86) return ramp[5];
    if (v > 0.66) return ramp[4];
    if (v > 0.46) return ramp[3];
    if (v > 0.30) return ramp[2];
    if (v > 0.17) return ramp[1];
    if (v > 0.08) return ramp[0];
    return 0;
}

constexpr std::uint8_t SHOT_RAMP[6] = {C(ORANGE, 4),  C(ORANGE, 9),  C(YELLOW, 10),
                                       C(YELLOW, 12), C(YELLOW, 14), C(GREY, 15)};

// A bolt flying right: a bright head tapering into a tail. `pulse` adds a bright knot
// behind the head, so that the ship's two alternating shots shimmer.
Picture shot(int w, double thickness, double pulse) {
    constexpr int H = 7;
    Picture p(w, H);
    const double head = w - 3.0, cy = 3.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = std::clamp((x + 0.5) / head, 0.0, 1.0);  // 0 tail .. 1 head
            const double half = thickness * (0.25 + 0.75 * t);
            const double dy = std::fabs(y - cy) / std::max(half, 0.3);
            const double dx = x + 0.5 > head ? (x + 0.5 - head) / 2.6 : 0.0;
            double v = (1.0 - std::min(1.0, std::sqrt(dy * dy + dx * dx))) * (0.35 + 0.65 * t);
            if (pulse > 0) {
                const double k = std::fabs(x + 0.5 - head * 0.55) / 1.6;
                v += pulse * std::max(0.0, 1.0 - k) * std::max(0.0, 1.0 - std::fabs(y - cy) / 2.2);
            }
            p.at(x, y) = glow(v, SHOT_RAMP);
        }
    return p;
}

// The homing missile: a seeker that must never pass for a shot's puff (orange) or a bullet
// (rimmed in its own hue): a white-hot core in the options' blue, a halo of sky blue round it
// whose glow swells and ebbs over the four images, and a dark navy rim. It never turns with
// its heading, so it is round, and its outline stays the same in every image: only the glow
// pulses, so the pulse never changes what it hits.
Picture missile(int step) {
    constexpr int S = 9;
    Picture p(S, S);
    const double c = 4.0;
    const double pulse[4] = {0.0, 0.5, 1.0, 0.5};
    const double k = pulse[step];
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > 3.3) continue;
            std::uint8_t col;
            if (d < 0.9) col = C(GREY, 15);
            else if (d < 1.6) col = k > 0.7 ? C(GREY, 15) : C(SKY, 14);
            else if (d < 2.5) col = C(SKY, k > 0.7 ? 13 : k > 0.3 ? 12 : 11);
            else col = C(SKY, k > 0.7 ? 10 : k > 0.3 ? 8 : 6);
            p.at(x, y) = col;
        }
    return outlined(p, INK);
}

void build_ship(const Context& ctx) {
    const std::map<int, Picture> art = load_art(ctx.src / "sprites" / "ship.txt");
    auto drawn = [&](int n) {
        auto it = art.find(n);
        if (it == art.end()) throw AssetError("ship.txt: image " + std::to_string(n) + " is missing");
        return it->second;
    };
    std::map<int, Picture> store;
    const Picture level = drawn(3);
    std::vector<Picture> bodies;
    for (int frame = 1; frame <= 5; ++frame) bodies.push_back(outlined(tilted(level, frame - 3), INK));
    for (int frame = 1; frame <= 5; ++frame) store[frame] = bodies[frame - 1];
    for (int n = 6; n <= 9; ++n) store[n] = drawn(n);
    for (int n = 0; n < 4; ++n) store[10 + n] = option_frame(n);
    store[16] = shot(12, 1.9, 0.0);   // option 0's shot
    store[17] = shot(14, 2.3, 0.45);  // the ship's second shot, also option 1's
    store[18] = shot(16, 2.5, 0.0);   // the ship's first shot
    for (int n = 0; n < 4; ++n) store[20 + n] = missile(n);
    write_put(ctx.out / "shootshp.put", number_images(store, Picture(1, 1)));
    write_put(ctx.out / "shootcld.put", {collision_core(bodies)});
}

}  // namespace
KESTREL_ASSET_BUILDER("20-ship", build_ship);

}  // namespace assets
