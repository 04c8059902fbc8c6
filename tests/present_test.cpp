// From the page to texels: the palette lookup alone, and the one pass of doubling and lookup,
// which must give, texel for texel, what Scale2x's plain rule followed by the lookup gives: in
// every form, on random pages and on every frame of the reference replays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "src/SCREEN.h"
#include "src/main.h"
#include "support/cpu_forms.h"
#include "support/page_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Texels = std::vector<std::uint32_t>;
constexpr int SW = platform::SCREEN_W, SH = platform::SCREEN_H;

// A texel for every index unlike every other, so that a wrong index cannot pass for a right one.
std::vector<std::uint32_t> distinct_lut() {
    std::vector<std::uint32_t> lut(256);
    for (std::size_t i = 0; i < 256; ++i) lut[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    return lut;
}

// What the one pass must give: the plain Scale2x, then the lookup (into `texels`, 640x480).
void doubled_then_looked_up(const std::uint8_t* page, const std::vector<std::uint32_t>& lut, Texels& texels) {
    static Bytes screen(static_cast<std::size_t>(SW) * SH);
    const platform::cpu::Form was = platform::cpu::in_use();
    platform::cpu::use(platform::cpu::Form::PLAIN);
    platform::scale_2x(page, screen.data(), SW);
    platform::cpu::use(was);
    texels.resize(screen.size());
    platform::palette_to_texels(screen.data(), SW, SW, SH, lut.data(), texels.data(), SW * 4);
}
Texels doubled_then_looked_up(const std::uint8_t* page, const std::vector<std::uint32_t>& lut) {
    Texels texels;
    doubled_then_looked_up(page, lut, texels);
    return texels;
}

// The first texel where the one pass differs from `want`: its place in the 640x480 screen
// (y * 640 + x), or -1 where none does.
long first_difference(const std::uint8_t* page, const std::vector<std::uint32_t>& lut, const Texels& want) {
    static Texels got;
    got.assign(want.size(), 0xDEADBEEF);
    platform::page_to_texels(page, lut.data(), got.data(), SW * 4);
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) return static_cast<long>(i);
    return -1;
}

Bytes blank_page(std::uint8_t colour = 0) {
    Bytes page(PAGE_BYTES);
    fixture::format_page(page.data(), colour);
    return page;
}

// The lookup itself over widths that are not a multiple of its run of sixteen and rows that lie
// apart by more than their width: each texel from its index, nothing written beside the rows.
TEST(PaletteToTexels, ConvertsEachRowAndTouchesNothingElse) {
    const std::vector<std::uint32_t> lut = distinct_lut();
    fixture::in_every_form([&](platform::cpu::Form) {
        for (const int width : {0, 1, 5, 15, 16, 21, 47, 640}) {
            const int rows = 3, src_pitch = width + 7, dst_pitch = width * 4 + 12;
            std::vector<std::uint8_t> src(static_cast<std::size_t>(src_pitch) * rows);
            for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 29 + 3);
            constexpr std::uint8_t GUARD = 0xA5;
            std::vector<std::uint8_t> dst(static_cast<std::size_t>(dst_pitch) * rows + 16, GUARD);
            platform::palette_to_texels(src.data(), src_pitch, width, rows, lut.data(), dst.data(), dst_pitch);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t texel = 0;
                    std::memcpy(&texel, &dst[static_cast<std::size_t>(y * dst_pitch + 4 * x)], 4);
                    ASSERT_EQ(texel, lut[src[static_cast<std::size_t>(y * src_pitch + x)]])
                        << "width " << width << ", texel (" << x << ", " << y << ")";
                }
                for (int b = width * 4; b < dst_pitch; ++b)
                    ASSERT_EQ(dst[static_cast<std::size_t>(y * dst_pitch + b)], GUARD)
                        << "width " << width << ": byte " << b << " of row " << y << " beyond the texels written";
            }
            for (std::size_t b = static_cast<std::size_t>(dst_pitch) * rows; b < dst.size(); ++b)
                ASSERT_EQ(dst[b], GUARD) << "width " << width << ": written past the last row";
        }
    });
}

