// tests/bmp_test.cpp -- the 8-bit BMP loader: the layouts it must read and the files it must
// refuse with one clear line, from bitmaps written in code.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "support/bmp_fixture.h"

using bmp_fixture::Bmp;
using bmp_fixture::ScratchDir;

namespace {

// Pixel values 1, 2, 3, ... so that any row or column mix-up shows.
std::vector<std::uint8_t> counting(int w, int h) {
    // The cast comes before the multiplication, so the count is worked out in size_t; w and h must
    // not be negative. Values stay distinct up to 255 pixels, then wrap to 0.
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
    std::iota(p.begin(), p.end(), std::uint8_t{1});
    return p;
}

// A negative h gives a top-down file. The pixels are listed top row first for either sign, so a
// test can compare them directly with what was loaded. INT_MIN cannot be passed here because -h
// would overflow; the refusal test sets it on the finished Bmp instead.
Bmp good(int w, int h) {
    Bmp b;
    b.width = w;
    b.height = h;
    b.pixels = counting(w, h < 0 ? -h : h);
    return b;
}

// Loads through probe + load into a buffer of exactly the probed size (so ASan sees any
// write past it) and returns the whole image buffer.
std::vector<std::uint8_t> load(const std::string& path) {
    const platform::BmpInfo info = platform::bmp_probe(path);
    std::vector<std::uint8_t> image(platform::image_bytes(info.width, info.height));
    platform::load_bmp(path, image.data());
    return image;
}

// Drops the header, leaving one byte per pixel without row padding, the same layout as
// Bmp::pixels.
std::vector<std::uint8_t> pixels_of(const std::vector<std::uint8_t>& image) {
    return {image.begin() + platform::IMAGE_HEADER_BYTES, image.end()};
}

} // namespace

TEST(Bmp, ReadsBottomUpAndTopDownRowsTopFirst) {
    ScratchDir dir("bmp");
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "bottom-up" : "top-down");
        Bmp b = good(4, 3 * sign);
        const std::string path = dir.write("a.bmp", bytes(b));
        const platform::BmpInfo info = platform::bmp_probe(path);
        EXPECT_EQ(info.width, 4);
        EXPECT_EQ(info.height, 3);
        EXPECT_EQ(info.top_down, sign < 0);
        const auto image = load(path);
        EXPECT_EQ(platform::image_width(image.data()), 4);
        EXPECT_EQ(platform::image_height(image.data()), 3);
        // Checks the raw bytes as well as the accessors: the first 16-bit word, low byte first, is
        // width * 8 + 1, here 33. This is also why width 8192 is refused below: 8192 * 8 = 65536
        // no longer fits in the word.
        EXPECT_EQ(image[0] | image[1] << 8, 4 * 8 + 1);
        EXPECT_EQ(pixels_of(image), b.pixels);
    }
}

TEST(Bmp, SkipsRowPaddingForEveryWidthModFour) {
    ScratchDir dir("bmp");
    // BMP rows are padded to a multiple of four bytes, so these widths carry 3, 2, 1, 3 and 0
    // padding bytes. With three rows, a wrong stride shifts the later ones.
    for (int w : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE("width " + std::to_string(w));
        const Bmp b = good(w, 3);
        EXPECT_EQ(pixels_of(load(dir.write("p.bmp", bytes(b)))), b.pixels);
    }
}

