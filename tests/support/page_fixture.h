// tests/support/page_fixture.h -- the one page and the one in-memory image store the tests and
// benchmarks build: a page laid out as the game's (header for 320x240, pixels, spare byte 0),
// installed as SCREEN_BUFFER / SCREEN_BUFFER_PTR while it lives, and image stores laid out as
// the loaders lay them out, without a file. Header only; needs no test framework.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/IMAGE.h"
#include "src/SCREEN.h"

namespace fixture {

// Lays out the PAGE_BYTES at `page` as the game's page: header, every pixel `colour`, the
// spare byte behind the pixels 0.
inline void format_page(std::uint8_t* page, std::uint8_t colour = 0) {
    platform::write_image_header(page, PAGE_W, PAGE_H);
    std::fill(page + platform::IMAGE_HEADER_BYTES, page + PAGE_BYTES - 1, colour);
    page[PAGE_BYTES - 1] = 0;
}

// A page of the test's (or benchmark's) own, installed for the drawing routines as the game
// installs MYPAGE, and taken away again when it goes.
class Page {
public:
    explicit Page(std::uint8_t colour = 0) {
        format_page(bytes_.data(), colour);
        install();
    }
    ~Page() {
        if (SCREEN_BUFFER == bytes_.data()) SCREEN_BUFFER = SCREEN_BUFFER_PTR = nullptr;
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Points SCREEN_BUFFER and SCREEN_BUFFER_PTR at this page (again).
    void install() {
        SCREEN_BUFFER = bytes_.data();
        SCREEN_BUFFER_PTR = bytes_.data() + platform::IMAGE_HEADER_BYTES;
    }
    // Every pixel `colour` again; the header and the spare byte as they were.
    void clear(std::uint8_t colour = 0) {
        std::fill(pixels(), pixels() + PAGE_W * PAGE_H, colour);
    }
    std::uint8_t at(int x, int y) const { return pixels()[static_cast<std::size_t>(y) * PAGE_W + x]; }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t* pixels() { return bytes_.data() + platform::IMAGE_HEADER_BYTES; }
    const std::uint8_t* pixels() const { return bytes_.data() + platform::IMAGE_HEADER_BYTES; }

private:
    alignas(16) std::array<std::uint8_t, PAGE_BYTES> bytes_{};
};

// Appends a w x h image to the store's block as the loaders lay one out (header, pixels, a pad
// byte 0 when the pixel count is odd, on a word boundary); pixel(x, y) gives its colours.
// M_SIZE follows the block; returns the image's word offset, for the caller's index.
template <class Pixel>
std::uint32_t append_image(IMAGETYPE& store, int w, int h, Pixel pixel) {
    const auto at = static_cast<std::uint32_t>(store.P_DATA.size());
    std::vector<std::uint8_t> bytes(platform::image_bytes(w, h) + 1, 0);
    platform::write_image_header(bytes.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes[platform::IMAGE_HEADER_BYTES + static_cast<std::size_t>(y) * w + x] = pixel(x, y);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        store.P_DATA.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    store.M_SIZE = static_cast<std::uint32_t>(store.P_DATA.size());
    return at;
}

// Makes `store` hold `count` w x h images end to end, numbered from 0; pixel(k, x, y) gives
// image k's colours.
template <class Pixel>
void fill_store(IMAGETYPE& store, int count, int w, int h, Pixel pixel) {
    store.P_DATA.clear();
    store.P_DATAINDEX.clear();
    store.M_SIZE = 0;
    for (int k = 0; k < count; ++k)
        store.P_DATAINDEX.push_back(append_image(store, w, h, [&](int x, int y) { return pixel(k, x, y); }));
    store.M_MAXINDEX = static_cast<std::uint32_t>(count - 1);
}

} // namespace fixture
