// COLLIDE_OVERLAP -- the two pixel-exact overlap tests: an image against an image, an image
// against the page.
#include "platform/contact.h"
#include "platform/image.h"
#include "src/COLLIDE.h"
#include "src/SCREEN.h"

namespace {

// The walk over the overlap of image 1 (w1 wide, at (x, y) in image 2's coordinates) with
// image 2 (w2 wide): row by row, each row left to right. Returns image 2's colour at the first
// position solid in both, or 0.
std::int32_t walk(const std::uint8_t* pixels1, std::int64_t w1, std::int64_t x, std::int64_t y,
                  const std::uint8_t* pixels2, std::int64_t w2, const OverlapRect& r) {
    const std::uint8_t* p1 = pixels1 + (r.top - y) * w1 + (r.left - x);
    const std::uint8_t* p2 = pixels2 + r.top * w2 + r.left;
    const std::int64_t at = platform::first_solid_overlap(p1, w1, p2, w2, r.right - r.left, r.bottom - r.top);
    return at < 0 ? 0 : p2[at];
}

} // namespace

std::int32_t COLLIDE_SPR(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE1,
                         std::int32_t SX2, std::int32_t SY2, const std::uint8_t* IMAGE2) {
    if (IMAGE1 == nullptr || IMAGE2 == nullptr) return 0;
    const std::int64_t w1 = platform::image_width(IMAGE1), h1 = platform::image_height(IMAGE1);
    const std::int64_t w2 = platform::image_width(IMAGE2), h2 = platform::image_height(IMAGE2);
    const std::int64_t x = std::int64_t{SX1} - SX2;
    const std::int64_t y = std::int64_t{SY1} - SY2;
    const OverlapRect r = COLLIDE_OVERLAP(x, y, w1, h1, w2, h2);
    if (r.empty()) return 0;
    return walk(IMAGE1 + 4, w1, x, y, IMAGE2 + 4, w2, r);
}

std::int32_t COLLIDE_LAYER(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE) {
    if (IMAGE == nullptr || SCREEN_BUFFER_PTR == nullptr) return 0;
    // The page is always 320 x 240: its own header is not read.
    const std::int64_t w1 = platform::image_width(IMAGE), h1 = platform::image_height(IMAGE);
    const OverlapRect r = COLLIDE_OVERLAP(SX1, SY1, w1, h1, PAGE_W, PAGE_H);
    if (r.empty()) return 0;
    return walk(IMAGE + 4, w1, SX1, SY1, SCREEN_BUFFER_PTR, PAGE_W, r);
}
