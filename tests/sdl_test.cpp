// The SDL backend without a display (SDL's dummy video driver): the frame wait, and the picture the
// renderer is given, colour by colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_system.h"

namespace {

std::unique_ptr<platform::SdlSystem> dummy_backend() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto system = platform::make_sdl_system(error, true);
    EXPECT_TRUE(system) << error;
    return system;
}

class SdlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = dummy_backend();
        ASSERT_TRUE(system_);
    }

    std::unique_ptr<platform::SdlSystem> system_;
};

// ---- frame wait ---------------------------------------------------------------------------------

// The wait returns a fresh clock reading, the first at least 1/60 s after the start it is given,
// whether that start is now, a little while ago or long past.
TEST_F(SdlBackend, FrameWaitEndsAtTheFirstReadingOneSixtiethAfterItsStart) {
    for (const double ago : {0.0, 0.004, 0.0150, 1.0}) {
        const double now = system_->timer();
        const float start = static_cast<float>(now - ago);
        const double before = system_->timer();
        const double end = system_->wait_frame(start);
        const double after = system_->timer();
        EXPECT_GE(end - static_cast<double>(start), 1.0 / 60.0) << ago;
        EXPECT_GE(end, before) << ago;
        EXPECT_LE(end, after) << ago << ": not a reading of the clock";
    }
}

// Sixty frames of waiting leave the core mostly idle: the wait sleeps and polls only its end.
TEST_F(SdlBackend, FrameWaitSleepsThroughMostOfTheWait) {
    const std::clock_t cpu_start = std::clock();
    const double wall_start = system_->timer();
    float start = static_cast<float>(wall_start);
    for (int i = 0; i < 60; ++i) start = static_cast<float>(system_->wait_frame(start));
    const double wall = system_->timer() - wall_start;
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, 60.0 / 60.0);
    EXPECT_LT(cpu, wall / 2) << "the waits kept the processor busy for " << cpu << " s of " << wall << " s";
}

// ---- presentation ---------------------------------------------------------------------------------

// Palette entries with every bit the screen ignores set as well: the top byte and the top two
// bits of each component.
std::uint32_t noisy_entry(int i) {
    const std::uint32_t r = static_cast<std::uint32_t>(i) & 63, g = static_cast<std::uint32_t>(255 - i) & 63,
                        b = static_cast<std::uint32_t>(i * 37 + 11) & 63;
    return (r | g << 8 | b << 16) | (static_cast<std::uint32_t>(i) << 24) | 0x00C0C0C0u * static_cast<std::uint32_t>(i & 1);
}

// Every palette index, at every position within a row's runs of sixteen, shows in its colour
// in the picture the renderer gets, after a palette change as before it.
TEST_F(SdlBackend, EveryScreenByteShowsInItsPaletteColour) {
    std::vector<std::uint32_t> entries(256);
    for (int i = 0; i < 256; ++i) system_->set_palette(i, entries[static_cast<std::size_t>(i)] = noisy_entry(i));
    std::uint8_t* screen = system_->lock_screen();
    const int pitch = system_->pitch();
    for (int y = 0; y < platform::SCREEN_H; ++y)
        for (int x = 0; x < platform::SCREEN_W; ++x)
            screen[y * pitch + x] = static_cast<std::uint8_t>(x * 7 + y * 11);
    system_->unlock_screen();

    auto check = [&](const char* when) {
        std::vector<platform::Rgb> picture;
        ASSERT_TRUE(system_->shown_picture(picture)) << when;
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(platform::SCREEN_W) * platform::SCREEN_H);
        for (int y = 0; y < platform::SCREEN_H; ++y)
            for (int x = 0; x < platform::SCREEN_W; ++x) {
                const std::uint8_t index = screen[y * pitch + x];
                const platform::Rgb want = platform::palette_rgb(entries[index]);
                const platform::Rgb got = picture[static_cast<std::size_t>(y) * platform::SCREEN_W + x];
                ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                    << when << ": pixel (" << x << ", " << y << ") of index " << int(index) << " shows rgb("
                    << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), not rgb(" << int(want.r)
                    << ", " << int(want.g) << ", " << int(want.b) << ")";
            }
    };
    check("first palette");
    for (int i = 0; i < 256; i += 3) system_->set_palette(i, entries[static_cast<std::size_t>(i)] = noisy_entry(255 - i));
    system_->lock_screen();
    system_->unlock_screen();
    check("after a palette change");
}

// The lookup itself over widths that are not a multiple of its run of sixteen and rows that lie
// apart by more than their width: each texel from its index, nothing written beside the rows.
TEST(PaletteToTexels, ConvertsEachRowAndTouchesNothingElse) {
    std::vector<std::uint32_t> lut(256);
    for (std::size_t i = 0; i < 256; ++i) lut[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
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
}

} // namespace
