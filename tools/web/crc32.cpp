// tools/web/crc32.cpp -- zlib's crc32() for the page. The state lines carry zlib's CRC-32 of the
// page; Emscripten's own zlib would have to be downloaded, so the page links this one routine
// in its place, declared by zlib's own header and written from the checksum's definition:
// the reflected polynomial 0xEDB88320, the value inverted before and after. Sixteen bytes a
// step (sixteen tables): a replay checksums every frame's page, and the native library is
// fast. The browser test compares the page's CRCs with the native runner's, zlib's, frame
// for frame.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Table k: the CRC of a byte followed by k zero bytes.
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xffu];
    return t;
}

constexpr Tables TABLES = make_tables();

// Eight bytes as one little-endian word (WebAssembly is little-endian).
std::uint64_t load8(const Bytef* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t byte(std::uint64_t v, int n) { return static_cast<std::uint32_t>(v >> (8 * n)) & 0xffu; }

} // namespace

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
    if (buf == nullptr) return 0;  // as zlib: the value to start from
    std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xffffffffu;
    const auto& t = TABLES;
    for (; len >= 16; buf += 16, len -= 16) {
        const std::uint64_t a = load8(buf) ^ c;
        const std::uint64_t b = load8(buf + 8);
        c = t[15][byte(a, 0)] ^ t[14][byte(a, 1)] ^ t[13][byte(a, 2)] ^ t[12][byte(a, 3)] ^
            t[11][byte(a, 4)] ^ t[10][byte(a, 5)] ^ t[9][byte(a, 6)] ^ t[8][byte(a, 7)] ^
            t[7][byte(b, 0)] ^ t[6][byte(b, 1)] ^ t[5][byte(b, 2)] ^ t[4][byte(b, 3)] ^
            t[3][byte(b, 4)] ^ t[2][byte(b, 5)] ^ t[1][byte(b, 6)] ^ t[0][byte(b, 7)];
    }
    for (; len > 0; ++buf, --len) c = TABLES[0][(c ^ *buf) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}
