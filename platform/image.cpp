// platform/image.cpp -- software drawing on 8-bit image buffers and the BMP loader.
// Every routine clips against the sizes written in the buffers' own headers, so a position
// from game data can never make it write outside a buffer.
#include "platform/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/files.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace platform {

namespace {

std::uint16_t get16(const uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The half-open span [lo, hi) of `size` pixels starting at `pos`, cut to [0, limit).
// 64-bit so that positions near the int range cannot overflow.
struct Span { std::int64_t lo, hi; };
Span clip_span(std::int64_t pos, std::int64_t size, std::int64_t limit) {
    return {std::max<std::int64_t>(pos, 0), std::min<std::int64_t>(pos + size, limit)};
}

// One row of a transparent put: source pixels of colour 0 leave the target as it is.
void put_row_transparent(uint8_t* dst, const uint8_t* src, std::size_t count) {
    std::size_t i = 0;
#if defined(__wasm_simd128__)
    // In the browser the compiler does not vectorise the loop below by itself; sixteen pixels
    // a step, each taken from the source where it is not 0, unless the rows overlap (an image
    // put onto itself must come out as the loop below makes it).
    const auto d0 = reinterpret_cast<std::uintptr_t>(dst), s0 = reinterpret_cast<std::uintptr_t>(src);
    const bool apart = d0 + count <= s0 || s0 + count <= d0;
    const v128_t zero = wasm_i8x16_splat(0);
    for (; apart && i + 16 <= count; i += 16) {
        const v128_t s = wasm_v128_load(src + i);
        const v128_t d = wasm_v128_load(dst + i);
        wasm_v128_store(dst + i, wasm_v128_bitselect(d, s, wasm_i8x16_eq(s, zero)));
    }
#endif
    // Written as a select so the compiler can vectorise it; a skipped pixel is rewritten with
    // its own value.
    for (; i < count; ++i) {
        const uint8_t s = src[i];
        dst[i] = s != 0 ? s : dst[i];
    }
}

} // namespace

int image_width(const uint8_t* image) { return get16(image) >> 3; }
int image_height(const uint8_t* image) { return get16(image + 2); }

void write_image_header(uint8_t* image, int width, int height) {
    const unsigned word0 = static_cast<unsigned>(width) * 8u + 1u;
    const unsigned word1 = static_cast<unsigned>(height);
    image[0] = static_cast<uint8_t>(word0 & 0xFF);
    image[1] = static_cast<uint8_t>((word0 >> 8) & 0xFF);
    image[2] = static_cast<uint8_t>(word1 & 0xFF);
    image[3] = static_cast<uint8_t>((word1 >> 8) & 0xFF);
}

int round_position(float v) {
    // std::round is exact (no v + 0.5 trick, which misrounds 0.49999997f). Far-off and NaN
    // positions are pinned so that the int conversion is defined; they clip away anyway.
    if (std::isnan(v)) return 0;
    const double r = std::round(static_cast<double>(v));
    constexpr double LIMIT = 1 << 30;
    return static_cast<int>(std::clamp(r, -LIMIT, LIMIT));
}

void put_image(uint8_t* target, int x, int y, const uint8_t* source, Put mode) {
    const int tw = image_width(target), th = image_height(target);
    const int sw = image_width(source), sh = image_height(source);
    const Span cx = clip_span(x, sw, tw);
    const Span cy = clip_span(y, sh, th);
    if (cx.lo >= cx.hi || cy.lo >= cy.hi) return;

    const std::size_t count = static_cast<std::size_t>(cx.hi - cx.lo);
    const uint8_t* src = source + IMAGE_HEADER_BYTES
                         + static_cast<std::size_t>(cy.lo - y) * static_cast<std::size_t>(sw)
                         + static_cast<std::size_t>(cx.lo - x);
    uint8_t* dst = target + IMAGE_HEADER_BYTES + static_cast<std::size_t>(cy.lo) * tw
                   + static_cast<std::size_t>(cx.lo);
    for (std::int64_t row = cy.lo; row < cy.hi; ++row, src += sw, dst += tw) {
        if (mode == Put::Opaque) std::memmove(dst, src, count);
        else put_row_transparent(dst, src, count);
    }
}

void put_image(uint8_t* target, float x, float y, const uint8_t* source, Put mode) {
    put_image(target, round_position(x), round_position(y), source, mode);
}

void fill_box(uint8_t* target, int x1, int y1, int x2, int y2, uint8_t colour) {
    const int tw = image_width(target), th = image_height(target);
    const std::int64_t left = std::max<std::int64_t>(std::min(x1, x2), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x1, x2), tw - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2), th - 1);
    if (left > right || top > bottom) return;
    uint8_t* row = target + IMAGE_HEADER_BYTES + static_cast<std::size_t>(top) * tw
                   + static_cast<std::size_t>(left);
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
    if (!size) throw DataError(path, "cannot be opened");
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
    if (!in) throw DataError(path, "cannot be opened");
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
