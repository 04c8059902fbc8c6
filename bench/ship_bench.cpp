// bench/ship_bench.cpp -- one frame of the ship's block: CONTROL with fire held, both options,
// all 48 shots in flight, the ship's jet and body, and the status area with the energy bar.
// Images are made here at the sizes of the game's own art (body 28x15, jet 9x5, options
// 16x12, shots 16x5), about half of their pixels opaque. Target: under 20 microseconds.
#include <benchmark/benchmark.h>

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/headless.h"
#include "platform/image.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "support/page_fixture.h"

namespace {

void add_image(IMAGETYPE& store, int w, int h, int seed) {
    store.P_DATAINDEX.push_back(fixture::append_image(store, w, h, [&](int x, int y) {
        const int i = y * w + x;
        return ((i * 7 + seed) % 5 < 3) ? static_cast<std::uint8_t>(16 + (i + seed) % 200) : std::uint8_t{0};
    }));
}

void make_ship_store(IMAGETYPE& store) {
    store = IMAGETYPE{};
    for (int n = 0; n < 24; ++n) {
        if (n >= 1 && n <= 5) add_image(store, 28, 15, n);
        else if (n >= 6 && n <= 9) add_image(store, 9, 5, n);
        else if (n >= 10 && n <= 13) add_image(store, 16, 12, n);
        else if (n >= 16 && n <= 18) add_image(store, 16, 5, n);
        else add_image(store, 8, 8, n);
    }
    store.M_SIZE = static_cast<std::uint32_t>(store.P_DATA.size());
    store.M_MAXINDEX = static_cast<std::uint32_t>(store.P_DATAINDEX.size() - 1);
}

void BM_ShipFrame(benchmark::State& state) {
    platform::HeadlessSystem headless;
    platform::set_system(&headless);
    std::bitset<platform::KEY_COUNT> keys;
    keys.set(platform::KEY_SPACE).set(platform::KEY_LEFT).set(platform::KEY_RIGHT);  // fire, stay put
    headless.hold_keys(keys);

    static fixture::Page page;
    page.install();

    SHIPTYPE ship;
    ship.INIT();
    make_ship_store(ship.S_IMAGE);
    ship.M_CONTROL_MODE = 0;
    ship.M_COUNTER = 0;
    ship.M_DRAW_MODE = 0;  // the body every frame
    ship.M_X = 120.0f;
    ship.M_Y = 90.0f;
    // Every slot flying across the level view. They stand still so that the pool stays full
    // from one frame to the next: the move costs the same whatever the speed.
    for (int i = 0; i < SHIP_SHOT_COUNT; ++i) {
        SHOTTYPE& s = ship.PS_SHOTS[static_cast<std::size_t>(i)];
        s.M_ACTIVE = -1;
        s.M_X = static_cast<float>(20 + (i * 37) % 280);
        s.M_Y = static_cast<float>(10 + (i * 53) % 180);
        s.M_START_FRAME = 16 + i % 3;
    }

    for (auto _ : state) {
        ship.CONTROL();
        ship.DO_OPTIONS();
        ship.DO_SHOTS();
        ship.DRAW();
        SHIP_DRAW_ENERGY(ship);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(page.data());

    ship.DESTROY();
    platform::set_system(nullptr);
}
BENCHMARK(BM_ShipFrame)->Unit(benchmark::kMicrosecond);

} // namespace
