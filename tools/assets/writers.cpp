// Writers for the game's data formats. Each checks what it is given, so that a mistake in
// the art or the generators stops the build with a message instead of a broken file.
#include <sstream>

#include "assets.h"
#include "platform/whole_file.h"

namespace assets {
namespace {

// Appends the low 16 bits of v, low byte first whatever the machine's own order: 0x1234 goes out
// as 34 12. Higher bits vanish silently, so a caller bounds the value first.
void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Whole or not at all: a full disk leaves the data file that was there, never a cut one.
void save(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    // A bare file name has no parent to make, and a folder that already exists leaves ec clear.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) throw AssetError(path.parent_path().string() + ": cannot create the folder (" + ec.message() + ")");
    std::string error;
    if (!platform::write_whole_file(path.string(), bytes, error)) throw AssetError(error);
}

// 8191 is the widest picture whose width field in write_put fits 16 bits: 8191 * 8 + 1 is 65529,
// while 8192 would give 65537. The sign tests come first, so the casts below never see a negative
// size.
void check_picture(const fs::path& path, const Picture& p, std::size_t index) {
    if (p.w <= 0 || p.h <= 0 || p.w > 8191 || p.h > 65535 ||
        p.px.size() != static_cast<std::size_t>(p.w) * p.h)
        throw AssetError(path.string() + ": image " + std::to_string(index) + " has a bad size " +
                         std::to_string(p.w) + "x" + std::to_string(p.h));
}

} // namespace

void write_data(const fs::path& path, const std::string& bytes) { save(path, bytes); }

void write_put(const fs::path& path, const std::vector<Picture>& images) {
    if (images.size() > 1999) throw AssetError(path.string() + ": more than 1999 images");
    // The images are gathered apart from the header, because their total length has to be written
    // ahead of them.
    std::string data;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Picture& p = images[i];
        check_picture(path, p, i);
        put16(data, static_cast<unsigned>(p.w) * 8 + 1);
        put16(data, static_cast<unsigned>(p.h));
        data.append(reinterpret_cast<const char*>(p.px.data()), p.px.size());
        // A zero byte evens out odd pixel data, so each image starts at an even offset in data: a
        // 3x3 one takes 4 + 9 + 1 = 14 bytes.
        if (p.px.size() % 2) data.push_back('\0');
    }
    // The limit covers size fields and padding as well as pixels; put16 would store 65536 as 0.
    if (data.size() > 0xFFFF)
        throw AssetError(path.string() + ": " + std::to_string(data.size()) +
                         " bytes of images do not fit the 16-bit length field");
    std::string out;
    out.push_back(static_cast<char>(0xFD));
    put32(out, 0);
    put16(out, static_cast<unsigned>(data.size()));
    out += data;
    save(path, out);
}

void write_bmp8(const fs::path& path, const Picture& p, const Palette& palette) {
    check_picture(path, p, 0);
    // BMP rows fill whole groups of four bytes: a width of 5 gives a row of 8.
    const std::uint32_t row = (static_cast<std::uint32_t>(p.w) + 3) & ~3u;
    const std::uint32_t pixels = row * static_cast<std::uint32_t>(p.h);
    // File header, info header and 256 four-byte colours: the pixels start at byte 1078.
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    std::string out;
    out += "BM";
    put32(out, offset + pixels);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(p.w));
    put32(out, static_cast<std::uint32_t>(p.h));
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);       // no compression
    put32(out, pixels);
    put32(out, 2835);    // 72 dpi
    put32(out, 2835);
    put32(out, 256);
    put32(out, 0);
    for (std::uint32_t e : palette) {
        // Widens a 6-bit channel to 8 bits, rounding down: 63 becomes 255, 32 becomes 129. BMP
        // wants blue, green, red, so blue comes from bits 16 to 21 and red from the lowest.
        auto c = [&](int shift) { return static_cast<char>(((e >> shift) & 63) * 255 / 63); };
        out.push_back(c(16));
        out.push_back(c(8));
        out.push_back(c(0));
        out.push_back('\0');
    }
    // A positive height in the header means the bottom row is stored first.
    for (int y = p.h - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(&p.px[static_cast<std::size_t>(y) * p.w]),
                   static_cast<std::size_t>(p.w));
        out.append(row - static_cast<std::uint32_t>(p.w), '\0');
    }
    save(path, out);
}

void write_pal(const fs::path& path, const Palette& palette) {
    std::string out;
    for (std::uint32_t e : palette) put32(out, e);
    save(path, out);
}

void write_map(const fs::path& path, int width, int height, const std::vector<std::int32_t>& cells) {
    if (width <= 0 || height <= 0 || cells.size() != static_cast<std::size_t>(width) * height)
        throw AssetError(path.string() + ": map of " + std::to_string(cells.size()) +
                         " cells is not " + std::to_string(width) + "x" + std::to_string(height));
    std::ostringstream out;
    // A 3x2 map opens with "6,3,2", then has one line per row.
    out << width * height << "," << width << "," << height << "\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x) out << ",";
            out << cells[static_cast<std::size_t>(y) * width + x];
        }
        out << "\n";
    }
    save(path, out.str());
}

} // namespace assets
