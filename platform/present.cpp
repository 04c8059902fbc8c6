// platform/present.cpp -- Scale2x, the palette lookup and the two in one pass, each in its plain
// form and its vector forms.
#include "platform/present.h"

#include <cstddef>
#include <cstring>

#include "platform/cpu.h"

#if defined(KESTREL_AVX2)
#include <immintrin.h>
#elif defined(KESTREL_SSE2)
#include <emmintrin.h>
#endif
#if defined(KESTREL_WASM128)
#include <wasm_simd128.h>
#endif

namespace platform {

namespace {

constexpr int PAGE_W = PAGE_WIDTH, PAGE_H = PAGE_HEIGHT;
constexpr int SCREEN_ROW = PAGE_W * 2;  // bytes of one doubled row

// Page row y and the two rows of the screen it becomes: the row above and below (the row
// itself at the page's top and bottom edge, where a missing neighbour counts as equal to the
// pixel), and the first bytes of the doubled rows in `out`, `pitch` bytes apart.
struct Rows {
    const std::uint8_t *row, *above, *below;
    std::uint8_t *top, *bottom;
};
inline Rows rows_of(const std::uint8_t* page, int y, std::uint8_t* out, int pitch) {
    const std::uint8_t* row = page + 4 + y * PAGE_W;
    std::uint8_t* top = out + static_cast<std::ptrdiff_t>(2 * y) * pitch;
    return {row, y > 0 ? row - PAGE_W : row, y < PAGE_H - 1 ? row + PAGE_W : row, top, top + pitch};
}

// The Scale2x rule for one pixel E with its neighbours B above, H below, D left and F right:
// the four pixels it becomes, top left, top right, bottom left, bottom right. Every form is
// checked against this.
struct Quad {
    std::uint8_t tl, tr, bl, br;
};
inline Quad scale2x_quad(std::uint8_t E, std::uint8_t B, std::uint8_t H, std::uint8_t D, std::uint8_t F) {
    Quad q{E, E, E, E};
    if (B != H && D != F) {
        if (D == B) q.tl = D;
        if (B == F) q.tr = F;
        if (D == H) q.bl = D;
        if (H == F) q.br = F;
    }
    return q;
}

// ---- Scale2x ----------------------------------------------------------------------------------

void scale_2x_plain(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, screen, pitch);
        for (int x = 0; x < PAGE_W; ++x) {
            // The run of bytes goes on across row ends: D and F at the edges are the next bytes.
            const Quad q = scale2x_quad(row[x], above[x], below[x], row[x - 1], row[x + 1]);
            top[2 * x] = q.tl;
            top[2 * x + 1] = q.tr;
            bottom[2 * x] = q.bl;
            bottom[2 * x + 1] = q.br;
        }
    }
}

#if defined(KESTREL_SSE2)
// Pixels x..x+15 of a row, each with its four neighbours, and where the rule keeps every
// corner (B = H or D = F).
struct Around {
    __m128i E, D, F, B, H, keep;
};
inline Around around(const std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below, int x) {
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i D = load(row + x - 1), F = load(row + x + 1), B = load(above + x), H = load(below + x);
    return {load(row + x), D, F, B, H, _mm_or_si128(_mm_cmpeq_epi8(B, H), _mm_cmpeq_epi8(D, F))};
}

#endif

#if defined(KESTREL_SSE2) && !defined(KESTREL_WASM128)

