// SCREEN -- the page pointers and the Scale2x presentation of the page.
#include "src/SCREEN.h"

#include "platform/system.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define KESTREL_X86 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define KESTREL_WASM_SIMD 1
#endif

std::uint8_t* SCREEN_BUFFER = nullptr;
std::uint8_t* SCREEN_BUFFER_PTR = nullptr;

namespace {

constexpr int SCREEN_ROW = PAGE_W * 2;  // bytes of one doubled row

// Rows of the source run: the row above / below, or the row itself at the page's top and
// bottom edge, where a missing neighbour counts as equal to the pixel.
inline const std::uint8_t* row_above(const std::uint8_t* row, int y) { return y > 0 ? row - PAGE_W : row; }
inline const std::uint8_t* row_below(const std::uint8_t* row, int y) { return y < PAGE_H - 1 ? row + PAGE_W : row; }

} // namespace

void SCALE_2X_REFERENCE(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    const std::uint8_t* pixels = page + 4;
    for (int y = 0; y < PAGE_H; ++y) {
        const std::uint8_t* row = pixels + y * PAGE_W;
        const std::uint8_t* above = row_above(row, y);
        const std::uint8_t* below = row_below(row, y);
        std::uint8_t* top = screen + static_cast<std::ptrdiff_t>(2 * y) * pitch;
        std::uint8_t* bottom = top + pitch;
        for (int x = 0; x < PAGE_W; ++x) {
            const std::uint8_t E = row[x];
            const std::uint8_t B = above[x];
            const std::uint8_t H = below[x];
            const std::uint8_t D = row[x - 1];  // the run of bytes goes on across row ends
            const std::uint8_t F = row[x + 1];
            std::uint8_t tl = E, tr = E, bl = E, br = E;
            if (B != H && D != F) {
                if (D == B) tl = D;
                if (B == F) tr = F;
                if (D == H) bl = D;
                if (H == F) br = F;
            }
            top[2 * x] = tl;
            top[2 * x + 1] = tr;
            bottom[2 * x] = bl;
            bottom[2 * x + 1] = br;
        }
    }
}

#ifdef KESTREL_X86

// Sixteen pixels at a time. The rule, written as masks: a corner takes its neighbour where
// the two neighbours it looks at agree and the pair across (B/H, D/F) does not.
void SCALE_2X_PAGE_SSE2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    const std::uint8_t* pixels = page + 4;
    for (int y = 0; y < PAGE_H; ++y) {
        const std::uint8_t* row = pixels + y * PAGE_W;
        const std::uint8_t* above = row_above(row, y);
        const std::uint8_t* below = row_below(row, y);
        std::uint8_t* top = screen + static_cast<std::ptrdiff_t>(2 * y) * pitch;
        std::uint8_t* bottom = top + pitch;
        for (int x = 0; x < PAGE_W; x += 16) {
            const __m128i E = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
            const __m128i F = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
            const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
            const __m128i H = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
            const __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(B, H), _mm_cmpeq_epi8(D, F));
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
__attribute__((target("avx2"))) void SCALE_2X_PAGE_AVX2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    const std::uint8_t* pixels = page + 4;
    for (int y = 0; y < PAGE_H; ++y) {
        const std::uint8_t* row = pixels + y * PAGE_W;
        const std::uint8_t* above = row_above(row, y);
        const std::uint8_t* below = row_below(row, y);
        std::uint8_t* top = screen + static_cast<std::ptrdiff_t>(2 * y) * pitch;
        std::uint8_t* bottom = top + pitch;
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

bool SCALE_2X_AVX2_SUPPORTED() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#elif defined(KESTREL_WASM_SIMD)

// In the browser: sixteen pixels at a time in WebAssembly's 128-bit vectors, the masks of the
// x86 form, each corner chosen with one bit select. There is no wider form.
void SCALE_2X_PAGE_SSE2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    if (pitch < SCREEN_ROW) return;
    const std::uint8_t* pixels = page + 4;
    for (int y = 0; y < PAGE_H; ++y) {
        const std::uint8_t* row = pixels + y * PAGE_W;
        const std::uint8_t* above = row_above(row, y);
        const std::uint8_t* below = row_below(row, y);
        std::uint8_t* top = screen + static_cast<std::ptrdiff_t>(2 * y) * pitch;
        std::uint8_t* bottom = top + pitch;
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
void SCALE_2X_PAGE_AVX2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    SCALE_2X_PAGE_SSE2(page, screen, pitch);
}
bool SCALE_2X_AVX2_SUPPORTED() { return false; }

#else  // neither: the plain rule serves for every form

void SCALE_2X_PAGE_SSE2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    SCALE_2X_REFERENCE(page, screen, pitch);
}
void SCALE_2X_PAGE_AVX2(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    SCALE_2X_REFERENCE(page, screen, pitch);
}
bool SCALE_2X_AVX2_SUPPORTED() { return false; }

#endif

void SCALE_2X_PAGE(const std::uint8_t* page, std::uint8_t* screen, int pitch) {
    using Form = void (*)(const std::uint8_t*, std::uint8_t*, int);
    static const Form form = SCALE_2X_AVX2_SUPPORTED() ? SCALE_2X_PAGE_AVX2 : SCALE_2X_PAGE_SSE2;
    form(page, screen, pitch);
}

void SCALE_2X(std::uint8_t*& IMAGE) {
    platform::System& system = platform::sys();
    std::uint8_t* screen = system.lock_screen();
    if (screen && IMAGE) SCALE_2X_PAGE(IMAGE, screen, system.pitch());
    system.unlock_screen();
}
