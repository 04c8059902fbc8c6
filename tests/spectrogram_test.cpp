// tests/spectrogram_test.cpp -- the sound sheet's pictures: a tone shows at its pitch and
// loudness, in the columns where it sounds, and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/common/spectrogram.h"

namespace {

constexpr int RATE = 48000;

// `seconds` of a sine of `hz` at `amplitude`, beginning after `silence` seconds, in both channels.
std::vector<std::int16_t> tone(double hz, double amplitude, double silence, double seconds) {
    const int quiet = static_cast<int>(silence * RATE), n = static_cast<int>((silence + seconds) * RATE);
    std::vector<std::int16_t> s(2 * static_cast<std::size_t>(n), 0);
    for (int i = quiet; i < n; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / RATE)));
        s[2 * static_cast<std::size_t>(i)] = s[2 * static_cast<std::size_t>(i) + 1] = v;
    }
    return s;
}

TEST(Spectrogram, ATonesPitchLoudnessAndTime) {
    const int H = spectrogram::HEIGHT;
    const struct { double hz, amplitude; int row, level; } tones[] = {
        {3000.0, 32767.0, H - 1 - 64, 255},          // bin 64 of 46.875 Hz, full scale
        {3000.0, 327.67, H - 1 - 64, 255 - 106},     // -40 dB: 40 of the 96 dB the levels span
        {9375.0, 10362.0, H - 1 - 200, 255 - 27},    // -10 dB, high up
    };
    for (const auto& t : tones) {
        SCOPED_TRACE(t.hz);
        const auto s = tone(t.hz, t.amplitude, 0.5, 0.5);
        int columns = 0;
        const auto px = spectrogram::levels(s.data(), s.size() / 2, 800, columns);
        ASSERT_EQ(columns, 60);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(H * columns));
        auto at = [&](int row, int col) { return px[static_cast<std::size_t>(row * columns + col)]; };
        // A column in the middle of the tone: its brightest row, its level, dark far from it.
        const int col = 45;
        int best = 0;
        for (int row = 0; row < H; ++row)
            if (at(row, col) > at(best, col)) best = row;
        EXPECT_EQ(best, t.row);
        EXPECT_NEAR(at(best, col), t.level, 3);
        EXPECT_EQ(at(best > H / 2 ? 10 : H - 10, col), 0);
        // Before the tone, silence: black, all of it (the window reaches 10 ms before a column).
        for (int c = 0; c < 29; ++c)
            for (int row = 0; row < H; ++row) ASSERT_EQ(at(row, c), 0) << "column " << c << " row " << row;
    }
}

} // namespace