// Sixteen pixels at a time. The rule, written as masks: a corner takes its neighbour where
// the two neighbours it looks at agree and the pair across (B/H, D/F) does not.
void scale_2x_v128(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, screen, pitch);
        for (int x = 0; x < PAGE_W; x += 16) {
            const auto [E, D, F, B, H, keep] = around(row, above, below, x);
            // Where B = H or D = F the differences from E are cleared once, so that no
            // corner can take a neighbour there.
            const __m128i dE = _mm_andnot_si128(keep, _mm_xor_si128(D, E));
            const __m128i fE = _mm_andnot_si128(keep, _mm_xor_si128(F, E));
            const __m128i tl = _mm_xor_si128(E, _mm_and_si128(_mm_cmpeq_epi8(D, B), dE));
            const __m128i tr = _mm_xor_si128(E, _mm_and_si128(_mm_cmpeq_epi8(B, F), fE));
            const __m128i bl = _mm_xor_si128(E, _mm_and_si128(_mm_cmpeq_epi8(D, H), dE));
            const __m128i br = _mm_xor_si128(E, _mm_and_si128(_mm_cmpeq_epi8(H, F), fE));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * x), _mm_unpacklo_epi8(tl, tr));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * x + 16), _mm_unpackhi_epi8(tl, tr));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 2 * x), _mm_unpacklo_epi8(bl, br));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 2 * x + 16), _mm_unpackhi_epi8(bl, br));
        }
    }
}

// Thirty-two pixels at a time, the same masks. The byte interleave works within each
// 128-bit lane, so the two halves of each output pair are put back in order before storing.
__attribute__((target("avx2"))) void scale_2x_v256(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, screen, pitch);
        for (int x = 0; x < PAGE_W; x += 32) {
            const __m256i E = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
            const __m256i D = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1));
            const __m256i F = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1));
            const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + x));
            const __m256i H = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x));
            const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi8(B, H), _mm256_cmpeq_epi8(D, F));
            const __m256i tl = _mm256_blendv_epi8(E, D, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(D, B)));
            const __m256i tr = _mm256_blendv_epi8(E, F, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(B, F)));
            const __m256i bl = _mm256_blendv_epi8(E, D, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(D, H)));
            const __m256i br = _mm256_blendv_epi8(E, F, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(H, F)));
            const __m256i t_lo = _mm256_unpacklo_epi8(tl, tr);  // pixels 0-7 | 16-23
            const __m256i t_hi = _mm256_unpackhi_epi8(tl, tr);  // pixels 8-15 | 24-31
            const __m256i b_lo = _mm256_unpacklo_epi8(bl, br);
            const __m256i b_hi = _mm256_unpackhi_epi8(bl, br);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + 2 * x), _mm256_permute2x128_si256(t_lo, t_hi, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + 2 * x + 32), _mm256_permute2x128_si256(t_lo, t_hi, 0x31));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + 2 * x), _mm256_permute2x128_si256(b_lo, b_hi, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + 2 * x + 32), _mm256_permute2x128_si256(b_lo, b_hi, 0x31));
        }
    }
}

#elif defined(KESTREL_WASM128)

