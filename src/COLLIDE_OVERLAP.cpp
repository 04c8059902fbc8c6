// COLLIDE_OVERLAP -- the two pixel-exact overlap tests and the rectangle arithmetic they share.
#include <algorithm>

#include "src/COLLIDE.h"
#include "src/SCREEN.h"

namespace {

std::int64_t width_of(const std::uint8_t* image) { return (image[0] | image[1] << 8) >> 3; }
std::int64_t height_of(const std::uint8_t* image) { return image[2] | image[3] << 8; }

// The walk over the overlap of image 1 (w1 wide, at (x, y) in image 2's coordinates) with
// image 2 (w2 wide): row by row, each row left to right, image 1's empty pixels passed over
// without reading image 2. Returns image 2's colour at the first solid pair, or 0.
std::int32_t walk(const std::uint8_t* pixels1, std::int64_t w1, std::int64_t x, std::int64_t y,
                  const std::uint8_t* pixels2, std::int64_t w2, const COLLIDE_RECT& r) {
    const std::int64_t cols = r.RIGHT - r.LEFT;
    const std::uint8_t* p1 = pixels1 + (r.TOP - y) * w1 + (r.LEFT - x);
    const std::uint8_t* p2 = pixels2 + r.TOP * w2 + r.LEFT;
    for (std::int64_t row = r.TOP; row < r.BOTTOM; ++row, p1 += w1, p2 += w2) {
        for (std::int64_t i = 0; i < cols; ++i)
            if (p1[i] != 0 && p2[i] != 0) return p2[i];
    }
    return 0;
}

} // namespace

COLLIDE_RECT COLLIDE_OVERLAP(std::int64_t X, std::int64_t Y, std::int64_t W1, std::int64_t H1,
                             std::int64_t W2, std::int64_t H2) {
    COLLIDE_RECT r;
    r.LEFT = std::max<std::int64_t>(X, 0);
    r.TOP = std::max<std::int64_t>(Y, 0);
    r.RIGHT = std::min(X + W1, W2);
    r.BOTTOM = std::min(Y + H1, H2);
    return r;
}

std::int32_t COLLIDE_SPR(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE1,
                         std::int32_t SX2, std::int32_t SY2, const std::uint8_t* IMAGE2) {
    if (IMAGE1 == nullptr || IMAGE2 == nullptr) return 0;
    const std::int64_t w1 = width_of(IMAGE1), h1 = height_of(IMAGE1);
    const std::int64_t w2 = width_of(IMAGE2), h2 = height_of(IMAGE2);
    const std::int64_t x = std::int64_t{SX1} - SX2;
    const std::int64_t y = std::int64_t{SY1} - SY2;
    const COLLIDE_RECT r = COLLIDE_OVERLAP(x, y, w1, h1, w2, h2);
    if (r.EMPTY()) return 0;
    return walk(IMAGE1 + 4, w1, x, y, IMAGE2 + 4, w2, r);
}

std::int32_t COLLIDE_LAYER(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE) {
    if (IMAGE == nullptr || SCREEN_BUFFER_PTR == nullptr) return 0;
    // The page is always 320 x 240: its own header is not read.
    const std::int64_t w1 = width_of(IMAGE), h1 = height_of(IMAGE);
    const COLLIDE_RECT r = COLLIDE_OVERLAP(SX1, SY1, w1, h1, PAGE_W, PAGE_H);
    if (r.EMPTY()) return 0;
    return walk(IMAGE + 4, w1, SX1, SY1, SCREEN_BUFFER_PTR, PAGE_W, r);
}
