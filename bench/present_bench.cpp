// bench/present_bench.cpp -- the way from the game's page to the window: the palette lookup of
// a 640x480 screen into 32-bit texels alone, the one pass from the 320x240 page to the texels
// (Scale2x and the lookup together), and the whole path as the game takes it (the one pass
// into SDL's streaming texture, upload and present on SDL's dummy video driver), beside a
// memcpy of the texture's 1228800 bytes as the floor. The whole path should stay within 2x
// of that copy.
#include <benchmark/benchmark.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "platform/sdl_system.h"
#include "src/SCREEN.h"
#include "src/main.h"
#include "support/game_data.h"
#include "support/page_fixture.h"

namespace {

constexpr int W = platform::SCREEN_W;
constexpr int H = platform::SCREEN_H;
constexpr std::size_t TEXTURE_BYTES = static_cast<std::size_t>(W) * H * 4;
static_assert(TEXTURE_BYTES == 1228800);

// A screen of varied indices, so the palette lookups are not all one entry.
std::uint8_t screen_index(int x, int y) { return static_cast<std::uint8_t>((x / 2 * 7 + y / 2 * 13) ^ (x * y >> 6)); }

std::uint32_t palette_entry(int i) {
    return static_cast<std::uint32_t>((i & 63) | ((i * 5 & 63) << 8) | ((i * 11 & 63) << 16));
}

// Two buffers 1 KiB apart modulo 4 KiB: glibc's memcpy slows down badly on some AMD parts
// when the destination lies just past a 4 KiB multiple from the source.
struct Arena {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(2 * TEXTURE_BYTES + 8192, 7);
    std::uint8_t* from = bytes.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 64);
    std::uint8_t* to = from + TEXTURE_BYTES + 1024;
};

void BM_Memcpy1228800(benchmark::State& state) {
    Arena arena;
    for (auto _ : state) {
        std::memcpy(arena.to, arena.from, TEXTURE_BYTES);
        benchmark::DoNotOptimize(arena.to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(TEXTURE_BYTES));
}
BENCHMARK(BM_Memcpy1228800)->Unit(benchmark::kMicrosecond);

void BM_PaletteLookup(benchmark::State& state) {
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) screen[static_cast<std::size_t>(y) * W + x] = screen_index(x, y);
    std::array<std::uint32_t, 256> lut{};
    for (int i = 0; i < 256; ++i) lut[static_cast<std::size_t>(i)] = 0xff000000u | palette_entry(i) * 4;
    Arena arena;
    for (auto _ : state) {
        platform::palette_to_texels(screen.data(), W, W, H, lut.data(), arena.to, W * 4);
        benchmark::DoNotOptimize(arena.to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(TEXTURE_BYTES));
}
BENCHMARK(BM_PaletteLookup)->Unit(benchmark::kMicrosecond);

// A page as the game shows it: frame 900 of a game with fire held (the hangar, with enemies and
// bullets about), taken as it is handed to the screen; where the data cannot be read, the
// screen's pattern at half the size.
class PageGrab final : public platform::HeadlessSystem {
public:
    void show_page(const std::uint8_t* page) override {
        if (page) grabbed.assign(page, page + PAGE_BYTES);
        HeadlessSystem::show_page(page);
    }
    std::vector<std::uint8_t> grabbed;
};
class FlyFiring final : public FRAME_OBSERVER {
public:
    explicit FlyFiring(PageGrab& machine) : machine_(machine) {}
    void FRAME_BEGIN(long) override {
        std::bitset<platform::KEY_COUNT> keys;
        keys.set(platform::KEY_SPACE);
        machine_.hold_keys(keys);
    }
    void FRAME_END(long frame, const GAMETYPE&) override {
        if (frame < 900) return;
        std::bitset<platform::KEY_COUNT> keys;
        keys.set(platform::KEY_ESCAPE);
        machine_.hold_keys(keys);
    }

private:
    PageGrab& machine_;
};

std::vector<std::uint8_t> pattern_page() {
    std::vector<std::uint8_t> page(PAGE_BYTES);
    fixture::format_page(page.data(), 0);
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x) page[4 + static_cast<std::size_t>(y) * PAGE_W + x] = screen_index(x, y);
    return page;
}

std::vector<std::uint8_t> game_page() {
    PageGrab machine;
    platform::set_system(&machine);
    FlyFiring observer(machine);
    const std::filesystem::path here = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::current_path(game_data::data_dir(), ec);
    if (!ec) MAIN_RUN(2027, &observer, "kestrel-bench", "build the data first");
    std::filesystem::current_path(here, ec);
    platform::set_system(nullptr);
    return machine.grabbed.size() == PAGE_BYTES ? machine.grabbed : pattern_page();
}

// The one pass over `page` into a texture-sized buffer, timed in the form now in use.
void time_page_to_texels(benchmark::State& state, const std::vector<std::uint8_t>& page) {
    std::array<std::uint32_t, 256> lut{};
    for (int i = 0; i < 256; ++i) lut[static_cast<std::size_t>(i)] = 0xff000000u | palette_entry(i) * 4;
    Arena arena;
    state.SetLabel(platform::cpu::name(platform::cpu::in_use()));
    for (auto _ : state) {
        platform::page_to_texels(page.data(), lut.data(), arena.to, W * 4);
        benchmark::DoNotOptimize(arena.to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(TEXTURE_BYTES));
}

// Argument 0: the game's page; 1: the screen's pattern, where few steps are flat.
void BM_PageToTexels(benchmark::State& state) {
    time_page_to_texels(state, state.range(0) == 0 ? game_page() : pattern_page());
}
BENCHMARK(BM_PageToTexels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The one pass on the game's page in one form (0 plain, 1 SSE2, 2 AVX2, 3 AVX-512; those the
// machine lacks are skipped), for the forms that BM_PageToTexels does not choose here.
void BM_PageToTexelsForm(benchmark::State& state) {
    const auto form = static_cast<platform::cpu::Form>(state.range(0));
    if (form > platform::cpu::best()) {
        state.SkipWithError("this machine cannot run that form");
        return;
    }
    const std::vector<std::uint8_t> page = game_page();
    platform::cpu::use(form);
    time_page_to_texels(state, page);
    platform::cpu::use(platform::cpu::best());
}
BENCHMARK(BM_PageToTexelsForm)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_SdlPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<platform::SdlSystem> system = platform::make_sdl_system(error, true);
    if (!system) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 256; ++i) system->set_palette(i, palette_entry(i));
    const std::vector<std::uint8_t> page = game_page();
    for (auto _ : state) {
        system->show_page(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(TEXTURE_BYTES));
}
BENCHMARK(BM_SdlPresent)->Unit(benchmark::kMicrosecond);

} // namespace