// In the browser: sixteen pixels at a time in WebAssembly's 128-bit vectors, the masks of the
// x86 form, each corner chosen with one bit select. There is no wider form.
void scale_2x_v128(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, screen, pitch);
        for (int x = 0; x < PAGE_W; x += 16) {
            const v128_t E = wasm_v128_load(row + x);
            const v128_t D = wasm_v128_load(row + x - 1);
            const v128_t F = wasm_v128_load(row + x + 1);
            const v128_t B = wasm_v128_load(above + x);
            const v128_t H = wasm_v128_load(below + x);
            const v128_t keep = wasm_v128_or(wasm_i8x16_eq(B, H), wasm_i8x16_eq(D, F));
            // wasm_v128_andnot(a, b) is a AND NOT b; bitselect takes its first operand where set.
            const v128_t tl = wasm_v128_bitselect(D, E, wasm_v128_andnot(wasm_i8x16_eq(D, B), keep));
            const v128_t tr = wasm_v128_bitselect(F, E, wasm_v128_andnot(wasm_i8x16_eq(B, F), keep));
            const v128_t bl = wasm_v128_bitselect(D, E, wasm_v128_andnot(wasm_i8x16_eq(D, H), keep));
            const v128_t br = wasm_v128_bitselect(F, E, wasm_v128_andnot(wasm_i8x16_eq(H, F), keep));
            wasm_v128_store(top + 2 * x, wasm_i8x16_shuffle(tl, tr, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
            wasm_v128_store(top + 2 * x + 16, wasm_i8x16_shuffle(tl, tr, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
            wasm_v128_store(bottom + 2 * x, wasm_i8x16_shuffle(bl, br, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
            wasm_v128_store(bottom + 2 * x + 16, wasm_i8x16_shuffle(bl, br, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
        }
    }
}

#endif

// ---- the palette lookup --------------------------------------------------------------------------

void palette_to_texels_plain(const std::uint8_t* src, int src_pitch, int width, int rows, const std::uint32_t* lut,
                             std::uint8_t* out_row, int dst_pitch) {
    for (int y = 0; y < rows; ++y, src += src_pitch, out_row += dst_pitch)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t texel = lut[src[x]];
            std::memcpy(out_row + 4 * static_cast<std::size_t>(x), &texel, 4);
        }
}

#if defined(KESTREL_SSE2)
// Four indices, read as one word (little-endian: the first pixel in the low byte), looked up
// and returned as one vector of four texels.
inline __m128i four_texels(std::uint32_t w, const std::uint32_t* lut) {
    const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(lut[w & 255])),
                                          _mm_cvtsi32_si128(static_cast<int>(lut[w >> 8 & 255])));
    const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(lut[w >> 16 & 255])),
                                          _mm_cvtsi32_si128(static_cast<int>(lut[w >> 24])));
    return _mm_unpacklo_epi64(lo, hi);
}

// Sixteen indices per pass, looked up four at a time and stored as whole vectors: fewer
// instructions per pixel than a load and a store each, which is what the compiler makes of
// the plain loop.
void palette_to_texels_v128(const std::uint8_t* src, int src_pitch, int width, int rows, const std::uint32_t* lut,
                            std::uint8_t* out_row, int dst_pitch) {
    for (int y = 0; y < rows; ++y, src += src_pitch, out_row += dst_pitch) {
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            std::uint32_t words[4];
            std::memcpy(words, src + x, sizeof words);
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_row + 4 * static_cast<std::size_t>(x + 4 * k)),
                                 four_texels(words[k], lut));
        }
        palette_to_texels_plain(src + x, src_pitch, width - x, 1, lut, out_row + 4 * static_cast<std::size_t>(x),
                                dst_pitch);
    }
}
#endif

// ---- page to texels in one pass --------------------------------------------------------------------

void page_to_texels_plain(const std::uint8_t* page, const std::uint32_t* lut, std::uint8_t* dst, int dst_pitch) {
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, dst, dst_pitch);
        for (int x = 0; x < PAGE_W; ++x) {
            const Quad q = scale2x_quad(row[x], above[x], below[x], row[x - 1], row[x + 1]);
            const std::uint32_t texels[4] = {lut[q.tl], lut[q.tr], lut[q.bl], lut[q.br]};
            std::memcpy(top + 8 * static_cast<std::size_t>(x), texels, 8);
            std::memcpy(bottom + 8 * static_cast<std::size_t>(x), texels + 2, 8);
        }
    }
}

