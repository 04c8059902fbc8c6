// platform/message_font.h -- the built-in font of the window's own texts (start-up messages,
// the pause sign): printable ASCII, 5x8 glyphs in 8x8 cells; anything else shows as '?'.
#pragma once

namespace platform {

constexpr int GLYPH_ROWS = 8;
constexpr int GLYPH_COLS = 5;

// Whether the glyph of `c` has its pixel at (col, row) set; false outside the glyph.
bool glyph_pixel(unsigned char c, int row, int col);

} // namespace platform
