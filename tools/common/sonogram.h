// sonogram -- pictures of sound for review by eye: time to the right, pitch upwards (0 to
// 12 kHz, linear), loudness as colour from black (72 dB below full scale or quieter) through
// blue, red and yellow to white (full scale). Our own FFT with twiddles from square roots
// only, so the same samples give the same picture from every build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonogram {

constexpr int HEIGHT = 256;  // rows: 46.875 Hz each

// The picture of `frames` stereo sample frames (`samples`: 16-bit, interleaved left, right,
// 48,000 Hz), one column per `hop` sample frames (at least one column): HEIGHT rows of
// `columns` levels, the top row first; level 255 is a full-scale sine, each level below
// 72/255 dB quieter, level 0 that or quieter.
std::vector<std::uint8_t> levels(const std::int16_t* samples, std::size_t frames, int hop, int& columns);

// Writes the picture of `frames` stereo sample frames as an indexed PNG. Returns false and
// sets `error` when the file cannot be written.
bool write_png(const std::string& path, const std::int16_t* samples, std::size_t frames, int hop, std::string& error);

} // namespace sonogram
