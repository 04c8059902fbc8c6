// tests/support/bmp_fixture.h -- small Windows BMP files written in code, so the loader's
// tests need no corpus: a builder with knobs for every header field the loader checks, and
// a scratch folder that removes itself.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bmp_fixture {

struct Bmp {
    std::int32_t width = 0;
    std::int32_t height = 0;           // as stored: negative means rows top-down
    std::uint32_t info_bytes = 40;     // 40, 108, 124, ...
    std::uint16_t planes = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t colours = 256;       // entries of the file's own colour table
    std::uint32_t gap = 0;             // bytes between the colour table and the pixels
    bool pad_last_row = true;
    std::vector<std::uint8_t> pixels;  // width*|height| indices, TOP row first
};

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The file's bytes. Pixels are stored in the row order the sign of `height` asks for,
// each row padded with 0xEE (a value no test pixel uses, so a misplaced read shows).
inline std::vector<std::uint8_t> bytes(const Bmp& s) {
    const std::size_t w = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    const std::size_t h = s.height < 0 ? static_cast<std::size_t>(-std::int64_t{s.height})
                                       : static_cast<std::size_t>(s.height);
    const std::size_t stride = (w + 3) & ~std::size_t{3};
    const std::size_t offset = 14 + s.info_bytes + 4 * std::size_t{s.colours} + s.gap;
    std::vector<std::uint8_t> b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, s.info_bytes);
    put32(b, 18, static_cast<std::uint32_t>(s.width));
    put32(b, 22, static_cast<std::uint32_t>(s.height));
    put16(b, 26, s.planes);
    put16(b, 28, s.bits);
    put32(b, 30, s.compression);
    put32(b, 46, s.colours);
    for (std::uint32_t i = 0; i < s.colours; ++i)   // a grey ramp nobody looks at
        for (int c = 0; c < 3; ++c) b[14 + s.info_bytes + 4 * i + c] = static_cast<std::uint8_t>(i);
    if (s.pixels.size() == w * h) {
        for (std::size_t r = 0; r < h; ++r) {
            const std::size_t src_row = s.height < 0 ? r : h - 1 - r;
            for (std::size_t x = 0; x < w; ++x) b.push_back(s.pixels[src_row * w + x]);
            if (s.pad_last_row || r + 1 < h) b.insert(b.end(), stride - w, 0xEE);
        }
    }
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path()
               / ("kestrel-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& data) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path(name);
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

private:
    std::filesystem::path dir_;
};

} // namespace bmp_fixture