#if defined(KESTREL_SSE2)
// Each byte of `m` (0 or 0xFF) widened to the 32-bit lanes of four pixels, group g of four.
inline __m128i widen(__m128i m, int g) {
    const __m128i half = g < 2 ? _mm_unpacklo_epi8(m, m) : _mm_unpackhi_epi8(m, m);
    return g % 2 == 0 ? _mm_unpacklo_epi16(half, half) : _mm_unpackhi_epi16(half, half);
}
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Every pixel of a row is looked up once, into a run of texels that also holds the row's left
// and right neighbours; a corner is then its pixel's texel or its neighbour's, chosen by the
// masks of scale_2x_v128, sixteen pixels a step. Steps in flat colour, where no corner
// changes, store each texel twice in both rows.
void page_to_texels_v128(const std::uint8_t* page, const std::uint32_t* lut, std::uint8_t* dst, int dst_pitch) {
    const __m128i zero = _mm_setzero_si128();
    std::uint32_t run[PAGE_W + 2];  // run[1 + x]: the texel of row[x], x = -1 .. PAGE_W
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, dst, dst_pitch);
        run[0] = lut[row[-1]];
        for (int x = 0; x < PAGE_W; x += 16) {
            std::uint32_t words[4];
            std::memcpy(words, row + x, sizeof words);
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run + 1 + x + 4 * k), four_texels(words[k], lut));
        }
        run[PAGE_W + 1] = lut[row[PAGE_W]];
        for (int x = 0; x < PAGE_W; x += 16) {
            const auto [E, D, F, B, H, keep] = around(row, above, below, x);
            // Where a corner takes its neighbour (which may equal the pixel itself).
            const __m128i tl = _mm_andnot_si128(keep, _mm_cmpeq_epi8(D, B));
            const __m128i tr = _mm_andnot_si128(keep, _mm_cmpeq_epi8(B, F));
            const __m128i bl = _mm_andnot_si128(keep, _mm_cmpeq_epi8(D, H));
            const __m128i br = _mm_andnot_si128(keep, _mm_cmpeq_epi8(H, F));
            const __m128i to_d = _mm_and_si128(_mm_or_si128(tl, bl), _mm_xor_si128(D, E));
            const __m128i to_f = _mm_and_si128(_mm_or_si128(tr, br), _mm_xor_si128(F, E));
            const bool flat = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(to_d, to_f), zero)) == 0xFFFF;
            std::uint8_t* out_top = top + 8 * static_cast<std::size_t>(x);
            std::uint8_t* out_bottom = bottom + 8 * static_cast<std::size_t>(x);
            for (int g = 0; g < 4; ++g) {
                const std::uint32_t* at = run + 1 + x + 4 * g;
                const __m128i tE = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                __m128i t0 = tE, t1 = tE, b0 = tE, b1 = tE;
                if (!flat) {
                    const __m128i tD = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
                    const __m128i tF = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
                    t0 = select(widen(tl, g), tD, tE);
                    t1 = select(widen(tr, g), tF, tE);
                    b0 = select(widen(bl, g), tD, tE);
                    b1 = select(widen(br, g), tF, tE);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_top + 32 * g), _mm_unpacklo_epi32(t0, t1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_top + 32 * g + 16), _mm_unpackhi_epi32(t0, t1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_bottom + 32 * g), _mm_unpacklo_epi32(b0, b1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_bottom + 32 * g + 16), _mm_unpackhi_epi32(b0, b1));
            }
        }
    }
}
#endif

#if defined(KESTREL_AVX2)
// The same with 256-bit vectors and no branch (a game's page mixes flat steps and edges too
// finely for one to be predicted). Each output vector is eight texels of one screen row, the
// corners of four pixels, and comes out of one permute of the eight texels around them in the
// run (pixels x - 1 .. x + 6): the masks of 32 pixels are turned first into each corner's place
// in its window, one byte a texel (the pixel's own place, one less where a left corner takes
// D, one more where a right corner takes F), so that no blend, interleave or lane swap is left
// for the texels themselves.
__attribute__((target("avx2"))) inline __m256i load32(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
// The eight texels of `window` at the eight places (bytes) at `places`.
__attribute__((target("avx2"))) inline __m256i at_places(__m256i window, const std::uint8_t* places) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(places));
    return _mm256_permutevar8x32_epi32(window, _mm256_cvtepu8_epi32(bytes));
}

