// platform/present.h -- from the game's 8-bit page to what a screen shows: the Scale2x doubling
// into 8-bit screen memory, the palette lookup of 8-bit pixels into 32-bit texels, and the two
// in one pass, page to texels, that the window and the page present with. Plain and vector
// forms behind platform/cpu.h, the same bytes from each. Owns no memory.
#pragma once
#include <cstdint>

#include "platform/system.h"

namespace platform {

// The page: an 8-bit image buffer of PAGE_WIDTH x PAGE_HEIGHT (4-byte header, then the
// pixels) and one spare byte after it, shown doubled on the SCREEN_W x SCREEN_H screen.
constexpr int PAGE_WIDTH = SCREEN_W / 2;
constexpr int PAGE_HEIGHT = SCREEN_H / 2;

// The Scale2x doubling: page header at `page` (all of the page and its spare byte readable),
// 640x480 written to `screen` with `pitch` bytes per row. Each pixel E becomes a 2x2 block;
// with B above, H below, D left and F right of it, where B != H and D != F a corner takes its
// neighbour where the two it looks at agree (top-left D where D = B, top-right F where B = F,
// bottom-left D where D = H, bottom-right F where H = F), else E. The neighbours are read as
// one run of bytes: the left neighbour of a row's first pixel is the last pixel of the row
// above (the header's last byte for pixel (0, 0)), the right one of a row's last pixel the
// first pixel of the row below (the spare byte for (319, 239)). Above row 0 and below row 239
// the missing neighbour counts as equal to the pixel itself. A pitch below 640 cannot hold a
// row: nothing is written then.
void scale_2x(const std::uint8_t* page, std::uint8_t* screen, int pitch);

// The palette lookup: `rows` rows of `width` palette indices (`src_pitch` bytes apart) become
// 32-bit texels through `lut` (index -> texel), `dst_pitch` bytes apart.
void palette_to_texels(const std::uint8_t* src, int src_pitch, int width, int rows, const std::uint32_t* lut,
                       void* dst, int dst_pitch);

// Both in one pass, the page read once: the texels of scale_2x's 640x480 screen through
// `lut`, rows `dst_pitch` bytes apart (at least 640 * 4; nothing is written below that).
void page_to_texels(const std::uint8_t* page, const std::uint32_t* lut, void* dst, int dst_pitch);

}  // namespace platform