TEST(Bmp, FindsPixelsThroughTheOffsetWhateverTheHeaderAndTable) {
    ScratchDir dir("bmp");
    // Header size, colour count and gap all move the start of the pixels, so a loader that assumed
    // the common 14 + 40 + 256 * 4 = 1078 would read the wrong bytes.
    struct Case { std::uint32_t info; std::uint32_t colours; std::uint32_t gap; } cases[] = {
        {108, 256, 0}, {124, 256, 0}, {124, 0, 0}, {40, 2, 37}, {64, 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("header " + std::to_string(c.info) + ", colours " + std::to_string(c.colours)
                     + ", gap " + std::to_string(c.gap));
        Bmp b = good(5, -2);
        b.info_bytes = c.info;
        b.colours = c.colours;
        b.gap = c.gap;
        EXPECT_EQ(pixels_of(load(dir.write("h.bmp", bytes(b)))), b.pixels);
    }
}

TEST(Bmp, IndicesBeyondTheFilesOwnColourTableAreKept) {
    ScratchDir dir("bmp");
    Bmp b = good(2, 1);
    b.colours = 2;
    // Both indices lie beyond a table of two colours. They must come back unchanged, neither
    // clamped nor refused.
    b.pixels = {200, 255};
    EXPECT_EQ(pixels_of(load(dir.write("i.bmp", bytes(b)))), b.pixels);
}

TEST(Bmp, AcceptsAFileWithoutTheLastRowsPadding) {
    ScratchDir dir("bmp");
    for (int sign : {1, -1}) {
        // Width 3 needs one padding byte per row, so the pixel data is 4 + 3 = 7 bytes instead of
        // 8. The short row is the image's top row when bottom-up and its bottom row when top-down,
        // hence both signs.
        Bmp b = good(3, 2 * sign);
        b.pad_last_row = false;
        EXPECT_EQ(pixels_of(load(dir.write("n.bmp", bytes(b)))), b.pixels);
    }
}

// Every refusal: the message names the file and says what is wrong, and probing reads
// only what the header announces, so none of these allocates or reads past the end.
TEST(Bmp, RefusesWhatItCannotRead) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        Bytes data;
        const char* says;
    };
    // The change is made after the eight pixels are set, so a case can announce a size that its
    // pixel data does not match.
    auto with = [](auto change) {
        Bmp b = good(4, 2);
        change(b);
        return bytes(b);
    };
    // Takes its bytes by value, as poke32 does, so ok stays intact for the next case. n must not
    // exceed the size, or resize would append zeros.
    auto cut = [](Bytes b, std::size_t n) { b.resize(n); return b; };
    auto poke32 = [](Bytes b, std::size_t at, std::uint32_t v) { bmp_fixture::put32(b, at, v); return b; };
    const Bytes ok = bytes(good(4, 2));

    // The unchanged file is 14 + 40 + 1024 + 8 = 1086 bytes. Cuts at 12 and 40 fall inside the
    // file header and the info header. Offset 14 holds the info header's size, and 0xFFFFFFF0
    // there would be -16 if read as signed. Offset 10 holds the pixel position: 20 lies before the
    // headers end at 54. Rows of four need no padding, so cutting five bytes removes real pixels,
    // unlike the missing padding accepted above.
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"magic", poke32(ok, 0, 0x4D42'4D50), "not a BMP"},  // "PM"
        {"ba", [&] { Bytes b = ok; b[1] = 'A'; return b; }(), "not a BMP"},
        {"file header cut", cut(ok, 12), "truncated BMP header"},
        {"os2 header", with([](Bmp& b) { b.info_bytes = 12; }), "OS/2"},
        {"short info header", with([](Bmp& b) { b.info_bytes = 16; }), "info header of 16 bytes"},
        {"info header cut", cut(ok, 40), "truncated BMP info header"},
        {"info header past end", poke32(ok, 14, 0xFFFF'FFF0), "truncated BMP info header"},
        {"24 bit", with([](Bmp& b) { b.bits = 24; }), "bit depth 24"},
        {"4 bit", with([](Bmp& b) { b.bits = 4; }), "bit depth 4"},
        {"rle8", with([](Bmp& b) { b.compression = 1; }), "compressed BMP (RLE8)"},
        {"rle4", with([](Bmp& b) { b.compression = 2; }), "compressed BMP (RLE4)"},
        {"bitfields", with([](Bmp& b) { b.compression = 3; }), "BITFIELDS"},
        {"planes", with([](Bmp& b) { b.planes = 2; }), "colour planes"},
        {"width 0", with([](Bmp& b) { b.width = 0; }), "width 0 is not positive"},
        {"width -4", with([](Bmp& b) { b.width = -4; }), "width -4 is not positive"},
        {"height 0", with([](Bmp& b) { b.height = 0; }), "height is zero"},
        {"product overflows", with([](Bmp& b) { b.width = INT_MAX; b.height = INT_MAX; }), "too large"},
        {"height int min", with([](Bmp& b) { b.height = INT_MIN; }), "too large"},
        {"too wide for a header", with([](Bmp& b) { b.width = 8192; }), "too large"},
        {"too tall for a header", with([](Bmp& b) { b.height = -65536; }), "too large"},
        {"bigger than the file", with([](Bmp& b) { b.width = 4000; b.height = 4000; }), "truncated BMP pixel data"},
        {"pixels cut", cut(ok, ok.size() - 5), "truncated BMP pixel data"},
        {"no pixels", cut(ok, 14 + 40 + 1024), "truncated BMP pixel data"},
        {"offset past end", poke32(ok, 10, 1u << 30), "past the end"},
        {"offset in header", poke32(ok, 10, 20), "inside the headers"},
    };
    ScratchDir dir("bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("bad.bmp", c.data);
        try {
            platform::bmp_probe(path);
            // Reached only if the probe did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const platform::DataError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // The buffer has room for the unchanged 4x2 image, so the small cases are not refused
        // merely for lack of space. Its size is passed because some headers announce far more than
        // 64 bytes.
        std::uint8_t dest[64] = {};
        EXPECT_THROW(platform::load_bmp(path, dest, sizeof dest), platform::DataError);
    }
}

TEST(Bmp, MissingFileIsADataError) {
    ScratchDir dir("bmp");
    const std::string path = dir.path("nowhere.bmp");
    EXPECT_THROW(platform::bmp_probe(path), platform::DataError);
    // No size is passed, so the loader cannot know the buffer's limit; it has to throw on the
    // missing file first.
    std::uint8_t dest[16];
    EXPECT_THROW(platform::load_bmp(path, dest), platform::DataError);
    EXPECT_THROW(platform::bmp_probe(dir.path("")), platform::DataError);  // a folder
}

TEST(Bmp, CheckedLoadRefusesADestinationTooSmall) {
    ScratchDir dir("bmp");
    const Bmp b = good(4, 3);
    const std::string path = dir.write("s.bmp", bytes(b));
    std::vector<std::uint8_t> exact(platform::image_bytes(4, 3));
    // One byte short is the tightest failing size. The 0xAB fill reveals any write made before the
    // refusal, even of the header alone.
    std::vector<std::uint8_t> small(exact.size() - 1, 0xAB);
    EXPECT_THROW(platform::load_bmp(path, small.data(), small.size()), platform::DataError);
    EXPECT_EQ(small, std::vector<std::uint8_t>(exact.size() - 1, 0xAB));  // untouched
    // The exact size must be accepted, which pins the limit from the other side.
    platform::load_bmp(path, exact.data(), exact.size());
    EXPECT_EQ(pixels_of(exact), b.pixels);
}
