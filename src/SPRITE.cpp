// SPRITE -- the silhouette and translucent blitters.
#include "src/SPRITE.h"

#include "platform/image.h"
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
    const int w = platform::image_width(IMAGE), h = platform::image_height(IMAGE);
    const platform::Span cx = platform::clip_span(SX1, w, PAGE_W);
    const platform::Span cy = platform::clip_span(SY1, h, PAGE_H);
    if (cx.lo >= cx.hi || cy.lo >= cy.hi) return false;
    v.src = IMAGE + platform::IMAGE_HEADER_BYTES + (cy.lo - SY1) * w + (cx.lo - SX1);
    v.dst = SCREEN_BUFFER_PTR + cy.lo * PAGE_W + cx.lo;
    v.cols = static_cast<int>(cx.hi - cx.lo);
    v.rows = static_cast<int>(cy.hi - cy.lo);
    v.src_pitch = w;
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
