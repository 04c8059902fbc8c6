// bench/platform_bench.cpp -- the platform's transparent put: a 32x32 sprite with holes onto
// the 320x240 page, per call, fully inside and clipped at a corner.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace {

struct Scene {
    std::vector<std::uint8_t> page = std::vector<std::uint8_t>(platform::image_bytes(320, 240) + 1);
    std::vector<std::uint8_t> sprite = std::vector<std::uint8_t>(platform::image_bytes(32, 32));
    Scene() {
        platform::write_image_header(page.data(), 320, 240);
        platform::write_image_header(sprite.data(), 32, 32);
        // A round sprite: about a fifth of its pixels are colour 0, as in the game's art.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int dx = x - 16, dy = y - 16;
                sprite[4 + y * 32 + x] = dx * dx + dy * dy < 256 ? static_cast<std::uint8_t>(16 + (x ^ y) % 16) : 0;
            }
        for (std::size_t i = 4; i < page.size() - 1; ++i) page[i] = static_cast<std::uint8_t>(i * 13);
    }
};

void BM_PutTransparent32x32(benchmark::State& state) {
    Scene s;
    int x = 0;
    for (auto _ : state) {
        platform::put_image(s.page.data(), 100 + (x & 63), 80, s.sprite.data(), platform::Put::Transparent);
        benchmark::ClobberMemory();
        ++x;
    }
    benchmark::DoNotOptimize(s.page.data());
}
BENCHMARK(BM_PutTransparent32x32);

void BM_PutTransparent32x32Clipped(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        platform::put_image(s.page.data(), 300.5f, -10.5f, s.sprite.data(), platform::Put::Transparent);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutTransparent32x32Clipped);

} // namespace
