// platform/image.h -- software drawing on 8-bit image buffers, and the BMP loader.
// An image buffer is: u16 width*8+1 (low 3 bits: bytes per pixel, always 1), u16 height,
// then width*height palette indices row by row from the top, little-endian, no row gap.
// These routines own no memory except what create_image hands out.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr int IMAGE_HEADER_BYTES = 4;
// The largest sizes the header can hold: width * 8 + 1 and height are 16-bit words.
constexpr int MAX_IMAGE_WIDTH = 8191;
constexpr int MAX_IMAGE_HEIGHT = 65535;

// Width in pixels: header word 0 divided by 8 (the bytes-per-pixel bits dropped). Inline: the
// pixel tests read them for every pair they look at.
inline int image_width(const uint8_t* image) { return (image[0] | image[1] << 8) >> 3; }
inline int image_height(const uint8_t* image) { return image[2] | image[3] << 8; }
// Write the header of a width x height 8-bit image at image[0..3] (sizes within the maxima).
void write_image_header(uint8_t* image, int width, int height);
// Bytes an image buffer of this size needs, header included.
constexpr std::size_t image_bytes(int width, int height) {
    return IMAGE_HEADER_BYTES + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Nearest integer, halves away from zero: how every float drawing position becomes a pixel.
// Far-off and NaN positions are pinned (to +-2^30, and 0) so that the int conversion is
// defined; they clip away anyway. Inline and without a library call, since every object drawn
// rounds two. Exact: the whole part of a float and the rest are floats themselves (no v + 0.5
// trick, which misrounds 0.49999997f).
inline int round_position(float v) {
    constexpr float LIMIT = 1 << 30;
    if (!(std::fabs(v) < LIMIT)) return std::isnan(v) ? 0 : v > 0 ? (1 << 30) : -(1 << 30);
    const int whole = static_cast<int>(v);  // toward zero
    const float rest = v - static_cast<float>(whole);
    return whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0);
}

// The half-open span [lo, hi) of `size` pixels starting at `pos`, cut to [0, limit): how
// every put clips, one axis at a time. Empty when lo >= hi. 64-bit so that positions near the
// int range cannot overflow.
struct Span {
    std::int64_t lo, hi;
};
inline Span clip_span(std::int64_t pos, std::int64_t size, std::int64_t limit) {
    return {pos > 0 ? pos : 0, pos + size < limit ? pos + size : limit};
}

enum class Put { Transparent, Opaque };

// Put `source` with its top-left pixel at (x, y) of `target`, clipped to the target.
// Transparent skips source pixels of colour 0. The two are separate buffers.
void put_image(uint8_t* target, int x, int y, const uint8_t* source, Put mode);
void put_image(uint8_t* target, float x, float y, const uint8_t* source, Put mode);

// A rectangle of an image's pixels: columns x..x+w-1, rows y..y+h-1.
struct ImagePart {
    int x = 0, y = 0, w = 0, h = 0;
};
// The same put, but of the source's pixels inside `part` only (cut to the source): the rest
// of the target stays as it is. Where the source is 0 outside the part, a transparent put of
// the part draws what the whole put would, with fewer rows and columns to go through.
void put_image_part(uint8_t* target, int x, int y, const uint8_t* source, ImagePart part, Put mode);
void put_image_part(uint8_t* target, float x, float y, const uint8_t* source, ImagePart part, Put mode);
// The smallest part that holds every pixel of `image` that is not 0 (0 x 0 when none is).
ImagePart solid_part(const uint8_t* image);

// Fill the box with corners (x1, y1) and (x2, y2), both inclusive, in either order,
// clipped to the target.
void fill_box(uint8_t* target, int x1, int y1, int x2, int y2, uint8_t colour);
void fill_box(uint8_t* target, float x1, float y1, float x2, float y2, uint8_t colour);

// Copy the rectangle (x1, y1)-(x2, y2) of `source` (inclusive corners, x1 <= x2, y1 <= y2)
// into `dest` as an image buffer with its header. Pixels of the rectangle outside the
// source read as 0. `dest` must hold image_bytes(x2 - x1 + 1, y2 - y1 + 1). A rectangle
// that is empty or too large for a header gets the header of an empty 0x0 image only.
void capture_image(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* dest);

// A new width x height image filled with 0, header written; nullptr when the memory cannot
// be had or the size is not positive or too large for the header. Never throws.
uint8_t* create_image(int width, int height);
void release_image(uint8_t* image);

// ---- Windows BMP --------------------------------------------------------------
// Accepted: "BM", info header of 40 bytes or more, 8 bits per pixel, no compression,
// width > 0, height != 0 (negative: rows stored top-down), pixel data (rows padded to
// 4 bytes) found through the file's pixel-data offset and wholly inside the file.
// The file's own colour table is ignored (an index beyond it is no error), and the last
// row's padding may be missing. Anything else, a missing file included, throws DataError
// naming the file; nothing is read outside the file and nothing is allocated here.
struct BmpInfo {
    int width = 0;
    int height = 0;      // always positive here
    bool top_down = false;
};
BmpInfo bmp_probe(const std::string& path);
// Load the bitmap into `dest`, an image buffer of exactly the bitmap's size (see bmp_probe):
// header written, pixels top row first.
void load_bmp(const std::string& path, uint8_t* dest);
// The same, but refuses (DataError) a bitmap that needs more than `dest_bytes`: for callers
// that made `dest` from a size they were told rather than one bmp_probe read.
void load_bmp(const std::string& path, uint8_t* dest, std::size_t dest_bytes);

} // namespace platform
