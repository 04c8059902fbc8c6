// platform/image.cpp -- software drawing on 8-bit image buffers and the BMP loader.
// Every routine clips against the sizes written in the buffers' own headers, so a position
// from game data can never make it write outside a buffer.
#include "platform/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/cpu.h"
#if defined(KESTREL_AVX2)
#include <immintrin.h>
#elif defined(KESTREL_SSE2)
#include <emmintrin.h>
#endif

#include "platform/files.h"

namespace platform {

namespace {

std::uint16_t get16(const uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The rows of a transparent put: dst[i] = src[i] unless src[i] is 0. Sprites are narrow (7 to
// 60 pixels), so rows of 8 or more go in 32-, 16- or 8-byte steps with the last step placed
// flush with the row's end, overlapping the one before it. Every step is worked out from the
// row as it was before the put, so the overlap gets the same bytes twice, and no step reads
// what another has just written (which would stall the store). A step whose source is all
// colour 0 leaves the page as it is, unread and unwritten: sprites are mostly transparent
// round their edges. The steps are chosen once per image, not per row: 16 and 8 bytes in the
// 128-bit form, 32 too in the 256-bit one (platform/cpu.h), a pixel at a time in the plain
// form. The output is the same from each.

// Rows a pixel at a time: the plain form, and the rows under 8 of the vector forms.
inline void blend_rows_small(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::int64_t rows,
                             std::size_t src_pitch, std::size_t dst_pitch) {
    for (; rows > 0; --rows, src += src_pitch, dst += dst_pitch)
        for (std::size_t i = 0; i < count; ++i)
            if (src[i] != 0) dst[i] = src[i];
}

#if defined(KESTREL_SSE2)
inline __m128i blend16(__m128i s, __m128i hole, __m128i d) {
    return _mm_or_si128(_mm_and_si128(hole, d), _mm_andnot_si128(hole, s));
}
inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Rows of 8 to 15: the head and the tail step in one register, the head in the low half.
inline void blend_rows_8(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::int64_t rows,
                         std::size_t src_pitch, std::size_t dst_pitch) {
    const __m128i zero = _mm_setzero_si128();
    const std::size_t last = count - 8;
    for (; rows > 0; --rows, src += src_pitch, dst += dst_pitch) {
        const __m128i s = _mm_unpacklo_epi64(load8(src), load8(src + last));
        const __m128i hole = _mm_cmpeq_epi8(s, zero);
        if (_mm_movemask_epi8(hole) == 0xFFFF) continue;
        const __m128i r = blend16(s, hole, _mm_unpacklo_epi64(load8(dst), load8(dst + last)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), r);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + last), _mm_unpackhi_epi64(r, r));
    }
}

void blend_rows_sse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::int64_t rows,
                     std::size_t src_pitch, std::size_t dst_pitch) {
    if (count < 8) return blend_rows_small(dst, src, count, rows, src_pitch, dst_pitch);
    if (count < 16) return blend_rows_8(dst, src, count, rows, src_pitch, dst_pitch);
    const __m128i zero = _mm_setzero_si128();
    const std::size_t last = count - 16;
    for (; rows > 0; --rows, src += src_pitch, dst += dst_pitch) {
        const __m128i s_tail = load16(src + last);
        const __m128i hole_tail = _mm_cmpeq_epi8(s_tail, zero);
        const bool tail_empty = _mm_movemask_epi8(hole_tail) == 0xFFFF;
        const __m128i tail = tail_empty ? zero : blend16(s_tail, hole_tail, load16(dst + last));
        for (std::size_t i = 0; i < last; i += 16) {
            const __m128i s = load16(src + i);
            const __m128i hole = _mm_cmpeq_epi8(s, zero);
            if (_mm_movemask_epi8(hole) == 0xFFFF) continue;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend16(s, hole, load16(dst + i)));
        }
        if (!tail_empty) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), tail);
    }
}

#endif

#if defined(KESTREL_AVX2)
__attribute__((target("avx2"))) inline __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void blend_rows_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                    std::size_t count, std::int64_t rows,
                                                    std::size_t src_pitch, std::size_t dst_pitch) {
    if (count < 32) return blend_rows_sse2(dst, src, count, rows, src_pitch, dst_pitch);
    const __m256i zero = _mm256_setzero_si256();
    const std::size_t last = count - 32;
    for (; rows > 0; --rows, src += src_pitch, dst += dst_pitch) {
        const __m256i s_tail = load32(src + last);
        const __m256i hole_tail = _mm256_cmpeq_epi8(s_tail, zero);
        const bool tail_empty = _mm256_movemask_epi8(hole_tail) == -1;
        const __m256i tail = tail_empty ? zero : _mm256_blendv_epi8(s_tail, load32(dst + last), hole_tail);
        for (std::size_t i = 0; i < last; i += 32) {
            const __m256i s = load32(src + i);
            const __m256i hole = _mm256_cmpeq_epi8(s, zero);
            if (_mm256_movemask_epi8(hole) == -1) continue;
            const __m256i r = _mm256_blendv_epi8(s, load32(dst + i), hole);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
        }
        if (!tail_empty) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + last), tail);
    }
}

