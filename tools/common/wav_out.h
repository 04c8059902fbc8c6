// wav_out -- writes 16-bit stereo 48,000 Hz WAV files (the sound sheet's effects and music).
// Tools only; the game itself writes no files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace wavout {

// The 44-byte header of a WAV file holding `frames` stereo sample frames.
std::string header(std::size_t frames);

// Writes `frames` stereo sample frames (`samples`: interleaved left, right) whole, or removes
// what it began and returns false with `error` set.
bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error);

} // namespace wavout
