// bench/collide_bench.cpp -- the two pixel tests per call, on the game's own art: COLLIDE_SPR
// for a miss by the bounding boxes, a miss through overlapping transparent pixels and a hit;
// COLLIDE_LAYER for the ship's silhouette swept over a page holding real scenery.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/COLLIDE.h"
#include "src/SCREEN.h"
#include "support/game_data.h"
#include "support/page_fixture.h"

namespace {

struct Art {
    IMAGETYPE ship_collide, ship, enemies;
    Art() {
        game_data::load_store(ship_collide, "shootcld.put");
        game_data::load_store(ship, "shootshp.put");
        game_data::load_store(enemies, "shootene.put");
    }
};
const Art& art() {
    static const Art a;
    return a;
}

// The ship's silhouette against the wave flyer (image 144) at a relative offset.
struct Pair {
    const std::uint8_t* first = art().ship_collide.IMAGE(0);
    const std::uint8_t* second = art().enemies.IMAGE(144);
};

// The offset with the largest overlap of the two boxes whose solid pixels still never meet:
// the costliest miss the walk can have.
std::array<int, 2> transparent_miss(const Pair& p) {
    const int w1 = platform::image_width(p.first), h1 = platform::image_height(p.first);
    const int w2 = platform::image_width(p.second), h2 = platform::image_height(p.second);
    std::array<int, 2> best{0, 0};
    long best_area = -1;
    for (int y = -h1 + 1; y < h2; ++y)
        for (int x = -w1 + 1; x < w2; ++x) {
            if (COLLIDE_SPR(x, y, p.first, 0, 0, p.second) != 0) continue;
            const OverlapRect r = COLLIDE_OVERLAP(x, y, w1, h1, w2, h2);
            const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
            if (area > best_area) best_area = area, best = {x, y};
        }
    return best;
}

void BM_CollideSprBoxMiss(benchmark::State& state) {
    const Pair p;
    for (auto _ : state) benchmark::DoNotOptimize(COLLIDE_SPR(100, 100, p.first, 140, 60, p.second));
}
BENCHMARK(BM_CollideSprBoxMiss);

void BM_CollideSprTransparentMiss(benchmark::State& state) {
    const Pair p;
    const std::array<int, 2> at = transparent_miss(p);
    state.counters["overlap_x"] = at[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(COLLIDE_SPR(100 + at[0], 100 + at[1], p.first, 100, 100, p.second));
}
BENCHMARK(BM_CollideSprTransparentMiss);

void BM_CollideSprHit(benchmark::State& state) {
    const Pair p;
    // The silhouette's centre over the enemy's centre.
    const int x = (platform::image_width(p.second) - platform::image_width(p.first)) / 2;
    const int y = (platform::image_height(p.second) - platform::image_height(p.first)) / 2;
    if (COLLIDE_SPR(x, y, p.first, 0, 0, p.second) == 0) state.SkipWithError("the centred images do not touch");
    for (auto _ : state) benchmark::DoNotOptimize(COLLIDE_SPR(100 + x, 100 + y, p.first, 100, 100, p.second));
}
BENCHMARK(BM_CollideSprHit);

// The ship's silhouette at 64 places over the view, on the base layer alone as the frame
// draws it for the scenery test, with the camera 1200 pixels into the level.
void BM_CollideLayer(benchmark::State& state) {
    static fixture::Page page;
    page.install();
    static LEVELTYPE level;
    if (level.P_BAS_MAP.empty()) game_data::load_level(level);
    level.M_CAMERAX = 1200.0f;
    level.UPDATE();
    platform::fill_box(SCREEN_BUFFER, 0, 0, PAGE_W - 1, PAGE_H - 1, 0);
    level.M_MODE = 0;
    level.M_DRAW_MODE = 0;
    level.DRAW();
    const std::uint8_t* ship = art().ship_collide.IMAGE(0);
    std::vector<std::array<int, 2>> places;
    int touching = 0;
    for (int i = 0; i < 64; ++i) {
        places.push_back({(i % 8) * 38, (i / 8) * 24});
        touching += COLLIDE_LAYER(places.back()[0], places.back()[1], ship) != 0;
    }
    state.counters["touching_of_64"] = touching;
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& at = places[k];
        k = (k + 1) & 63;
        benchmark::DoNotOptimize(COLLIDE_LAYER(at[0], at[1], ship));
    }
}
BENCHMARK(BM_CollideLayer);

} // namespace
