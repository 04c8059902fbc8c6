// platform/contact.cpp -- the collision rows in their plain and SSE2 forms.
#include "platform/contact.h"

#include <bit>
#include <cstring>

#include "platform/cpu.h"

#if defined(KESTREL_SSE2)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// ---- plain forms: the rules as they read ----------------------------------------------------

std::int64_t first_solid_overlap_plain(const std::uint8_t* a, std::int64_t a_pitch, const std::uint8_t* b,
                                       std::int64_t b_pitch, std::int64_t cols, std::int64_t rows) {
    for (std::int64_t row = 0; row < rows; ++row, a += a_pitch, b += b_pitch)
        for (std::int64_t i = 0; i < cols; ++i)
            if (a[i] != 0 && b[i] != 0) return row * b_pitch + i;
    return -1;
}

void boxes_meeting_plain(const std::int32_t* x0, const std::int32_t* y0, const std::int32_t* x1,
                         const std::int32_t* y1, std::size_t count, const SieveBox& box, std::uint64_t* bits) {
    for (std::size_t i = 0; i < count; ++i) {
        const bool apart = box.x0 > x1[i] || x0[i] > box.x1 || box.y0 > y1[i] || y0[i] > box.y1;
        if (!apart) bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}

std::uint64_t filled_cells_plain(const std::uint8_t* band, std::int64_t pitch, int width) {
    std::uint64_t cells = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < width; ++x)
            if (band[y * pitch + x] != 0) cells |= std::uint64_t{1} << (x / 8);
    return cells;
}

#if defined(KESTREL_SSE2)

// ---- SSE2 forms ---------------------------------------------------------------------------------

// The first column of a row segment of `cols` pixels (cols >= 8) where both rasters are solid,
// or -1. The segment is read in 16-byte steps, or as two 8-byte halves for 8 to 15 pixels, the
// last step flush with the segment's end; each step's columns are tested at once and the
// steps go left to right, so the first hit found is the leftmost. Every read stays inside the
// segment.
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
        if ((hits & 0xFFu) != 0) return std::countr_zero(hits);
        return last + std::countr_zero(hits >> 8);
    }
    for (std::int64_t i = 0;; i += 16) {
        if (i + 16 > cols) i = cols - 16;  // the last step, flush with the end
        const unsigned hits = both(load16(p1 + i), load16(p2 + i));
        if (hits != 0) return i + std::countr_zero(hits);
        if (i + 16 >= cols) return -1;
    }
}

// The first position of two row segments of `cols` pixels (4 <= cols < 8) each, a row of
// raster a over a row of raster b and the next row of each, where both are solid: its column,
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
        const std::int64_t col = (r & 0xFu) != 0 ? std::countr_zero(r) : last + std::countr_zero(r >> 4);
        return col + 8 * half;
    }
    return -1;
}

// Overlaps 4 to 7 wide, as bullets make them, go two rows at a time; 8 and wider a row at a
// time in vector steps; narrower ones a pixel at a time.
std::int64_t first_solid_overlap_sse2(const std::uint8_t* a, std::int64_t a_pitch, const std::uint8_t* b,
                                      std::int64_t b_pitch, std::int64_t cols, std::int64_t rows) {
    if (cols >= 4 && cols < 8) {
        for (std::int64_t row = 0; row < rows; row += 2, a += 2 * a_pitch, b += 2 * b_pitch) {
            const bool pair = row + 1 < rows;
            const std::int64_t at =
                first_solid_pair_narrow(a, b, pair ? a + a_pitch : nullptr, pair ? b + b_pitch : nullptr, cols);
            if (at >= 0) return row * b_pitch + (at < 8 ? at : b_pitch + at - 8);
        }
        return -1;
    }
    if (cols < 8) return first_solid_overlap_plain(a, a_pitch, b, b_pitch, cols, rows);
    for (std::int64_t row = 0; row < rows; ++row, a += a_pitch, b += b_pitch) {
        const std::int64_t at = first_solid_pair(a, b, cols);
        if (at >= 0) return row * b_pitch + at;
    }
    return -1;
}

// Four boxes a step.
void boxes_meeting_sse2(const std::int32_t* x0, const std::int32_t* y0, const std::int32_t* x1,
                        const std::int32_t* y1, std::size_t count, const SieveBox& box, std::uint64_t* bits) {
    auto load = [](const std::int32_t* c, std::size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)); };
    const __m128i bx0 = _mm_set1_epi32(box.x0), by0 = _mm_set1_epi32(box.y0);
    const __m128i bx1 = _mm_set1_epi32(box.x1), by1 = _mm_set1_epi32(box.y1);
    for (std::size_t i = 0; i < count; i += 4) {
        const __m128i apart = _mm_or_si128(
            _mm_or_si128(_mm_cmpgt_epi32(bx0, load(x1, i)), _mm_cmpgt_epi32(load(x0, i), bx1)),
            _mm_or_si128(_mm_cmpgt_epi32(by0, load(y1, i)), _mm_cmpgt_epi32(load(y0, i), by1)));
        const auto four = static_cast<std::uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(apart)) & 0xF);
        bits[i / 64] |= four << (i % 64);
    }
}

// The band's 8 rows ORed together, then its cells tested 16 pixels a step.
std::uint64_t filled_cells_sse2(const std::uint8_t* band, std::int64_t pitch, int width) {
    std::uint64_t cells = 0;
    for (int x = 0; x < width; x += 16) {
        __m128i any = _mm_setzero_si128();
        for (int y = 0; y < 8; ++y)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + y * pitch + x)));
        const unsigned empty = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())));
        if ((empty & 0xFFu) != 0xFFu) cells |= std::uint64_t{1} << (x / 8);
        if ((empty >> 8) != 0xFFu) cells |= std::uint64_t{1} << (x / 8 + 1);
    }
    return cells;
}

#endif

}  // namespace

std::int64_t first_solid_overlap(const std::uint8_t* a, std::int64_t a_pitch, const std::uint8_t* b,
                                 std::int64_t b_pitch, std::int64_t cols, std::int64_t rows) {
#if defined(KESTREL_SSE2)
    if (cpu::in_use() != cpu::Form::PLAIN) return first_solid_overlap_sse2(a, a_pitch, b, b_pitch, cols, rows);
#endif
    return first_solid_overlap_plain(a, a_pitch, b, b_pitch, cols, rows);
}

void boxes_meeting(const std::int32_t* x0, const std::int32_t* y0, const std::int32_t* x1,
                   const std::int32_t* y1, std::size_t count, const SieveBox& box, std::uint64_t* bits) {
#if defined(KESTREL_SSE2)
    if (cpu::in_use() != cpu::Form::PLAIN) return boxes_meeting_sse2(x0, y0, x1, y1, count, box, bits);
#endif
    boxes_meeting_plain(x0, y0, x1, y1, count, box, bits);
}

std::uint64_t filled_cells(const std::uint8_t* band, std::int64_t pitch, int width) {
#if defined(KESTREL_SSE2)
    if (cpu::in_use() != cpu::Form::PLAIN) return filled_cells_sse2(band, pitch, width);
#endif
    return filled_cells_plain(band, pitch, width);
}

}  // namespace platform
