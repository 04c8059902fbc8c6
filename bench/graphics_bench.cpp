// The page's per-frame graphics costs: the Scale2x presentation (each vector form, and the
// plain rule for scale) against a plain memcpy of its 307200 output bytes as the floor, and
// the two blitters on a 32x32 sprite. All per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/cpu.h"
#include "platform/image.h"
#include "platform/present.h"
#include "src/SCREEN.h"
#include "src/SPRITE.h"
#include "support/page_fixture.h"

namespace {

constexpr std::size_t SCREEN_BYTES = 640 * 480;

// A 32x32 ship-like sprite of ramp 5 with transparent corners and a cockpit hole.
std::vector<std::uint8_t> make_sprite() {
    std::vector<std::uint8_t> s(platform::image_bytes(32, 32));
    platform::write_image_header(s.data(), 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = x - 15.5, dy = (y - 15.5) * 1.6;
            const double r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t c = 0;
            if (r < 16 && !(r < 4 && x > 16)) c = static_cast<std::uint8_t>(5 * 16 + 4 + (x + y) % 11);
            s[4 + static_cast<std::size_t>(y) * 32 + x] = c;
        }
    return s;
}

// A page as a frame of the game looks: a banded sky with dithered edges, a parallax hill
// line, rock tiles along floor and ceiling, a dozen sprites, and the status area.
struct GamePage {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> sprite = make_sprite();

    GamePage() : bytes(PAGE_BYTES, 0) {
        fixture::format_page(bytes.data());
        std::uint8_t* p = bytes.data() + 4;
        std::mt19937 rng(2024);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < PAGE_W; ++x) {
                const int band = y / 13 + (((x + y) & 3) == 0 && y % 13 == 12 ? 1 : 0);
                p[y * PAGE_W + x] = static_cast<std::uint8_t>(1 * 16 + 2 + band % 13);
            }
        for (int x = 0; x < PAGE_W; ++x) {
            const int hill = 120 + static_cast<int>(18 * std::sin(x * 0.031) + 7 * std::sin(x * 0.11));
            for (int y = hill; y < 200; ++y) p[y * PAGE_W + x] = static_cast<std::uint8_t>(6 * 16 + 3 + (y - hill) / 9 % 6);
        }
        // Rock tiles: 20x20 cells of a speckled texture, two rows at the bottom, one at the top.
        for (int ty : {0, 160, 180})
            for (int tx = 0; tx < PAGE_W; tx += 20) {
                if (rng() % 4 == 0) continue;
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 20; ++x) {
                        const bool edge = x == 0 || y == 0 || x == 19 || y == 19;
                        const int shade = edge ? 3 : 6 + static_cast<int>(rng() % 5);
                        p[(ty + y) * PAGE_W + tx + x] = static_cast<std::uint8_t>(3 * 16 + shade);
                    }
            }
        SCREEN_BUFFER = bytes.data();
        SCREEN_BUFFER_PTR = p;
        for (int i = 0; i < 12; ++i)
            platform::put_image(bytes.data(), static_cast<int>(rng() % 300), static_cast<int>(20 + rng() % 150),
                                sprite.data(), platform::Put::Transparent);
        for (int i = 0; i < 30; ++i)  // bullets
            platform::fill_box(bytes.data(), static_cast<int>(rng() % 316), static_cast<int>(rng() % 196),
                               0, 0, static_cast<std::uint8_t>(7 * 16 + 13));
        platform::fill_box(bytes.data(), 0, 200, 319, 239, 2);
        platform::fill_box(bytes.data(), 100, 205, 250, 212, 14);
        for (int i = 0; i < 11; ++i)  // stand-ins for the score's glyphs
            platform::fill_box(bytes.data(), 32 + i * 8, 222, 37 + i * 8, 229, static_cast<std::uint8_t>(9 * 16 + 13));
    }
};

GamePage& page() {
    static GamePage p;
    SCREEN_BUFFER = p.bytes.data();
    SCREEN_BUFFER_PTR = p.bytes.data() + 4;
    return p;
}

// Scale2x in the widest form up to `widest` (skipped where the machine has none that wide).
void scale(benchmark::State& state, platform::cpu::Form widest) {
    if (platform::cpu::use(widest) != widest) {
        state.SkipWithError("this machine has no such vector form");
        platform::cpu::use(platform::cpu::best());
        return;
    }
    const GamePage& p = page();
    std::vector<std::uint8_t> screen(SCREEN_BYTES);
    for (auto _ : state) {
        platform::scale_2x(p.bytes.data(), screen.data(), 640);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    platform::cpu::use(platform::cpu::best());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(SCREEN_BYTES));
}

void BM_Scale2xPage(benchmark::State& state) { scale(state, platform::cpu::best()); }
void BM_Scale2xPageSSE2(benchmark::State& state) { scale(state, platform::cpu::Form::V128); }
void BM_Scale2xPageAVX2(benchmark::State& state) { scale(state, platform::cpu::Form::V256); }
void BM_Scale2xReference(benchmark::State& state) { scale(state, platform::cpu::Form::PLAIN); }

// The floor: copying as many bytes as the doubled page writes. glibc's memcpy (rep movsb on
// some AMD parts) slows down more than tenfold when the destination lies 16 bytes past a
// 4 KiB multiple from the source, which two vectors of this size often do; the buffers are
// placed 1 KiB apart modulo 4 KiB so that the floor is the copy at its usual speed.
void BM_Memcpy307200(benchmark::State& state) {
    std::vector<std::uint8_t> arena(2 * SCREEN_BYTES + 8192, 7);
    std::uint8_t* from = arena.data() + (64 - reinterpret_cast<std::uintptr_t>(arena.data()) % 64);
    std::uint8_t* to = from + SCREEN_BYTES + 1024;
    for (auto _ : state) {
        std::memcpy(to, from, SCREEN_BYTES);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(SCREEN_BYTES));
}

void BM_SpriteColor32(benchmark::State& state) {
    GamePage& p = page();
    for (auto _ : state) {
        SPRITE_COLOR(140, 80, 15, p.sprite.data());
        benchmark::ClobberMemory();
    }
}

void BM_SpriteTrans32(benchmark::State& state) {
    GamePage& p = page();
    for (auto _ : state) {
        SPRITE_TRANS(140, 80, p.sprite.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Memcpy307200);
BENCHMARK(BM_Scale2xPage);
BENCHMARK(BM_Scale2xPageSSE2);
BENCHMARK(BM_Scale2xPageAVX2);
BENCHMARK(BM_Scale2xReference);
BENCHMARK(BM_SpriteColor32);
BENCHMARK(BM_SpriteTrans32);
