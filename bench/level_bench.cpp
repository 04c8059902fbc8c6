// bench/level_bench.cpp -- the level's drawing per frame: the mode-7 floor alone, the scene the
// frame shows (parallax, floor, base), and the level's whole share of a frame (camera, the
// base layer for the scenery test, the clears, the scene). The level is built in memory with
// every cell a full 20x20 tile, so every tile of every layer is drawn.
// Target: under 0.2 ms per frame on one core; BM_LevelFrame at most 0.6x what it took while
// the scene still drew what the floor, the ceiling and the status area paint over (measured
// in one run against that build: 45 us then, 23 us now).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/LEVEL.h"
#include "src/SCREEN.h"
#include "src/main.h"
#include "support/page_fixture.h"

namespace {

void use_page() {
    static fixture::Page page;
    page.clear();
    page.install();
}

// A set of `count` w x h images with varied pixels, colour 0 among them (one in nine), as the
// bitmap cut would lay them out.
void fill_set(IMAGETYPE& set, int count, int w, int h) {
    set.INIT();
    fixture::fill_store(set, count, w, h, [w](int k, int x, int y) {
        const int i = y * w + x;
        return static_cast<std::uint8_t>((i * 7 + k * 31) % 9 == 0 ? 0 : i * 13 + k);
    });
}

// A loaded level of 400 base columns, all cells full, camera half-way.
LEVELTYPE& synthetic_level() {
    static LEVELTYPE L = [] {
        LEVELTYPE l;
        l.INIT();
        l.M_BAS_MAX_X = 400;
        l.M_PAR_MAX_X = LEVEL_PARALLAX_MIN_WIDTH(400);
        l.M_FOR_MAX_X = 32;
        l.M_SCREEN_W = 320;
        l.M_SCREEN_H = 200;
        l.M_TILE_SIZEX = l.M_TILE_SIZEY = 20;
        l.M_BAS_MAX_Y = l.M_PAR_MAX_Y = l.M_FOR_MAX_Y = 10;
        l.M_SPEED = 0.5f;
        auto cells = [](int w) {
            std::vector<std::int32_t> m(static_cast<std::size_t>(w) * 10 + 2, 0);
            for (int i = 0; i < w * 10; ++i) m[i] = 1 + i % 159;
            return m;
        };
        l.P_BAS_MAP = cells(l.M_BAS_MAX_X);
        l.P_PAR_MAP = cells(l.M_PAR_MAX_X);
        l.P_FOR_MAP = cells(l.M_FOR_MAX_X);
        l.P_OBJ_MAP.assign(l.P_BAS_MAP.size(), 0);
        fill_set(l.S_IMAGE_BAS, 160, 20, 20);
        fill_set(l.S_IMAGE_PAR, 160, 20, 20);
        fill_set(l.S_IMAGE_FOR, 160, 20, 20);
        fill_set(l.S_IMAGE_MD7, 1, 256, 256);
        l.M_CAMERAX = 3000.25f;
        l.UPDATE();
        return l;
    }();
    return L;
}

void BM_LevelMode7(benchmark::State& state) {
    use_page();
    const std::uint8_t* tex = synthetic_level().S_IMAGE_MD7.IMAGE(0);
    float camx = 0.0f;
    for (auto _ : state) {
        LEVEL_MODE7(128, 128, 32, 8, 90, camx, 0.0f, tex);
        camx += 0.2f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 160 * PAGE_W);
}
BENCHMARK(BM_LevelMode7)->Unit(benchmark::kMicrosecond);

// The same routine turned, so that both texture coordinates change along a row.
void BM_LevelMode7Turned(benchmark::State& state) {
    use_page();
    const std::uint8_t* tex = synthetic_level().S_IMAGE_MD7.IMAGE(0);
    for (auto _ : state) {
        LEVEL_MODE7(128, 128, 32, 8, 30, 100.0f, 50.0f, tex);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 160 * PAGE_W);
}
BENCHMARK(BM_LevelMode7Turned)->Unit(benchmark::kMicrosecond);

// The scene as the frame draws it: the view cleared, then parallax, floor, base over them.
void BM_LevelDrawScene(benchmark::State& state) {
    use_page();
    LEVELTYPE& L = synthetic_level();
    for (auto _ : state) {
        MAIN_LEVEL_SCENE(L);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LevelDrawScene)->Unit(benchmark::kMicrosecond);

// The level's whole share of a frame, as the frame loop runs it.
void BM_LevelFrame(benchmark::State& state) {
    use_page();
    LEVELTYPE& L = synthetic_level();
    const float start = L.M_CAMERAX;
    for (auto _ : state) {
        MAIN_LEVEL_BASE_ONLY(L);
        MAIN_LEVEL_SCENE(L);
        benchmark::ClobberMemory();
        if (L.M_STOPPED != 0) {  // keep it scrolling
            L.M_CAMERAX = start;
            L.M_STOPPED = 0;
        }
    }
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