__attribute__((target("avx2"))) void page_to_texels_v256(const std::uint8_t* page, const std::uint32_t* lut,
                                                         std::uint8_t* dst, int dst_pitch) {
    // run[1 + x]: the texel of row[x], x = -1 .. PAGE_W; the last window reads two past it.
    alignas(32) std::uint32_t run[PAGE_W + 2 + 8] = {};
    alignas(32) std::uint8_t places[2][64];  // the top row's corners, the bottom row's
    // Pixel k of a group of four has its own texel at place k + 1 of the group's window.
    const __m256i own = _mm256_set1_epi64x(0x0404030302020101);
    const __m256i one = _mm256_set1_epi8(1);
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, dst, dst_pitch);
        for (int x = -1; x <= PAGE_W; ++x) run[1 + x] = lut[row[x]];
        for (int x = 0; x < PAGE_W; x += 32) {
            const __m256i D = load32(row + x - 1), F = load32(row + x + 1);
            const __m256i B = load32(above + x), H = load32(below + x);
            const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi8(B, H), _mm256_cmpeq_epi8(D, F));
            // 0 or -1 for the left corners, 0 or +1 for the right ones.
            const __m256i tl = _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(D, B));
            const __m256i tr = _mm256_and_si256(one, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(B, F)));
            const __m256i bl = _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(D, H));
            const __m256i br = _mm256_and_si256(one, _mm256_andnot_si256(keep, _mm256_cmpeq_epi8(H, F)));
            // Interleaved within each 128-bit lane: pixels 0-7 | 16-23, then 8-15 | 24-31.
            _mm256_store_si256(reinterpret_cast<__m256i*>(places[0]), _mm256_add_epi8(own, _mm256_unpacklo_epi8(tl, tr)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(places[0] + 32), _mm256_add_epi8(own, _mm256_unpackhi_epi8(tl, tr)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(places[1]), _mm256_add_epi8(own, _mm256_unpacklo_epi8(bl, br)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(places[1] + 32), _mm256_add_epi8(own, _mm256_unpackhi_epi8(bl, br)));
            for (int g = 0; g < 8; ++g) {
                const int at = (g & 1) * 8 + (g & 2) * 16 + (g & 4) * 4;  // group g's eight places
                const __m256i window = load32(run + x + 4 * g);
                const std::size_t out = 8 * static_cast<std::size_t>(x + 4 * g);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + out), at_places(window, places[0] + at));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + out), at_places(window, places[1] + at));
            }
        }
    }
}
#endif

#if defined(KESTREL_AVX512)
#define KESTREL_TARGET_512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// GCC 12's own AVX-512 intrinsics start their results from an undefined vector and warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

// The palette in four planes of 256 bytes, one per byte of the texel, each in four 64-byte
// vectors, for the byte permutes that look up 64 pixels at once.
struct Planes {
    __m512i part[4][4];
};
KESTREL_TARGET_512 inline Planes planes_of(const std::uint32_t* lut) {
    alignas(64) std::uint8_t bytes[4][256];
    for (int i = 0; i < 256; i += 16) {
        const __m512i texels = _mm512_loadu_si512(lut + i);
        for (int c = 0; c < 4; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes[c] + i), _mm512_cvtepi32_epi8(_mm512_srli_epi32(texels, 8 * c)));
    }
    Planes planes;
    for (int c = 0; c < 4; ++c)
        for (int q = 0; q < 4; ++q) planes.part[c][q] = _mm512_load_si512(bytes[c] + 64 * q);
    return planes;
}

// The byte order that the interleaves below put back in order: they work within 128-bit lanes,
// so lane L, quarter k of the indices must hold pixels 16k + 4L .. 16k + 4L + 3.
KESTREL_TARGET_512 inline __m512i lane_order() {
    alignas(64) std::uint8_t order[64];
    for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j) order[16 * lane + 4 * k + j] = static_cast<std::uint8_t>(16 * k + 4 * lane + j);
    return _mm512_load_si512(order);
}

