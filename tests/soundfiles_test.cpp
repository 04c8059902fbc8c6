// tests/soundfiles_test.cpp -- the sound for review: the sound sheet's pictures (a tone shows at
// its pitch and loudness, in the columns where it sounds, and nowhere else) and the WAV files
// (what is written reads back; a file of another kind or broken is refused in words).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/common/sonogram.h"
#include "tools/common/wav.h"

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
    const int H = sonogram::HEIGHT;
    const struct { double hz, amplitude; int row, level; } tones[] = {
        {3000.0, 32767.0, H - 1 - 64, 255},          // bin 64 of 46.875 Hz, full scale
        {3000.0, 327.67, H - 1 - 64, 255 - 142},     // -40 dB: 40 of the 72 dB the levels span
        {9375.0, 10362.0, H - 1 - 200, 255 - 35},    // -10 dB, high up
    };
    for (const auto& t : tones) {
        SCOPED_TRACE(t.hz);
        const auto s = tone(t.hz, t.amplitude, 0.5, 0.5);
        int columns = 0;
        const auto px = sonogram::levels(s.data(), s.size() / 2, 800, columns);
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

TEST(Wav, WrittenReadsBackAndOtherKindsAreRefused) {
    const std::vector<std::int16_t> four = {0, 1, -1, 32767, -32768, 12, 300, -300};
    const std::string path = testing::TempDir() + "soundfiles_test.wav";
    std::string error;
    ASSERT_TRUE(wav::write(path, four.data(), 4, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_EQ(file.size(), 44u + 16u);
    std::vector<std::int16_t> back;
    std::string problem;
    ASSERT_TRUE(wav::parse(file, back, problem)) << problem;
    EXPECT_EQ(back, four);
    // A chunk of another kind before the data is passed over.
    std::string listed = file;
    listed.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    ASSERT_TRUE(wav::parse(listed, back, problem)) << problem;
    EXPECT_EQ(back, four);

    auto with = [&](std::size_t at, const std::string& bytes) { return std::string(file).replace(at, bytes.size(), bytes); };
    const struct { const char* what; std::string bytes; const char* problem; } bad[] = {
        {"empty", "", "not a WAV file (no RIFF WAVE header)"},
        {"an AVI", with(8, "AVI "), "not a WAV file (no RIFF WAVE header)"},
        {"mono", with(22, std::string("\x01\0", 2)), "not 16-bit stereo PCM at 48000 Hz"},
        {"44100 Hz", with(24, std::string("\x44\xac\0\0", 4)), "not 16-bit stereo PCM at 48000 Hz"},
        {"8-bit", with(34, std::string("\x08\0", 2)), "not 16-bit stereo PCM at 48000 Hz"},
        {"cut short", file.substr(0, 50), "a chunk runs past the end of the file"},
        {"data too long", with(40, std::string("\xff\xff\xff\x7f", 4)), "a chunk runs past the end of the file"},
        {"half a sample frame", with(40, std::string("\x0e\0\0\0", 4)), "the sound data ends inside a sample frame"},
        {"no data", file.substr(0, 36), "no sound data"},
        {"data before format", file.substr(0, 12) + file.substr(36), "sound data before its format"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(wav::parse(b.bytes, back, problem)) << b.what;
        EXPECT_EQ(problem, b.problem) << b.what;
    }
}

} // namespace