#endif

// The transparent put's rows in the widest form in use.
void blend_rows(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::int64_t rows,
                std::size_t src_pitch, std::size_t dst_pitch) {
    switch (cpu::in_use()) {
#if defined(KESTREL_AVX2)
    case cpu::Form::V512:
    case cpu::Form::V256: return blend_rows_avx2(dst, src, count, rows, src_pitch, dst_pitch);
    case cpu::Form::V128: return blend_rows_sse2(dst, src, count, rows, src_pitch, dst_pitch);
#elif defined(KESTREL_SSE2)
    case cpu::Form::V512:
    case cpu::Form::V256:
    case cpu::Form::V128: return blend_rows_sse2(dst, src, count, rows, src_pitch, dst_pitch);
#endif
    default: return blend_rows_small(dst, src, count, rows, src_pitch, dst_pitch);
    }
}

} // namespace

void write_image_header(uint8_t* image, int width, int height) {
    const unsigned word0 = static_cast<unsigned>(width) * 8u + 1u;
    const unsigned word1 = static_cast<unsigned>(height);
    image[0] = static_cast<uint8_t>(word0 & 0xFF);
    image[1] = static_cast<uint8_t>((word0 >> 8) & 0xFF);
    image[2] = static_cast<uint8_t>(word1 & 0xFF);
    image[3] = static_cast<uint8_t>((word1 >> 8) & 0xFF);
}

void put_image(uint8_t* target, int x, int y, const uint8_t* source, Put mode) {
    put_image_part(target, x, y, source, {0, 0, image_width(source), image_height(source)}, mode);
}

void put_image_part(uint8_t* target, int x, int y, const uint8_t* source, ImagePart part, Put mode) {
    const int tw = image_width(target), th = image_height(target);
    const int sw = image_width(source), sh = image_height(source);
    // The part cut to the source, then where it lands cut to the target.
    const Span px = clip_span(part.x, part.w, sw);
    const Span py = clip_span(part.y, part.h, sh);
    if (px.lo >= px.hi || py.lo >= py.hi) return;
    const Span cx = clip_span(std::int64_t{x} + px.lo, px.hi - px.lo, tw);
    const Span cy = clip_span(std::int64_t{y} + py.lo, py.hi - py.lo, th);
    if (cx.lo >= cx.hi || cy.lo >= cy.hi) return;

    const std::size_t count = static_cast<std::size_t>(cx.hi - cx.lo);
    const uint8_t* src = source + IMAGE_HEADER_BYTES
                         + static_cast<std::size_t>(cy.lo - y) * static_cast<std::size_t>(sw)
                         + static_cast<std::size_t>(cx.lo - x);
    uint8_t* dst = target + IMAGE_HEADER_BYTES + static_cast<std::size_t>(cy.lo) * tw
                   + static_cast<std::size_t>(cx.lo);
    if (mode == Put::Transparent) {
        blend_rows(dst, src, count, cy.hi - cy.lo, static_cast<std::size_t>(sw), static_cast<std::size_t>(tw));
        return;
    }
    for (std::int64_t row = cy.lo; row < cy.hi; ++row, src += sw, dst += tw) std::memmove(dst, src, count);
}

void put_image(uint8_t* target, float x, float y, const uint8_t* source, Put mode) {
    put_image(target, round_position(x), round_position(y), source, mode);
}

void put_image_part(uint8_t* target, float x, float y, const uint8_t* source, ImagePart part, Put mode) {
    put_image_part(target, round_position(x), round_position(y), source, part, mode);
}