// The sixteen texels of `window` at the sixteen places (bytes, 16-byte aligned) at `places`.
KESTREL_TARGET_512 inline __m512i at_places(__m512i window, const std::uint8_t* places) {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(places));
    return _mm512_permutexvar_epi32(_mm512_cvtepu8_epi32(bytes), window);
}

// The texels of the 64 indices at `from`, into out[0 .. 63]: each plane's byte looked up in its
// two 128-byte halves and chosen by the index's top bit, the four planes interleaved into texels.
KESTREL_TARGET_512 inline void look_up_64(const std::uint8_t* from, const Planes& planes, __m512i order,
                                          std::uint32_t* out) {
    const __m512i index = _mm512_permutexvar_epi8(order, _mm512_loadu_si512(from));
    const __mmask64 high = _mm512_movepi8_mask(index);
    __m512i plane[4];
    for (int c = 0; c < 4; ++c) {
        const auto& part = planes.part[c];
        plane[c] = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(part[0], index, part[1]),
                                          _mm512_permutex2var_epi8(part[2], index, part[3]));
    }
    const __m512i lo01 = _mm512_unpacklo_epi8(plane[0], plane[1]), hi01 = _mm512_unpackhi_epi8(plane[0], plane[1]);
    const __m512i lo23 = _mm512_unpacklo_epi8(plane[2], plane[3]), hi23 = _mm512_unpackhi_epi8(plane[2], plane[3]);
    _mm512_storeu_si512(out, _mm512_unpacklo_epi16(lo01, lo23));
    _mm512_storeu_si512(out + 16, _mm512_unpackhi_epi16(lo01, lo23));
    _mm512_storeu_si512(out + 32, _mm512_unpacklo_epi16(hi01, hi23));
    _mm512_storeu_si512(out + 48, _mm512_unpackhi_epi16(hi01, hi23));
}

// The 256-bit form's way in 512-bit vectors, 64 pixels a step and groups of eight, with the row's
// run looked up by byte permutes instead of one pixel at a time (the scalar lookup was half of
// the 256-bit form's time). The masks come straight out of the compares as bits.
KESTREL_TARGET_512 void page_to_texels_v512(const std::uint8_t* page, const std::uint32_t* lut, std::uint8_t* dst,
                                            int dst_pitch) {
    // run[1 + x]: the texel of row[x], x = -1 .. PAGE_W; the last window reads six past it.
    alignas(64) std::uint32_t run[PAGE_W + 2 + 64] = {};
    alignas(64) std::uint8_t places[2][128];  // the top row's corners, the bottom row's
    const Planes planes = planes_of(lut);
    const __m512i order = lane_order();
    // Pixel k of a group of eight has its own texel at place k + 1 of the group's window.
    const __m512i own = _mm512_set4_epi32(0x08080707, 0x06060505, 0x04040303, 0x02020101);
    const __m512i one = _mm512_set1_epi8(1);
    for (int y = 0; y < PAGE_H; ++y) {
        const auto [row, above, below, top, bottom] = rows_of(page, y, dst, dst_pitch);
        // Pixels -1 .. 318 in five steps; the last two (319 and the byte after it) alone, as
        // a step of 64 from there would read past the page.
        for (int x = -1; x < PAGE_W - 1; x += 64) look_up_64(row + x, planes, order, run + 1 + x);
        run[PAGE_W] = lut[row[PAGE_W - 1]];
        run[PAGE_W + 1] = lut[row[PAGE_W]];
        for (int x = 0; x < PAGE_W; x += 64) {
            const __m512i D = _mm512_loadu_si512(row + x - 1), F = _mm512_loadu_si512(row + x + 1);
            const __m512i B = _mm512_loadu_si512(above + x), H = _mm512_loadu_si512(below + x);
            const __mmask64 change = ~(_mm512_cmpeq_epi8_mask(B, H) | _mm512_cmpeq_epi8_mask(D, F));
            const __m512i tl = _mm512_movm_epi8(change & _mm512_cmpeq_epi8_mask(D, B));
            const __m512i tr = _mm512_maskz_mov_epi8(change & _mm512_cmpeq_epi8_mask(B, F), one);
            const __m512i bl = _mm512_movm_epi8(change & _mm512_cmpeq_epi8_mask(D, H));
            const __m512i br = _mm512_maskz_mov_epi8(change & _mm512_cmpeq_epi8_mask(H, F), one);
            // Lane L: pixels 16L .. 16L + 7 in the low interleave, 16L + 8 .. 16L + 15 in the high.
            _mm512_store_si512(places[0], _mm512_add_epi8(own, _mm512_unpacklo_epi8(tl, tr)));
            _mm512_store_si512(places[0] + 64, _mm512_add_epi8(own, _mm512_unpackhi_epi8(tl, tr)));
            _mm512_store_si512(places[1], _mm512_add_epi8(own, _mm512_unpacklo_epi8(bl, br)));
            _mm512_store_si512(places[1] + 64, _mm512_add_epi8(own, _mm512_unpackhi_epi8(bl, br)));
            for (int g = 0; g < 8; ++g) {
                const int at = (g & 1) * 64 + (g >> 1) * 16;  // group g's sixteen places
                const __m512i window = _mm512_loadu_si512(run + x + 8 * g);
                const std::size_t out = 8 * static_cast<std::size_t>(x + 8 * g);
                _mm512_storeu_si512(top + out, at_places(window, places[0] + at));
                _mm512_storeu_si512(bottom + out, at_places(window, places[1] + at));
            }
        }
    }
}
#pragma GCC diagnostic pop
#undef KESTREL_TARGET_512
#endif

}  // namespace

