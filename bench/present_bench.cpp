// bench/present_bench.cpp -- the SDL backend's way from the 8-bit screen to the window: palette
// conversion into the streaming texture, upload and present, on SDL's dummy video driver.
// Target: well under 0.3 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl_system.h"

namespace {

void BM_SdlPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<platform::System> system = platform::make_sdl_system(error, true);
    if (!system) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 256; ++i)
        system->set_palette(i, static_cast<std::uint32_t>((i & 63) | ((i * 5 & 63) << 8) | ((i * 11 & 63) << 16)));
    // A screen of varied indices, so the palette lookups are not all one entry.
    std::uint8_t* screen = system->lock_screen();
    for (int y = 0; y < platform::SCREEN_H; ++y)
        for (int x = 0; x < platform::SCREEN_W; ++x)
            screen[y * system->pitch() + x] = static_cast<std::uint8_t>((x / 2 * 7 + y / 2 * 13) ^ (x * y >> 6));
    system->unlock_screen();

    for (auto _ : state) {
        benchmark::DoNotOptimize(system->lock_screen());
        system->unlock_screen();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * platform::SCREEN_W * platform::SCREEN_H);
}
BENCHMARK(BM_SdlPresent)->Unit(benchmark::kMicrosecond);

} // namespace
