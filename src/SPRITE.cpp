// SPRITE -- the silhouette and translucent blitters.
#include "src/SPRITE.h"

#include <algorithm>

#include "src/SCREEN.h"

namespace {

// The part of an image that lands on the page, found once per call so that the row loops
// need no bounds test.
struct Visible {
    const std::uint8_t* src;  // first visible source pixel
    std::uint8_t* dst;        // the page pixel it lands on
    int cols, rows;           // size of the visible rectangle
    int src_pitch;            // the image's width
};

bool clip(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE, Visible& v) {
    if (!IMAGE) return false;  // no such image in its store: nothing to draw
    if (SX1 > PAGE_W - 1 || SY1 > PAGE_H - 1) return false;
    const std::int64_t w = (IMAGE[0] | IMAGE[1] << 8) / 8;
    const std::int64_t h = IMAGE[2] | IMAGE[3] << 8;
    // 64-bit so that a position far off the page cannot overflow when negated.
    std::int64_t skip_x = 0, skip_y = 0, x = SX1, y = SY1;
    if (x < 0) {
        skip_x = -x;
        if (skip_x >= w) return false;
        x = 0;
    }
    if (y < 0) {
        skip_y = -y;
        if (skip_y >= h) return false;
        y = 0;
    }
    const std::int64_t cols = std::min(w - skip_x, PAGE_W - x);
    const std::int64_t rows = std::min(h - skip_y, PAGE_H - y);
    if (cols <= 0 || rows <= 0) return false;
    v.src = IMAGE + 4 + skip_y * w + skip_x;
    v.dst = SCREEN_BUFFER_PTR + y * PAGE_W + x;
    v.cols = static_cast<int>(cols);
    v.rows = static_cast<int>(rows);
    v.src_pitch = static_cast<int>(w);
    return true;
}

} // namespace

void SPRITE_COLOR(std::int32_t SX1, std::int32_t SY1, std::int32_t SCOL, const std::uint8_t* IMAGE) {
    Visible v;
    if (!clip(SX1, SY1, IMAGE, v)) return;
    const std::uint8_t colour = static_cast<std::uint8_t>(SCOL & 0xFF);
    const std::uint8_t* src = v.src;
    std::uint8_t* dst = v.dst;
    for (int row = 0; row < v.rows; ++row) {
        // A select rather than a branch, so the compiler turns the row into vector code; a
        // pixel under a hole is written back with its own value.
        for (int x = 0; x < v.cols; ++x) dst[x] = src[x] ? colour : dst[x];
        src += v.src_pitch;
        dst += PAGE_W;
    }
}

void SPRITE_TRANS(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE) {
    Visible v;
    if (!clip(SX1, SY1, IMAGE, v)) return;
    const std::uint8_t* src = v.src;
    std::uint8_t* dst = v.dst;
    for (int row = 0; row < v.rows; ++row) {
        for (int x = 0; x < v.cols; ++x) {
            const std::uint8_t s = src[x];
            const std::uint8_t d = dst[x];
            // The sprite's ramp, with the mean of its shade and the page's (rounded down).
            const std::uint8_t mixed = static_cast<std::uint8_t>((s & 0xF0) + (((s & 15) + (d & 15)) >> 1));
            dst[x] = s ? mixed : d;
        }
        src += v.src_pitch;
        dst += PAGE_W;
    }
}
