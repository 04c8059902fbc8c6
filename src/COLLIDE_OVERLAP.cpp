// COLLIDE_OVERLAP -- the two pixel-exact overlap tests: an image against an image, an image
// against the page.
#include <cstring>
#include <emmintrin.h>

#include "platform/image.h"
#include "src/COLLIDE.h"
#include "src/SCREEN.h"

namespace {

// The first column of a row segment of `cols` pixels (cols >= 8) where both images are solid,
// or -1. The segment is read in 16-byte steps, or as two 8-byte halves for 8 to 15 pixels, the
// last step flush with the segment's end; each step's columns are tested at once and the
// steps go left to right, so the first hit found is the leftmost. Every read stays inside the
// segment. SSE2, as on every x86-64 machine.
std::int64_t first_solid_pair(const std::uint8_t* p1, const std::uint8_t* p2, std::int64_t cols) {
    const __m128i zero = _mm_setzero_si128();
    // Bit i set where byte i is not 0 in both.
    auto both = [zero](__m128i a, __m128i b) {
        const __m128i empty = _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero));
        return static_cast<unsigned>(~_mm_movemask_epi8(empty)) & 0xFFFFu;
    };
    auto load16 = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto load8 = [](const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    if (cols < 16) {
        const std::int64_t last = cols - 8;
        const unsigned hits = both(_mm_unpacklo_epi64(load8(p1), load8(p1 + last)),
                                   _mm_unpacklo_epi64(load8(p2), load8(p2 + last)));
        if (hits == 0) return -1;
        if ((hits & 0xFFu) != 0) return __builtin_ctz(hits);
        return last + __builtin_ctz(hits >> 8);
    }
    for (std::int64_t i = 0;; i += 16) {
        if (i + 16 > cols) i = cols - 16;  // the last step, flush with the end
        const unsigned hits = both(load16(p1 + i), load16(p2 + i));
        if (hits != 0) return i + __builtin_ctz(hits);
        if (i + 16 >= cols) return -1;
    }
}

// The first position of two row segments of `cols` pixels (4 <= cols < 8) each, a row of image
// 1 over a row of image 2 and the next row of each, where both images are solid: its column,
// with 8 added in the second row; -1 for none. Each row is read as its first 4 and its last 4
// bytes, so every read stays inside the segment; the overlap of the two halves is found in
// the first half first, which keeps the leftmost hit.
std::int64_t first_solid_pair_narrow(const std::uint8_t* a1, const std::uint8_t* a2, const std::uint8_t* b1,
                                     const std::uint8_t* b2, std::int64_t cols) {
    auto load4 = [](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const std::int64_t last = cols - 4;
    auto row = [&](const std::uint8_t* p) { return _mm_unpacklo_epi32(load4(p), load4(p + last)); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_unpacklo_epi64(row(a1), b1 != nullptr ? row(b1) : zero);
    const __m128i two = _mm_unpacklo_epi64(row(a2), b2 != nullptr ? row(b2) : zero);
    const __m128i empty = _mm_or_si128(_mm_cmpeq_epi8(one, zero), _mm_cmpeq_epi8(two, zero));
    const unsigned hits = static_cast<unsigned>(~_mm_movemask_epi8(empty)) & 0xFFFFu;
    for (unsigned half = 0; half < 2; ++half) {
        const unsigned r = (hits >> (8 * half)) & 0xFFu;
        if (r == 0) continue;
        const std::int64_t col = (r & 0xFu) != 0 ? __builtin_ctz(r) : last + __builtin_ctz(r >> 4);
        return col + 8 * half;
    }
    return -1;
}

// The walk over the overlap of image 1 (w1 wide, at (x, y) in image 2's coordinates) with
// image 2 (w2 wide): row by row, each row left to right. Returns image 2's colour at the first
// position solid in both, or 0. Overlaps 4 to 7 wide, as bullets make them, go two rows at
// a time.
std::int32_t walk(const std::uint8_t* pixels1, std::int64_t w1, std::int64_t x, std::int64_t y,
                  const std::uint8_t* pixels2, std::int64_t w2, const OverlapRect& r) {
    const std::int64_t cols = r.right - r.left;
    const std::uint8_t* p1 = pixels1 + (r.top - y) * w1 + (r.left - x);
    const std::uint8_t* p2 = pixels2 + r.top * w2 + r.left;
    if (cols >= 4 && cols < 8) {
        for (std::int64_t row = r.top; row < r.bottom; row += 2, p1 += 2 * w1, p2 += 2 * w2) {
            const bool pair = row + 1 < r.bottom;
            const std::int64_t at = first_solid_pair_narrow(p1, p2, pair ? p1 + w1 : nullptr, pair ? p2 + w2 : nullptr, cols);
            if (at >= 0) return at < 8 ? p2[at] : p2[w2 + at - 8];
        }
        return 0;
    }
    for (std::int64_t row = r.top; row < r.bottom; ++row, p1 += w1, p2 += w2) {
        if (cols >= 8) {
            const std::int64_t at = first_solid_pair(p1, p2, cols);
            if (at >= 0) return p2[at];
        } else {
            for (std::int64_t i = 0; i < cols; ++i)
                if (p1[i] != 0 && p2[i] != 0) return p2[i];
        }
    }
    return 0;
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