void scale_2x(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    switch (cpu::in_use()) {
#if defined(KESTREL_AVX2)
    case cpu::Form::V512:
    case cpu::Form::V256: return scale_2x_v256(page, screen, pitch);
    case cpu::Form::V128: return scale_2x_v128(page, screen, pitch);
#elif defined(KESTREL_SSE2)
    case cpu::Form::V512:
    case cpu::Form::V256:
    case cpu::Form::V128: return scale_2x_v128(page, screen, pitch);
#endif
    default: return scale_2x_plain(page, screen, pitch);
    }
}

void palette_to_texels(const std::uint8_t* src, int src_pitch, int width, int rows, const std::uint32_t* lut,
                       void* dst, int dst_pitch) {
    auto* out = static_cast<std::uint8_t*>(dst);
#if defined(KESTREL_SSE2)
    if (cpu::in_use() != cpu::Form::PLAIN) return palette_to_texels_v128(src, src_pitch, width, rows, lut, out, dst_pitch);
#endif
    palette_to_texels_plain(src, src_pitch, width, rows, lut, out, dst_pitch);
}

void page_to_texels(const std::uint8_t* page, const std::uint32_t* lut, void* dst, int dst_pitch) {
    if (dst_pitch < SCREEN_ROW * 4) return;
    auto* out = static_cast<std::uint8_t*>(dst);
    switch (cpu::in_use()) {
#if defined(KESTREL_AVX512)
    case cpu::Form::V512: return page_to_texels_v512(page, lut, out, dst_pitch);
#endif
#if defined(KESTREL_AVX2)
    case cpu::Form::V256: return page_to_texels_v256(page, lut, out, dst_pitch);
    case cpu::Form::V128: return page_to_texels_v128(page, lut, out, dst_pitch);
#elif defined(KESTREL_SSE2)
    case cpu::Form::V512:
    case cpu::Form::V256:
    case cpu::Form::V128: return page_to_texels_v128(page, lut, out, dst_pitch);
#endif
    default: return page_to_texels_plain(page, lut, out, dst_pitch);
    }
}

}  // namespace platform
