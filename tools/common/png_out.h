// png_out -- writes 8-bit indexed PNG files with a palette (frames of the game, contact
// sheets). Tools only; the game itself writes no files.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pngout {

struct Rgb8 { std::uint8_t r, g, b; };

// Writes width x height palette indices (`pitch` bytes per row). Returns false and sets
// `error` when the file cannot be written.
bool write_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                   int pitch, const std::array<Rgb8, 256>& palette, std::string& error);

} // namespace pngout
