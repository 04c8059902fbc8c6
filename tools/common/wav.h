// wav -- 16-bit stereo 48,000 Hz WAV files, the one kind the sound writes: written by the sound
// sheet, read by the spectrogram tool and the window's sound test. Tools only; the game itself
// writes no files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wav {

// The most a WAV file read whole may hold: about 5.8 minutes of sound.
constexpr std::uint64_t MAX_WAV_BYTES = std::uint64_t{64} << 20;

// The 44-byte header of a WAV file holding `frames` stereo sample frames.
std::string header(std::size_t frames);

// Writes `frames` stereo sample frames (`samples`: interleaved left, right) whole, or removes
// what it began and returns false with `error` set.
bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error);

// The samples of a WAV file's bytes (interleaved left, right). Anything but 16-bit stereo PCM
// at 48,000 Hz with its chunks inside the file is refused: false, and `problem` says what is
// wrong in a few words.
bool parse(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& problem);

} // namespace wav