TEST(PageToTexels, GivesScale2xThenTheLookupOnRandomPages) {
    const std::vector<std::uint32_t> lut = distinct_lut();
    std::mt19937 rng(99);
    std::vector<std::pair<std::string, Bytes>> pages;
    // Few colours make neighbours agree often, which is where corners change; 256 rarely. The
    // header's last byte and the spare byte are part of the run of bytes, random too.
    for (const int colours : {2, 3, 5, 256})
        for (int n = 0; n < 3; ++n) {
            Bytes page = blank_page();
            for (std::size_t i = 3; i < PAGE_BYTES; ++i) page[i] = static_cast<std::uint8_t>(rng() % colours);
            pages.emplace_back(std::to_string(colours) + " colours", page);
        }
    // Flat colour with a few specks: the steps with nothing to change and their neighbours.
    Bytes specks = blank_page(7);
    for (int i = 0; i < 200; ++i) specks[4 + rng() % (PAGE_W * PAGE_H)] = static_cast<std::uint8_t>(rng() % 4);
    pages.emplace_back("specks", specks);
    fixture::in_every_form([&](platform::cpu::Form) {
        for (const auto& [what, page] : pages)
            EXPECT_EQ(first_difference(page.data(), lut, doubled_then_looked_up(page.data(), lut)), -1) << what;
    });
}

TEST(PageToTexels, KeepsToItsRowsAndRefusesAPitchTooNarrow) {
    const std::vector<std::uint32_t> lut = distinct_lut();
    Bytes page = blank_page();
    std::mt19937 rng(5);
    for (std::size_t i = 4; i < PAGE_BYTES - 1; ++i) page[i] = static_cast<std::uint8_t>(rng() % 3);
    const Texels want = doubled_then_looked_up(page.data(), lut);
    constexpr int PITCH_TEXELS = SW + 24;
    fixture::in_every_form([&](platform::cpu::Form) {
        Texels wide(static_cast<std::size_t>(PITCH_TEXELS) * SH, 0xA5A5A5A5u);
        platform::page_to_texels(page.data(), lut.data(), wide.data(), PITCH_TEXELS * 4);
        for (int y = 0; y < SH; ++y)
            for (int x = 0; x < PITCH_TEXELS; ++x) {
                const std::uint32_t texel = wide[static_cast<std::size_t>(y) * PITCH_TEXELS + x];
                ASSERT_EQ(texel, x < SW ? want[static_cast<std::size_t>(y) * SW + x] : 0xA5A5A5A5u) << x << ", " << y;
            }
        Texels narrow(static_cast<std::size_t>(SW) * SH, 0xA5A5A5A5u);
        platform::page_to_texels(page.data(), lut.data(), narrow.data(), SW * 4 - 1);
        EXPECT_EQ(narrow, Texels(narrow.size(), 0xA5A5A5A5u));
    });
}

// Every page the reference replays show goes through every form of the one pass before the
// headless screen takes it.
class CheckedScreen final : public platform::HeadlessSystem {
public:
    void show_page(const std::uint8_t* page) override {
        ++pages;
        doubled_then_looked_up(page, lut_, want_);
        fixture::in_every_form([&](platform::cpu::Form) {
            const long at = first_difference(page, lut_, want_);
            if (at >= 0 && failed_at.x < 0) failed_at = {pages, at % SW, at / SW};
        });
        HeadlessSystem::show_page(page);
    }
    long pages = 0;
    struct { long page = 0, x = -1, y = -1; } failed_at;  // the first difference found

private:
    std::vector<std::uint32_t> lut_ = distinct_lut();
    Texels want_;
};

class ScriptedFrames final : public FRAME_OBSERVER {
public:
    ScriptedFrames(CheckedScreen& screen, platform::KeyScript script) : screen_(screen), script_(std::move(script)) {}
    void FRAME_BEGIN(long frame) override { screen_.hold_keys(script_.keys_at(frame)); }
    void FRAME_END(long frame, const GAMETYPE&) override {
        if (frame < script_.frames().value_or(1)) return;
        auto keys = screen_.held_keys();
        keys.set(platform::KEY_ESCAPE);
        screen_.hold_keys(keys);
    }

private:
    CheckedScreen& screen_;
    platform::KeyScript script_;
};

TEST(PageToTexels, GivesScale2xThenTheLookupOnEveryReferenceFrame) {
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    long replays = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KESTREL_SOURCE_DIR) / "tests" / "golden")) {
        if (entry.path().extension() != ".keys") continue;
        SCOPED_TRACE(entry.path().filename().string());
        platform::KeyScript script = platform::KeyScript::load(entry.path().string());
        CheckedScreen screen;
        platform::set_system(&screen);
        ScriptedFrames frames(screen, script);
        fs::current_path(fs::path(KESTREL_BINARY_DIR) / "data");
        const int code = MAIN_RUN(script.seed(), &frames, "present_test", "build the data first");
        fs::current_path(here);
        platform::set_system(nullptr);
        EXPECT_EQ(code, 0);
        EXPECT_GE(screen.pages, script.frames().value_or(1));
        EXPECT_EQ(screen.failed_at.x, -1) << "page " << screen.failed_at.page << " differs at (" << screen.failed_at.x
                                          << ", " << screen.failed_at.y << ")";
        ++replays;
    }
    EXPECT_GE(replays, 3);
}

} // namespace