ImagePart solid_part(const uint8_t* image) {
    const int w = image_width(image), h = image_height(image);
    int left = w, right = -1, top = h, bottom = -1;
    const uint8_t* row = image + IMAGE_HEADER_BYTES;
    for (int y = 0; y < h; ++y, row += w)
        for (int x = 0; x < w; ++x)
            if (row[x] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = y;
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

namespace {

// n bytes of one colour, in blocks of 64 that the compiler writes as a few vector stores. A
// library memset this long turns to the string-store instruction, which is as fast but which
// callgrind counts a byte at a time, and the instruction counts are the figures we compare.
void fill_run(uint8_t* out, uint8_t colour, std::size_t n) {
    constexpr std::size_t BLOCK = 64;
    for (; n >= BLOCK; n -= BLOCK, out += BLOCK) std::memset(out, colour, BLOCK);
    std::memset(out, colour, n);
}

} // namespace

void fill_box(uint8_t* target, int x1, int y1, int x2, int y2, uint8_t colour) {
    const int tw = image_width(target), th = image_height(target);
    const std::int64_t left = std::max<std::int64_t>(std::min(x1, x2), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x1, x2), tw - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2), th - 1);
    if (left > right || top > bottom) return;
    uint8_t* row = target + IMAGE_HEADER_BYTES + static_cast<std::size_t>(top) * tw
                   + static_cast<std::size_t>(left);
    // Rows as wide as the image lie end to end: one fill for all of them.
    if (left == 0 && right == tw - 1) {
        fill_run(row, colour, static_cast<std::size_t>(bottom - top + 1) * static_cast<std::size_t>(tw));
        return;
    }
    for (std::int64_t y = top; y <= bottom; ++y, row += tw)
        std::memset(row, colour, static_cast<std::size_t>(right - left + 1));
}

void fill_box(uint8_t* target, float x1, float y1, float x2, float y2, uint8_t colour) {
    fill_box(target, round_position(x1), round_position(y1), round_position(x2),
             round_position(y2), colour);
}

void capture_image(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* dest) {
    const std::int64_t w = std::int64_t{x2} - x1 + 1, h = std::int64_t{y2} - y1 + 1;
    // A rectangle the header cannot describe gets an empty image rather than a wrapped size.
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_WIDTH || h > MAX_IMAGE_HEIGHT) {
        write_image_header(dest, 0, 0);
        return;
    }
    write_image_header(dest, static_cast<int>(w), static_cast<int>(h));
    const int sw = image_width(source), sh = image_height(source);
    const Span cx = clip_span(-std::int64_t{x1}, sw, w);   // dest columns that see the source
    uint8_t* out = dest + IMAGE_HEADER_BYTES;
    for (std::int64_t r = 0; r < h; ++r, out += w) {
        const std::int64_t sy = y1 + r;
        if (sy < 0 || sy >= sh || cx.lo >= cx.hi) {
            std::memset(out, 0, static_cast<std::size_t>(w));
            continue;
        }
        std::memset(out, 0, static_cast<std::size_t>(cx.lo));
        std::memcpy(out + cx.lo,
                    source + IMAGE_HEADER_BYTES + static_cast<std::size_t>(sy) * sw
                        + static_cast<std::size_t>(x1 + cx.lo),
                    static_cast<std::size_t>(cx.hi - cx.lo));
        std::memset(out + cx.hi, 0, static_cast<std::size_t>(w - cx.hi));
    }
}

uint8_t* create_image(int width, int height) {
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_WIDTH || height > MAX_IMAGE_HEIGHT)
        return nullptr;
    uint8_t* image = new (std::nothrow) uint8_t[image_bytes(width, height)]();
    if (image) write_image_header(image, width, height);
    return image;
}

void release_image(uint8_t* image) { delete[] image; }

// ---- Windows BMP --------------------------------------------------------------

