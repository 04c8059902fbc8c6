// wav -- 16-bit stereo 48,000 Hz WAV files, the one kind the sound writes: written by the
// sound sheet, read by the spectrogram tool and the window's sound test. Tools only; the game
// itself writes no files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wav {

// The most a WAV file read whole may hold: about 5.8 minutes of sound.
constexpr std::uint64_t MAX_WAV_BYTES = std::uint64_t{64} << 20;

constexpr std::uint32_t RATE = 48000;

// The 44-byte header of a PCM WAV holding `data` bytes of samples: 2 channels, 16 bits,
// 48,000 Hz. Inline, so that the headless runner's --wav writes the same header without
// linking the review tools.
inline std::array<unsigned char, 44> header(std::uint32_t data) {
    std::array<unsigned char, 44> h{};
    auto put16 = [&h](std::size_t at, std::uint32_t v) {
        h[at] = static_cast<unsigned char>(v & 0xFF);
        h[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    auto put32 = [&put16](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    const char tags[][5] = {"RIFF", "WAVE", "fmt ", "data"};
    const std::size_t tag_at[] = {0, 8, 12, 36};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 4; ++i) h[tag_at[t] + static_cast<std::size_t>(i)] = static_cast<unsigned char>(tags[t][i]);
    put32(4, 36 + data);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 2);
    put32(24, RATE);
    put32(28, RATE * 4);
    put16(32, 4);
    put16(34, 16);
    put32(40, data);
    return h;
}

// Writes `frames` stereo sample frames (`samples`: interleaved left, right) as the whole file
// `path`, as every output of ours is written (platform/whole_file.h): whole or not at all, a
// device or a pipe written straight through. False with `error` naming the file and why.
bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error);

// The samples of a WAV file's bytes (interleaved left, right). Anything but 16-bit stereo PCM
// at 48,000 Hz with its chunks inside the file is refused: false, and `problem` says what is
// wrong in a few words.
bool parse(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& problem);

} // namespace wav