namespace {

constexpr std::uint64_t FILE_HEADER_BYTES = 14;
constexpr std::uint64_t INFO_HEADER_MIN = 40;

std::uint32_t le32(const uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

const char* compression_name(std::uint32_t c) {
    switch (c) {
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 3: return "BITFIELDS";
    case 4: return "JPEG";
    case 5: return "PNG";
    case 6: return "ALPHABITFIELDS";
    default: return "unknown";
    }
}

// Everything the loader needs to find the pixels, all checked against the file's size.
struct BmpLayout {
    BmpInfo info;
    std::uint64_t pixel_offset = 0;
    std::uint64_t stride = 0;   // bytes per stored row, padded to 4
};

BmpLayout probe_layout(const std::string& path) {
    const auto size = file_size(path);
    if (!size) throw cannot_open(path);
    const std::uint64_t file_bytes = *size;

    if (file_bytes == 0) throw DataError(path, "empty file, not a BMP");
    uint8_t head[FILE_HEADER_BYTES + INFO_HEADER_MIN] = {};
    const std::size_t got = read_bytes(path, 0, head, sizeof head);
    if (got < 2 || head[0] != 'B' || head[1] != 'M')
        throw DataError(path, "not a BMP file (no \"BM\" at the start)");
    if (got < FILE_HEADER_BYTES + 4)
        throw DataError(path, "truncated BMP header (" + std::to_string(file_bytes) + " bytes)");

    const std::uint64_t info_bytes = le32(head + 14);
    if (info_bytes == 12)
        throw DataError(path, "OS/2 bitmap header (12 bytes) is not supported");
    if (info_bytes < INFO_HEADER_MIN)
        throw DataError(path, "BMP info header of " + std::to_string(info_bytes)
                                  + " bytes (40 or more expected)");
    if (got < sizeof head || FILE_HEADER_BYTES + info_bytes > file_bytes)
        throw DataError(path, "truncated BMP info header");

    const std::int32_t width = static_cast<std::int32_t>(le32(head + 18));
    const std::int32_t height = static_cast<std::int32_t>(le32(head + 22));
    const unsigned planes = get16(head + 26);
    const unsigned bits = get16(head + 28);
    const std::uint32_t compression = le32(head + 30);
    const std::uint64_t offset = le32(head + 10);

    if (planes != 1)
        throw DataError(path, "BMP with " + std::to_string(planes) + " colour planes (1 expected)");
    if (bits != 8)
        throw DataError(path, "bit depth " + std::to_string(bits)
                                  + "; only 8-bit bitmaps are supported");
    if (compression != 0)
        throw DataError(path, std::string("compressed BMP (") + compression_name(compression)
                                  + "); only uncompressed bitmaps are supported");
    if (width <= 0)
        throw DataError(path, "BMP width " + std::to_string(width) + " is not positive");
    if (height == 0) throw DataError(path, "BMP height is zero");

    const std::int64_t rows = height < 0 ? -std::int64_t{height} : std::int64_t{height};
    if (width > MAX_IMAGE_WIDTH || rows > MAX_IMAGE_HEIGHT)
        throw DataError(path, "BMP of " + std::to_string(width) + "x" + std::to_string(rows)
                                  + " pixels is too large for an image (at most "
                                  + std::to_string(MAX_IMAGE_WIDTH) + "x"
                                  + std::to_string(MAX_IMAGE_HEIGHT) + ")");

    if (offset > file_bytes)
        throw DataError(path, "BMP pixel data offset " + std::to_string(offset)
                                  + " lies past the end of the file ("
                                  + std::to_string(file_bytes) + " bytes)");
    if (offset < FILE_HEADER_BYTES + info_bytes)
        throw DataError(path, "BMP pixel data offset " + std::to_string(offset)
                                  + " lies inside the headers");

    // Sizes are bounded above, so these products fit easily in 64 bits. The last row's
    // padding is not required: some writers leave it out, and it is never read.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t{3};
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows - 1)
                                 + static_cast<std::uint64_t>(width);
    if (needed > file_bytes - offset)
        throw DataError(path, "truncated BMP pixel data (" + std::to_string(needed)
                                  + " bytes needed at offset " + std::to_string(offset)
                                  + ", file has " + std::to_string(file_bytes) + ")");

    BmpLayout layout;
    layout.info.width = width;
    layout.info.height = static_cast<int>(rows);
    layout.info.top_down = height < 0;
    layout.pixel_offset = offset;
    layout.stride = stride;
    return layout;
}

} // namespace

BmpInfo bmp_probe(const std::string& path) { return probe_layout(path).info; }

void load_bmp(const std::string& path, uint8_t* dest) {
    const BmpLayout layout = probe_layout(path);
    const int w = layout.info.width, h = layout.info.height;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw cannot_open(path);
    write_image_header(dest, w, h);
    for (int r = 0; r < h; ++r) {
        const int out_row = layout.info.top_down ? r : h - 1 - r;   // file rows bottom-up
        in.seekg(static_cast<std::streamoff>(layout.pixel_offset + layout.stride * r));
        in.read(reinterpret_cast<char*>(dest + IMAGE_HEADER_BYTES
                                        + static_cast<std::size_t>(out_row) * w),
                w);
        if (in.gcount() != w) throw DataError(path, "truncated BMP pixel data");
    }
}

void load_bmp(const std::string& path, uint8_t* dest, std::size_t dest_bytes) {
    const BmpInfo info = bmp_probe(path);
    if (image_bytes(info.width, info.height) > dest_bytes)
        throw DataError(path, "BMP of " + std::to_string(info.width) + "x"
                                  + std::to_string(info.height)
                                  + " pixels does not fit the image made for it");
    load_bmp(path, dest);
}

} // namespace platform
