// tests/platform_test.cpp -- the platform core: drawing on image buffers, files and text
// items, the random source, the installed backend, the headless machine and key scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <climits>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/system.h"
#include "support/bmp_fixture.h"
#include "support/cpu_forms.h"

using bmp_fixture::ScratchDir;

namespace {

// An image buffer with guard bytes after it, so a write past its end shows in the test
// even without the sanitizers.
struct Image {
    // The guard lies after the last pixel, so `bytes.end() - GUARD` is where the pixels end. Tests
    // that compare or fill pixels alone must stop there.
    static constexpr std::size_t GUARD = 16;
    // A stray write shows only if it changes the byte, so tests that rely on the guard paint with
    // other colours, such as 5, 6 or 9.
    static constexpr std::uint8_t GUARD_BYTE = 0xC5;
    int w, h;
    std::vector<std::uint8_t> bytes;
    // The vector starts out as guard bytes throughout; the header and the fill then overwrite all
    // but the tail. For 4x3 that is 4 header bytes, 12 pixels and 16 guard bytes, 32 in all.
    Image(int width, int height, std::uint8_t fill = 0)
        : w(width), h(height), bytes(platform::image_bytes(width, height) + GUARD, GUARD_BYTE) {
        platform::write_image_header(bytes.data(), w, h);
        // Starts after the 4-byte header and stops short of the guard; a fill over the whole
        // vector would spoil the size just written and the guard's pattern.
        std::fill(bytes.begin() + 4, bytes.end() - GUARD, fill);
    }
    std::uint8_t* data() { return bytes.data(); }
    // Rows follow each other without padding, so in an image 4 wide the pixel (1, 2) is byte 4 + 2
    // * 4 + 1 = 13. Nothing checks the range: an x equal to w names the first pixel of the next
    // row.
    std::uint8_t& at(int x, int y) { return bytes[4 + static_cast<std::size_t>(y) * w + x]; }
    bool guard_intact() const {
        return std::all_of(bytes.end() - GUARD, bytes.end(), [](std::uint8_t b) { return b == GUARD_BYTE; });
    }
};

// A 4x3 sprite with a hole (colour 0) in the middle of its top row: 1 0 3 4 / 5 .. / 9 ..
Image sprite() {
    Image s(4, 3);
    // Counts up from 1 through the rows, so each pixel tells where it came from: (2, 0) is 3 and
    // (3, 2) is 12. The hole is cut afterwards and replaces the 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) s.at(x, y) = static_cast<std::uint8_t>(1 + y * 4 + x);
    s.at(1, 0) = 0;
    return s;
}

// The put, one pixel at a time with a bounds test on each: the plain meaning of "clipped".
// With a part, only the source pixels inside it.
Image reference_put(Image target, int x, int y, Image& src, platform::Put mode,
                    platform::ImagePart part = {0, 0, INT_MAX, INT_MAX}) {
    // `target` came in by value, so this paints on a copy and the caller's image stays blank for
    // the real put. The copy carries header and guard along, which lets callers compare the whole
    // byte vectors.
    for (int sy = 0; sy < src.h; ++sy)
        for (int sx = 0; sx < src.w; ++sx) {
            // The distance from the part's corner is compared with its size, because `part.x +
            // part.w` could overflow when the width is INT_MAX. A width or height of 0 or less
            // lets no pixel through.
            if (sx < part.x || sy < part.y || sx - part.x >= part.w || sy - part.y >= part.h) continue;
            // The part's corner is not subtracted: a pixel of a part lands where it would if the
            // whole image were put at (x, y). The sums are made in long, so that with a 64-bit
            // long no int position can wrap round into the target.
            const long tx = long{x} + sx, ty = long{y} + sy;
            if (tx < 0 || ty < 0 || tx >= target.w || ty >= target.h) continue;
            const std::uint8_t s = src.at(sx, sy);
            if (mode == platform::Put::Opaque || s != 0) target.at(int(tx), int(ty)) = s;
        }
    return target;
}

} // namespace

// ---- image buffers -----------------------------------------------------------------

TEST(ImageBuffer, HeaderHoldsWidthTimesEightPlusOneAndHeight) {
    std::uint8_t h[4];
    platform::write_image_header(h, 320, 240);
    // The width is stored as 320 * 8 + 1 = 2561, low byte first, so the bytes are 0x01 and 0x0A.
    EXPECT_EQ(h[0] | h[1] << 8, 2561);
    EXPECT_EQ(h[2] | h[3] << 8, 240);
    EXPECT_EQ(platform::image_width(h), 320);
    EXPECT_EQ(platform::image_height(h), 240);
    // The widest image gives 8191 * 8 + 1 = 65529, which still fits in 16 bits; 8192 would give
    // 65537 and wrap to 1. The height is stored as it is, so its limit is 65535.
    platform::write_image_header(h, platform::MAX_IMAGE_WIDTH, platform::MAX_IMAGE_HEIGHT);
    EXPECT_EQ(platform::image_width(h), 8191);
    EXPECT_EQ(platform::image_height(h), 65535);
}

TEST(ImageBuffer, CreateGivesAZeroImageOrNullptr) {
    std::uint8_t* img = platform::create_image(7, 5);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(platform::image_width(img), 7);
    EXPECT_EQ(platform::image_height(img), 5);
    EXPECT_TRUE(std::all_of(img + 4, img + platform::image_bytes(7, 5), [](std::uint8_t b) { return b == 0; }));
    platform::release_image(img);

    // Sizes of zero, below zero and one past each limit are refused by a null result, not by an
    // exception. INT_MAX by INT_MAX would also overflow a size multiplied in int before any check.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {8192, 1}, {1, 65536}, {INT_MAX, INT_MAX}})
        EXPECT_EQ(platform::create_image(w, h), nullptr) << w << "x" << h;
    // The limits themselves are still valid, so a check written with >= instead of > fails here.
    for (auto [w, h] : {std::pair{8191, 1}, {1, 65535}}) {
        std::uint8_t* edge = platform::create_image(w, h);
        EXPECT_NE(edge, nullptr) << w << "x" << h;
        platform::release_image(edge);
    }
    // Releasing null must be harmless, since a caller may pass on the result of a refused
    // create_image.
    platform::release_image(nullptr);
}

// A 4x3 sprite is moved over a 9x6 target from beyond one corner to beyond the other. It is wholly
// outside at x = -4 and x = 9 and at y = -3 and y = 6, and the loops go past each of these.
TEST(PutImage, ClipsOnEveryEdgeLikeThePixelByPixelRule) {
    Image src = sprite();
    for (auto mode : {platform::Put::Transparent, platform::Put::Opaque})
        for (int y = -4; y <= 9; ++y)
            for (int x = -5; x <= 11; ++x) {
                // A fresh target for every position, as pixels left by an earlier put could hide a
                // missing one. The background is not 0, so an opaque 0 differs from a pixel that
                // was never written.
                Image target(9, 6, 7);
                const Image expected = reference_put(target, x, y, src, mode);
                platform::put_image(target.data(), x, y, src.data(), mode);
                // Compares all the bytes, header and guard included, so a write outside the pixels
                // fails as well.
                ASSERT_EQ(target.bytes, expected.bytes) << "at " << x << "," << y;
            }
}

TEST(PutImage, TransparentRowsOfEveryWidthMatchThePixelByPixelRule) {
    // Rows are put in 16- and 8-byte steps with a last step flush with the row's end, steps
    // of colour 0 alone skipped: every width from 1 to 40, holes at varied places, a row empty
    // but for its last pixel, clipped or not, and no byte beyond the row.
    for (int w = 1; w <= 40; ++w) {
        // Row 0 has holes at x = 0, 5, 10 and so on, row 1 at x = 3, 7, 11 and so on, and row 2 is
        // 0 but for its last pixel. That last row fails if a step of zeros ends the row early or
        // the flush last step is left out.
        Image src(w, 3);
        for (int x = 0; x < w; ++x) {
            src.at(x, 0) = (x * 7) % 5 == 0 ? 0 : static_cast<std::uint8_t>(20 + x);
            src.at(x, 1) = (x * 3) % 4 == 1 ? 0 : static_cast<std::uint8_t>(90 + x);
            src.at(x, 2) = x == w - 1 ? 200 : 0;
        }
        // -3 cuts the first three columns, which leaves nothing of widths 1 to 3. 45 - w ends
        // flush with the right edge, and as the sprite's third row falls on the target's last row,
        // its last pixel is then the byte just before the guard.
        for (int x : {-3, 0, 2, 45 - w}) {
            Image target(45, 4, 7);
            const Image expected = reference_put(target, x, 1, src, platform::Put::Transparent);
            platform::put_image(target.data(), x, 1, src.data(), platform::Put::Transparent);
            ASSERT_EQ(target.bytes, expected.bytes) << "width " << w << " at " << x;
            ASSERT_TRUE(target.guard_intact());
        }
    }
}

// A w x h image of random colours, about one pixel in `holes` of them 0, from a fixed sequence.
Image random_image(int w, int h, int holes, std::uint32_t& seed) {
    // `seed` is advanced in the caller, so images made one after another differ while each run of
    // the test sees the same ones. `holes` must be at least 1, as it is a divisor; 1 makes every
    // pixel 0.
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Separate bits of the seed choose the hole and the colour. The colour is 1 plus a
            // remainder of 255, so it runs from 1 to 255 and a 0 comes only from the hole test.
            img.at(x, y) = (seed >> 20) % static_cast<std::uint32_t>(holes) == 0 ? 0 : static_cast<std::uint8_t>(1 + (seed >> 8) % 255);
        }
    return img;
}

TEST(PutImage, BothRowFormsMatchThePixelByPixelRuleOnRandomSprites) {
    // Sprites 1 to 70 wide, from solid to almost empty, anywhere on a target they may overhang:
    // every form of the rows (platform/cpu.h) gives the pixel-by-pixel rule's page.
    std::uint32_t seed = 17;
    // The seed lives outside the lambda, so a further form goes on with the sequence and gets
    // other sprites. Each is judged against reference_put, not against what another form drew.
    fixture::in_every_form([&](platform::cpu::Form) {
        for (int trial = 0; trial < 3000; ++trial) {
            seed = seed * 1664525u + 1013904223u;
            // The shifts come before the casts to int, which keeps the values at or above 0; a
            // negative remainder would give a width below 1. The result is 1 to 70 wide and 1 to 6
            // high.
            const int w = 1 + static_cast<int>(seed >> 8) % 70, h = 1 + static_cast<int>(seed >> 16) % 6;
            Image src = random_image(w, h, 1 + static_cast<int>(seed >> 24) % 6, seed);
            Image target = random_image(80, 9, 9, seed);
            // x runs from -75 to 24 and y from -5 to 7 on an 80x9 target. At -75 even the widest
            // sprite is wholly off the left edge; at 24 one 70 wide overhangs the right edge by
            // 14.
            const int x = static_cast<int>(seed % 100) - 75, y = static_cast<int>(seed % 13) - 5;
            const Image expected = reference_put(target, x, y, src, platform::Put::Transparent);
            platform::put_image(target.data(), x, y, src.data(), platform::Put::Transparent);
            ASSERT_EQ(target.bytes, expected.bytes) << w << "x" << h << " at " << x << "," << y;
        }
    });
}

TEST(PutImage, APartIsPutAsTheWholeImageWouldBeThere) {
    // Random parts, some reaching past the source or empty, in both modes; and the solid part
    // of an image put transparently gives what the whole image gives.
    std::uint32_t seed = 5;
    for (int trial = 0; trial < 2000; ++trial) {
        seed = seed * 1664525u + 1013904223u;
        const int w = 1 + static_cast<int>(seed >> 8) % 30, h = 1 + static_cast<int>(seed >> 16) % 8;
        Image src = random_image(w, h, 1 + static_cast<int>(seed >> 24) % 4, seed);
        // The corner runs from (-3, -2) to (7, 4), the width from -1 to 15 and the height from 1
        // to 5. So parts begin before the source, reach past it or are empty, and put_image_part
        // has to cut them to the source itself.
        const platform::ImagePart part = {static_cast<int>(seed % 11) - 3, static_cast<int>(seed % 7) - 2,
                                          static_cast<int>(seed % 17) - 1, static_cast<int>(seed % 5) + 1};
        const int x = static_cast<int>(seed % 60) - 20, y = static_cast<int>(seed % 9) - 3;
        for (auto mode : {platform::Put::Transparent, platform::Put::Opaque}) {
            Image target(40, 6, 7);
            const Image expected = reference_put(target, x, y, src, mode, part);
            platform::put_image_part(target.data(), x, y, src.data(), part, mode);
            ASSERT_EQ(target.bytes, expected.bytes) << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h;
        }

        // A margin of 0 round a blob, sometimes nothing at all.
        Image sprite(w + 6, h + 4);
        // The blob begins at row 1 and at column 2, 3 or 4 by turns, which leaves at least two
        // clear columns on each side and three clear rows below. Every seventeenth trial leaves
        // the sprite blank.
        for (int sy = 0; sy < h; ++sy)
            for (int sx = 0; sx < w; ++sx) sprite.at(sx + 2 + (trial % 3), sy + 1) = trial % 17 == 0 ? 0 : src.at(sx, sy);
        Image whole(40, 12, 7), cut(40, 12, 7);
        platform::put_image(whole.data(), x, y, sprite.data(), platform::Put::Transparent);
        // solid_part gives its rectangle in the sprite's own coordinates, and the put below keeps
        // the same x and y. Adding the part's corner to the position would shift the picture by
        // the margin.
        const platform::ImagePart solid = platform::solid_part(sprite.data());
        platform::put_image_part(cut.data(), x, y, sprite.data(), solid, platform::Put::Transparent);
        ASSERT_EQ(cut.bytes, whole.bytes);
        // A blank sprite must give an empty part. Otherwise the part may be no larger than the
        // blob, which proves the margin was cut; it may be smaller, as the blob's own edge can
        // consist of holes.
        if (trial % 17 == 0) EXPECT_EQ(solid.w * solid.h, 0);
        else EXPECT_LE(solid.w * solid.h, w * h);
    }
}

TEST(PutImage, ShowsTheRightColumnsAtTheEdges) {
    // A 10-wide row at x = -3 shows its columns 3..9 at 0..6; at x = 315 its columns 0..4.
    Image row(10, 1);
    // The colours are 10 to 19, so a pixel on the page names its source column: 13 is column 3.
    for (int i = 0; i < 10; ++i) row.at(i, 0) = static_cast<std::uint8_t>(10 + i);
    Image page(320, 2);
    platform::put_image(page.data(), -3, 1, row.data(), platform::Put::Opaque);
    // Put after the other row and one line above it on purpose. If its columns 5 to 9 ran on past
    // x = 319 they would land on the start of row 1 and turn the 13 to 17 there into 15 to 19.
    platform::put_image(page.data(), 315, 0, row.data(), platform::Put::Opaque);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(page.at(x, 1), 13 + x);
    // The first row ends at -3 + 10 = 7, so this is the first pixel it must leave alone.
    EXPECT_EQ(page.at(7, 1), 0);
    for (int x = 315; x < 320; ++x) EXPECT_EQ(page.at(x, 0), 10 + x - 315);
    EXPECT_TRUE(page.guard_intact());
}

TEST(PutImage, TransparentSkipsZeroOpaqueCopiesIt) {
    Image src = sprite();
    Image t(4, 3, 9), o(4, 3, 9);
    platform::put_image(t.data(), 0, 0, src.data(), platform::Put::Transparent);
    platform::put_image(o.data(), 0, 0, src.data(), platform::Put::Opaque);
    // The sprite's hole at (1, 0) leaves the background 9 in the transparent put and writes 0 in
    // the opaque one.
    EXPECT_EQ(t.at(1, 0), 9);
    EXPECT_EQ(o.at(1, 0), 0);
    EXPECT_EQ(t.at(2, 0), 3);
    EXPECT_EQ(t.at(3, 2), 12);
}

TEST(PutImage, FarPositionsAndTargetsSmallerThanTheSourceStayInside) {
    Image big(40, 30, 5);
    // At the int limits, sums such as x + 40 overflow if made in int. A wrapped sum could make a
    // far image look as if it were on the target.
    for (auto [x, y] : {std::pair{INT_MIN, 0}, {0, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {-20, -10}}) {
        Image target(3, 2, 1);
        platform::put_image(target.data(), x, y, big.data(), platform::Put::Opaque);
        EXPECT_TRUE(target.guard_intact());
    }
    Image target(3, 2, 1);
    platform::put_image(target.data(), -20, -10, big.data(), platform::Put::Opaque);
    // With the source at (-20, -10), the target's last pixel (2, 1) shows source pixel (22, 11).
    // So a source that covers the target on every side is still drawn.
    EXPECT_EQ(target.at(2, 1), 5);
}

TEST(RoundPosition, NearestWithHalvesAwayFromZero) {
    // 0.49999997f is the float just below a half: adding 0.5f to it rounds to 1.0f, so rounding by
    // adding a half and cutting off gives 1 where 0 is right. 8388607.5f is the largest float that
    // still has a fraction of a half.
    const struct { float in; int out; } cases[] = {
        {0.5f, 1}, {-0.5f, -1}, {1.5f, 2}, {-1.5f, -2}, {2.5f, 3}, {-2.5f, -3},
        {0.49999997f, 0}, {-0.49999997f, 0}, {1.4999999f, 1}, {0.0f, 0}, {-0.0f, 0},
        {100.25f, 100}, {-100.75f, -101}, {8388607.5f, 8388608},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::round_position(c.in), c.out) << c.in;
    // Far and undefined positions become some far or zero position rather than UB.
    EXPECT_GT(platform::round_position(1e30f), 1'000'000);
    EXPECT_LT(platform::round_position(-std::numeric_limits<float>::infinity()), -1'000'000);
    // NaN must give exactly 0. Converting it straight to int is undefined in C++, so
    // round_position cannot leave it to a plain cast.
    EXPECT_EQ(platform::round_position(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(RoundPosition, MatchesTheLibrarysRoundEverywhere) {
    // std::round, pinned to +-2^30: over every quarter from -3000 to 3000, the floats next to
    // each of them, and a million random bit patterns (every exponent, infinities and NaNs).
    auto reference = [](float v) {
        // NaN is tested first because every comparison with it is false: std::clamp would hand it
        // on and the cast to int would be undefined.
        if (std::isnan(v)) return 0;
        // The clamp comes before the cast, as a double beyond int's range must not be converted.
        // It works in double, which holds every float exactly.
        return static_cast<int>(std::clamp(std::round(static_cast<double>(v)), -1073741824.0, 1073741824.0));
    };
    std::vector<float> values;
    // A quarter is exact in binary, so q / 4 hits every half from -3000 to 3000 without error. The
    // neighbours added below then lie one float to each side of the point where the rounding
    // turns.
    for (int q = -12000; q <= 12000; ++q) {
        const float v = static_cast<float>(q) / 4.0f;
        values.insert(values.end(), {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)});
    }
    std::uint32_t bits = 1;
    for (int i = 0; i < 1'000'000; ++i) {
        // The multiplier is 1 more than a multiple of 4 and the increment is odd, so the sequence
        // goes through all 2^32 values before it repeats. The million bit patterns are therefore
        // all different.
        bits = bits * 1664525u + 1013904223u;
        values.push_back(std::bit_cast<float>(bits));
    }
    // The pinning limit 2^30 and the float next to it towards zero, 64 less, on both sides: the
    // first must be kept by the pin, the second must pass through unchanged.
    for (float big : {1073741824.0f, -1073741824.0f, 1073741760.0f, -1073741760.0f}) values.push_back(big);
    for (const float v : values) ASSERT_EQ(platform::round_position(v), reference(v)) << v;
}

TEST(PutImage, FloatPositionsRoundHalvesAwayFromZero) {
    Image pair(2, 1);
    pair.at(0, 0) = 8;
    pair.at(1, 0) = 9;
    const struct { float x, y; int px, py; } cases[] = {
        {0.5f, 0.0f, 1, 0}, {1.5f, 0.0f, 2, 0}, {2.49f, 0.0f, 2, 0}, {-0.5f, 0.0f, -1, 0},
        {-0.49f, 0.0f, 0, 0}, {0.0f, 0.5f, 0, 1}, {0.0f, -0.5f, 0, -1}, {3.5f, 1.5f, 4, 2},
    };
    for (const auto& c : cases) {
        // The same pair is put once by float and once by already rounded int position. At -0.5 the
        // pair starts at column -1, so only its second pixel, the 9, shows, at column 0.
        Image a(5, 3), b(5, 3);
        platform::put_image(a.data(), c.x, c.y, pair.data(), platform::Put::Opaque);
        platform::put_image(b.data(), c.px, c.py, pair.data(), platform::Put::Opaque);
        EXPECT_EQ(a.bytes, b.bytes) << c.x << "," << c.y;
    }
}

TEST(FillBox, InclusiveCornersInAnyOrderClipped) {
    Image expected(8, 6);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 5; ++x) expected.at(x, y) = 4;
    // The same box named from each of its four corners. Both corners belong to it, so 2 to 5 by 1
    // to 3 is 4 by 3, or 12 pixels.
    for (auto [x1, y1, x2, y2] : {std::tuple{2, 1, 5, 3}, {5, 3, 2, 1}, {2, 3, 5, 1}, {5, 1, 2, 3}}) {
        Image t(8, 6);
        platform::fill_box(t.data(), x1, y1, x2, y2, 4);
        EXPECT_EQ(t.bytes, expected.bytes) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    Image t(8, 6);
    platform::fill_box(t.data(), -100, -100, 100, 100, 6);
    EXPECT_TRUE(std::all_of(t.bytes.begin() + 4, t.bytes.end() - Image::GUARD, [](std::uint8_t b) { return b == 6; }));
    EXPECT_TRUE(t.guard_intact());
    Image none(8, 6);
    // Column 8 is the first one outside, since the target's columns are 0 to 7. A box clipped to 7
    // instead of dropped would paint the last column.
    platform::fill_box(none.data(), 8, 0, 20, 5, 6);     // wholly right of the target
    platform::fill_box(none.data(), 0, -9, 7, -1, 6);    // wholly above
    // Wholly to the left, with a size that int cannot hold: -1 - INT_MIN + 1 is 2^31. The clipping
    // has to come before any width or height is computed.
    platform::fill_box(none.data(), INT_MIN, INT_MIN, -1, INT_MAX, 6);
    EXPECT_EQ(none.bytes, Image(8, 6).bytes);
}

TEST(FillBox, RowsAsWideAsTheImageAreFilledEndToEndAndNoFurther) {
    // 3 rows of 100: one run of 300 bytes, longer than the fill's blocks and not a multiple.
    Image t(100, 5);
    // Clipped to columns 0 to 99, the three rows touch end to end in memory. The run must start
    // 100 pixels in and stop 100 short of the end, which the untouched rows 0 and 4 show.
    platform::fill_box(t.data(), -3, 1, 200, 3, 9);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(t.at(x, y), (y >= 1 && y <= 3) ? 9 : 0) << x << "," << y;
    EXPECT_TRUE(t.guard_intact());
}

TEST(FillBox, FloatCornersRoundLikePositions) {
    Image a(8, 6), b(8, 6);
    // The corners round to 1, -1, 5 and 2. Rounding halves to even would turn 4.5 into 4 and lose
    // the box's last column.
    platform::fill_box(a.data(), 0.5f, -0.5f, 4.5f, 2.49f, 3);
    platform::fill_box(b.data(), 1, -1, 5, 2, 3);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(CaptureImage, CopiesTheRectangleWithHeaderAndZeroOutside) {
    Image src(5, 4);
    // Each colour is 10 * y + x + 1, so it names its place: (1, 1) is 12 and (2, 3) is 33. None is
    // 0, which keeps copied pixels apart from the zeros expected outside the source.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) src.at(x, y) = static_cast<std::uint8_t>(10 * y + x + 1);
    Image inside(2, 3);
    // The rectangle is given by two corners, both inside it: (1, 1) to (2, 3) is 2 wide and 3
    // high. The destination needs room for the header and these 6 pixels.
    platform::capture_image(src.data(), 1, 1, 2, 3, inside.data());
    EXPECT_EQ(platform::image_width(inside.data()), 2);
    EXPECT_EQ(platform::image_height(inside.data()), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(inside.bytes.begin() + 4, inside.bytes.end() - Image::GUARD),
              (std::vector<std::uint8_t>{12, 13, 22, 23, 32, 33}));

    // Overhanging every edge: the part outside reads 0.
    Image over(7, 6, 0xAA);
    // From -1 to 5 and from -1 to 4 is 7 by 6, one more than the source on every side. The buffer
    // was filled with 0xAA, so a zero outside the source must have been written, not merely left.
    platform::capture_image(src.data(), -1, -1, 5, 4, over.data());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool in = x >= 1 && x <= 5 && y >= 1 && y <= 4;
            EXPECT_EQ(over.at(x, y), in ? src.at(x - 1, y - 1) : 0) << x << "," << y;
        }
    EXPECT_TRUE(over.guard_intact());

    // Wholly outside, and a rectangle no header can hold (only the header is written).
    Image far(2, 2, 0xAA);
    // Comparing with a new 2x2 image also checks that the header is written when no source pixel
    // is in reach.
    platform::capture_image(src.data(), 100, -50, 101, -49, far.data());
    EXPECT_EQ(far.bytes, Image(2, 2).bytes);
    // Room for the header and a guard only. The rectangle is 9001 wide, above the limit of 8191,
    // so capture_image has to give width 0 and write no pixel; one byte more would show in the
    // last check.
    std::uint8_t head[4 + Image::GUARD] = {};
    platform::capture_image(src.data(), 0, 0, 9000, 0, head);
    EXPECT_EQ(platform::image_width(head), 0);
    EXPECT_TRUE(std::all_of(head + 4, head + sizeof head, [](std::uint8_t b) { return b == 0; }));
}

TEST(CaptureImage, CapturedImagePutsBackUnchanged) {
    Image src(6, 5);
    // Starts at 4 to leave the header alone; overwriting it would give the source another size and
    // the capture would read wrong rows.
    for (std::size_t i = 4; i < src.bytes.size() - Image::GUARD; ++i) src.bytes[i] = static_cast<std::uint8_t>(i * 7);
    Image part(3, 2);
    platform::capture_image(src.data(), 2, 1, 4, 2, part.data());
    Image copy(6, 5);
    // put_image takes the size from the header that capture_image wrote, so a captured buffer can
    // be put as it is. Opaque brings back every colour, a 0 as well.
    platform::put_image(copy.data(), 2, 1, part.data(), platform::Put::Opaque);
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 4; ++x) EXPECT_EQ(copy.at(x, y), src.at(x, y));
}

// ---- files ---------------------------------------------------------------------------

TEST(Files, SizeAndReadsAtOffsets) {
    ScratchDir dir("files");
    const std::string path = dir.write("f.bin", std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(platform::file_size(path), 6u);
    EXPECT_EQ(platform::file_size(dir.path("missing")), std::nullopt);
    EXPECT_EQ(platform::file_size(dir.path("")), std::nullopt);  // a folder is no data file

    std::uint8_t buf[8] = {};
    // The result is the number of bytes read, which callers must check: a short file, an offset at
    // or past the end and a missing file all give a smaller count and no exception.
    EXPECT_EQ(platform::read_bytes(path, 2, buf, 3), 3u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[2], 5);
    EXPECT_EQ(platform::read_bytes(path, 4, buf, 8), 2u);  // short at the end
    EXPECT_EQ(buf[1], 6);
    EXPECT_EQ(platform::read_bytes(path, 6, buf, 8), 0u);
    // An offset this large does not fit the signed offsets that file functions take. It must count
    // as past the end and not turn into -1.
    EXPECT_EQ(platform::read_bytes(path, UINT64_MAX, buf, 8), 0u);
    EXPECT_EQ(platform::read_bytes(dir.path("missing"), 0, buf, 8), 0u);
}

TEST(Files, DataErrorIsOneLineNamingTheFile) {
    const platform::DataError e("lv01_bas.map", "row 3 is short\nsecond line");
    // The line break in the problem becomes a blank, which keeps the message to one line.
    EXPECT_EQ(std::string(e.what()), "lv01_bas.map: row 3 is short second line");
    EXPECT_EQ(e.file(), "lv01_bas.map");

    // Control bytes from a file's name or contents cannot reach the terminal, a NUL cannot cut
    // the message, and a problem that brings a whole file with it is cut short.
    using namespace std::string_literals;
    // The `s` suffix keeps the text after the NUL; a plain char pointer would end there and the
    // test would never see it. Each control byte is to come out as a backslash, an x and two hex
    // digits.
    const platform::DataError odd("a\x1b[2Jb\0.keys"s, "bad\x07 \0word"s);
    EXPECT_EQ(std::string(odd.what()), "a\\x1b[2Jb\\x00.keys: bad\\x07 \\x00word");
    const platform::DataError huge("k.keys", std::string(10 << 20, 'w'));
    EXPECT_LT(std::string(huge.what()).size(), 500u);
    EXPECT_EQ(huge.problem().size(), std::size_t{10 << 20});  // the whole text stays for callers
}

TEST(TextReader, ItemsSeparatedByCommasBlanksAndLineBreaks) {
    platform::TextReader r;
    r.open_text("12, -3\t+4\r\n\n  7,,8 \"a name, with blanks\" plain\n\"x\"9");
    std::int32_t v = 0;
    std::string s;
    using S = platform::TextReader::Status;
    for (int want : {12, -3, 4}) {
        ASSERT_EQ(r.next_int(v), S::Ok);
        EXPECT_EQ(v, want);
        // line() tells where the item just read stands, not where the next one begins; after the 4
        // it is still 1.
        EXPECT_EQ(r.line(), 1);
    }
    ASSERT_EQ(r.next_int(v), S::Ok);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(r.line(), 3);
    ASSERT_EQ(r.next_int(v), S::Ok);
    EXPECT_EQ(v, 8);
    ASSERT_EQ(r.next_name(s), S::Ok);
    EXPECT_EQ(s, "a name, with blanks");
    ASSERT_EQ(r.next_name(s), S::Ok);
    EXPECT_EQ(s, "plain");
    ASSERT_EQ(r.next_name(s), S::Ok);
    // Quotes only keep blanks and commas inside an item and do not end it, so `"x"9` is the one
    // item x9.
    EXPECT_EQ(s, "x9");
    EXPECT_EQ(r.line(), 4);
    // End is not used up by asking: the second call, for a name, gets it again.
    EXPECT_EQ(r.next_int(v), S::End);
    EXPECT_EQ(r.next_name(s), S::End);
}

TEST(TextReader, IntegersMustBeWholeAndFitInt32) {
    using S = platform::TextReader::Status;
    const struct { const char* item; S status; std::int32_t value; } cases[] = {
        {"2147483647", S::Ok, INT32_MAX}, {"-2147483648", S::Ok, INT32_MIN}, {"007", S::Ok, 7},
        {"-0", S::Ok, 0},                 {"2147483648", S::Bad, 0},         {"-2147483649", S::Bad, 0},
        {"1.5", S::Bad, 0},               {"abc", S::Bad, 0},                {"12abc", S::Bad, 0},
        {"+", S::Bad, 0},                 {"-", S::Bad, 0},                  {"+-1", S::Bad, 0},
        {"--1", S::Bad, 0},               {"1e3", S::Bad, 0},                {"99999999999999999999", S::Bad, 0},
    };
    for (const auto& c : cases) {
        platform::TextReader r;
        // A good item follows each bad one, to show that a refused item is skipped whole. For
        // `12abc` the next read must give 5, not abc.
        r.open_text(std::string(c.item) + " 5");
        // A value that no case expects, so a refused item that still wrote to `v` is found out.
        std::int32_t v = -77;
        EXPECT_EQ(r.next_int(v), c.status) << c.item;
        if (c.status == S::Ok) EXPECT_EQ(v, c.value) << c.item;
        else EXPECT_EQ(v, -77) << c.item;
        ASSERT_EQ(r.next_int(v), S::Ok) << "the bad item is consumed: " << c.item;
        EXPECT_EQ(v, 5);
    }
}

TEST(TextReader, OpensFilesAndRefusesMissingOnes) {
    ScratchDir dir("text");
    platform::TextReader r;
    EXPECT_FALSE(r.open(dir.path("missing.txt")));
    std::int32_t v = 0;
    // After a failed open the reader acts like an empty file: reads give End, and the same reader
    // can open another file afterwards.
    EXPECT_EQ(r.next_int(v), platform::TextReader::Status::End);
    ASSERT_TRUE(r.open(dir.write("t.txt", std::string("3\n4"))));
    ASSERT_EQ(r.next_int(v), platform::TextReader::Status::Ok);
    EXPECT_EQ(v, 3);
    r.close();
    // The 4 was still unread, so closing drops what is left of the text.
    EXPECT_EQ(r.next_int(v), platform::TextReader::Status::End);
}

// ---- random source ---------------------------------------------------------------------

TEST(Random, FifteenBitDrawsInUnitRangeFromOneDocumentedGenerator) {
    // The generator: s = s * 1664525 + 1013904223 (mod 2^32), draw = (s >> 17) / 32768.
    platform::random_seed(12345);
    std::uint32_t s = 12345;
    for (int i = 0; i < 1000; ++i) {
        s = s * 1664525u + 1013904223u;
        // The shift by 17 keeps the top 15 of 32 bits, 0 to 32767. Dividing by a power of two is
        // exact in a double, so the draws can be compared with == and the largest is 32767 /
        // 32768, below 1.
        ASSERT_EQ(platform::random_draw(), (s >> 17) / 32768.0);
    }
    platform::random_seed(7);
    std::set<int> seen;
    // 2^20 draws over 32768 values make 32 for each on average, enough for this seed to bring up
    // every one.
    for (int i = 0; i < (1 << 20); ++i) {
        const double r = platform::random_draw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // Undoes the division without rounding, so a draw with more than 15 bits would leave a
        // fraction here.
        const double k = r * 32768.0;
        ASSERT_EQ(k, std::floor(k));
        seen.insert(static_cast<int>(k));
    }
    EXPECT_EQ(seen.size(), 32768u);  // every 15-bit value comes up
}

TEST(Random, SameSeedSameDrawsDifferentSeedDifferentDraws) {
    // The generator is state shared by the whole program, so each run seeds it first. Without
    // that, the second run with 42 would go on where the first stopped.
    auto run = [](std::uint32_t seed) {
        platform::random_seed(seed);
        std::vector<double> d(64);
        for (double& x : d) x = platform::random_draw();
        return d;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

TEST(Random, CountsTheDrawsSinceTheSeed) {
    platform::random_seed(5);
    EXPECT_EQ(platform::random_draws(), 0u);
    // Seeding itself does not count as a draw; only the 37 calls do.
    for (int i = 0; i < 37; ++i) platform::random_draw();
    EXPECT_EQ(platform::random_draws(), 37u);
    platform::random_seed(5);  // a new seed starts the count again
    EXPECT_EQ(platform::random_draws(), 0u);
}

// ---- the installed backend, palette -------------------------------------------------

TEST(System, PaletteComponentsAreSixBitsScaledRoundingDown) {
    // Red is the lowest byte, then green, then blue; the top byte and the upper two bits of each
    // component are ignored, so 0xC0 counts as 0. A component c becomes c * 255 / 63 rounded down:
    // 32 gives 129.52, so 129, and 3 gives 12.14, so 12.
    const struct { std::uint32_t entry; platform::Rgb rgb; } cases[] = {
        {0x003F3F3F, {255, 255, 255}}, {0x00000020, {129, 0, 0}}, {0x00200000, {0, 0, 129}},
        {0xFFC0C0C0, {0, 0, 0}},       {0x00010203, {12, 8, 4}},  {0xFF7F3F01, {4, 255, 255}},
    };
    for (const auto& c : cases) {
        const platform::Rgb got = platform::palette_rgb(c.entry);
        EXPECT_EQ(got.r, c.rgb.r) << std::hex << c.entry;
        EXPECT_EQ(got.g, c.rgb.g) << std::hex << c.entry;
        EXPECT_EQ(got.b, c.rgb.b) << std::hex << c.entry;
    }
}

TEST(System, SysReturnsTheInstalledBackend) {
    platform::HeadlessSystem a, b;
    platform::set_system(&a);
    EXPECT_EQ(&platform::sys(), &a);
    platform::set_system(&b);
    EXPECT_EQ(&platform::sys(), &b);
    // The backend is only pointed to, not owned. It is taken out before `a` and `b` go out of
    // scope, or sys() would later hand out a dead object.
    platform::set_system(nullptr);
}

TEST(SystemDeathTest, SysWithoutABackendStopsWithAMessage) {
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, so it does not depend on threads or state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::set_system(nullptr);
    // The text is a pattern looked for in what the dying process writes to stderr; the message has
    // to name the call that was forgotten.
    EXPECT_DEATH(platform::sys(), "set_system");
}

// ---- headless machine -------------------------------------------------------------------

TEST(Headless, ScreenKeysPaletteAndPrintedLines) {
    platform::HeadlessSystem h;
    // The program's side of the machine is used through the System interface, the test's side
    // through `h`; both names are one object.
    platform::System& s = h;
    EXPECT_EQ(s.pitch(), 640);
    ASSERT_EQ(h.screen().size(), 640u * 480u);
    std::uint8_t* screen = s.lock_screen();
    // The last pixel of the last row, which is only the last byte of the screen if rows are 640
    // bytes apart without padding.
    screen[640 * 479 + 639] = 9;
    s.unlock_screen();
    EXPECT_EQ(h.screen().back(), 9);
    // Unlocking the screen is what counts as showing a frame; taking the lock alone does not.
    EXPECT_EQ(h.presented(), 1);

    std::bitset<platform::KEY_COUNT> keys;
    keys.set(platform::KEY_SPACE).set(platform::KEY_UP);
    h.hold_keys(keys);
    // Plain scan codes work as well as the names: 57 is the space bar and 72 the up arrow.
    EXPECT_TRUE(s.key_down(57));
    EXPECT_TRUE(s.key_down(72));
    EXPECT_FALSE(s.key_down(platform::KEY_ESCAPE));
    // Codes run from 0 to 127. Anything outside must read as not held, since the game may ask for
    // any int and an unchecked index would leave the bitset.
    EXPECT_FALSE(s.key_down(-1));
    EXPECT_FALSE(s.key_down(128));

    s.set_palette(5, 0x00200000);
    s.set_palette(256, 0x003F3F3F);  // out of range: ignored
    s.set_palette(-1, 0x003F3F3F);
    EXPECT_EQ(h.palette()[5].b, 129);
    EXPECT_EQ(h.palette_entries()[5], 0x00200000u);
    // Entry 255 is where a 256 pinned to the range or a -1 cut to a byte would land; red would
    // then be 255.
    EXPECT_EQ(h.palette()[255].r, 0);

    s.print_line("error allocating memory");
    ASSERT_EQ(h.printed().size(), 1u);
    EXPECT_EQ(h.printed()[0], "error allocating memory");
}

TEST(Headless, EachFrameWaitAdvancesTheClockOneSixtieth) {
    platform::HeadlessSystem h;
    platform::System& s = h;
    EXPECT_EQ(s.timer(), 0.0);
    // The argument is the caller's previous reading, and the wait returns the new one, at least
    // 1/60 after it.
    const double t1 = s.wait_frame(0.0f);
    EXPECT_EQ(t1, 1.0 / 60.0);
    EXPECT_EQ(s.timer(), t1);
    // A start long past still costs only one step: the machine never runs late.
    double t = t1;
    for (int i = 0; i < 10; ++i) t = s.wait_frame(0.0f);
    // Eleven waits in all. Adding 1/60 again and again gathers rounding errors, so the sum is
    // compared with a tolerance.
    EXPECT_NEAR(t, 11.0 / 60.0, 1e-12);
    s.pause_ms(1000);  // pauses take no virtual time
    EXPECT_EQ(s.timer(), t);
}

// The frame loop keeps its previous reading as a float32. Whatever way that float rounds,
// each wait must return a reading at least 1/60 after it, and a steady run must show 60 on
// the frame-rate counter, computed here as the loop computes it. (Past about 16384 s the
// float's rounding lengthens frames for real, as with the SDL clock: the game's own limit.)
TEST(Headless, FrameRateCounterReadsSixtyAtAnyClock) {
    for (double origin : {0.0, 5.0, 1500.0, 9000.0}) {
        SCOPED_TRACE(origin);
        platform::HeadlessSystem h;
        platform::System& s = h;
        // Claiming a previous reading just short of `origin` makes the clock jump there in one
        // wait, instead of stepping through as many as 540000 frames for 9000 s.
        float start = static_cast<float>(s.wait_frame(static_cast<float>(origin - 1.0 / 60.0)));
        while (s.timer() < origin) start = static_cast<float>(s.wait_frame(start));
        // nearbyint rounds halves to even in the default rounding mode, so an elapsed 2.5 counts
        // as 2 and a window closes just after it.
        auto round_even = [](double v) { return static_cast<int>(std::nearbyint(v)); };
        int frames = 0, fps = 0, stime = round_even(s.timer());
        std::vector<int> windows;
        // 1200 frames are 20 seconds, enough for at least five windows of about 3 seconds.
        for (int f = 0; f < 60 * 20; ++f) {
            ++frames;
            const int elapsed = round_even(s.timer() - stime);
            // `stime` is a rounded time, so the windows are uneven at first. From about 0 the
            // first closes soon after 2.5 s, where some 150 frames over 3 read about 50. `stime`
            // then becomes 3, the next closes after 5.5 s, and its 180 frames over 3 read 60.
            if (elapsed > 2) {
                fps = round_even(static_cast<double>(frames) / elapsed);
                windows.push_back(fps);
                stime = round_even(s.timer());
                frames = 0;
            }
            const double before = s.timer();
            const double now = s.wait_frame(start);
            ASSERT_GE(now - static_cast<double>(start), 1.0 / 60.0);
            // Off 1/60 by at most the float's rounding of `start`, never a second step.
            const double slack = std::nextafter(start, INFINITY) - start;
            // The slack is the gap between `start` and the next float. Near 9000 s that is 2^-10,
            // about 0.001 s, far less than a second step of 0.0167 s would add.
            ASSERT_NEAR(now - before, 1.0 / 60.0, slack) << "frame " << f;
            // Narrowed to float on purpose: this rounding is what the test is about, and keeping
            // the double would hide it.
            start = static_cast<float>(now);
        }
        ASSERT_GE(windows.size(), 5u);
        // Begins at 1 because the first window is the short one that reads low.
        for (std::size_t i = 1; i < windows.size(); ++i) EXPECT_EQ(windows[i], 60) << "window " << i;
    }
}

TEST(Headless, WaitNeverSpinsOnAStartFarAheadOrUndefined) {
    platform::HeadlessSystem h;
    platform::System& s = h;
    const double t = s.wait_frame(1e30f);
    // Near 1e30 neighbouring doubles lie about 1.4e14 apart, so a sixtieth of a second is lost
    // there. The check can only ask that the clock reached the start it was given.
    EXPECT_GE(t - 1e30, 1.0 / 60.0 - 1e14);  // jumped there, in one call
    platform::HeadlessSystem g;
    // Infinity and NaN are ignored and cost one ordinary step. Taking either over would spoil the
    // clock for good; the second call shows that it goes on from 1/60 to 2/60.
    EXPECT_EQ(g.wait_frame(std::numeric_limits<float>::infinity()), 1.0 / 60.0);
    EXPECT_EQ(g.wait_frame(std::numeric_limits<float>::quiet_NaN()), 2.0 / 60.0);
}

// ---- key scripts ---------------------------------------------------------------------

TEST(KeyScript, HoldsEachLinesKeysUntilTheNext) {
    const auto script = platform::KeyScript::parse(
        "# warm up\n"
        "\n"
        "10 right\n"
        "20 space, UP  right   # fire while climbing\n"
        "30 -\n"
        "40 1\t57,80\r\n"
        "50 m N\n",
        "keys.txt");
    // Seven lines but five steps: the comment and the blank line make none.
    ASSERT_EQ(script.steps().size(), 5u);
    using K = std::bitset<platform::KEY_COUNT>;
    // Nothing is held before the first step, so a script need not begin at frame 1.
    EXPECT_EQ(script.keys_at(1), K());
    EXPECT_EQ(script.keys_at(9), K());
    EXPECT_EQ(script.keys_at(10), K().set(platform::KEY_RIGHT));
    EXPECT_EQ(script.keys_at(19), K().set(platform::KEY_RIGHT));
    // Commas and blanks both separate keys, case does not matter, and a comment may follow the
    // keys. A step replaces the held set and does not add to it, which is why `right` is named
    // again.
    EXPECT_EQ(script.keys_at(20), K().set(platform::KEY_SPACE).set(platform::KEY_UP).set(platform::KEY_RIGHT));
    EXPECT_EQ(script.keys_at(35), K());
    EXPECT_EQ(script.keys_at(49), K().set(1).set(57).set(80));
    // The last step holds without end; the script's steps alone do not say when a run stops.
    EXPECT_EQ(script.keys_at(1000000), K().set(platform::KEY_M).set(platform::KEY_N));
    // A script without steps is valid and holds nothing.
    EXPECT_TRUE(platform::KeyScript::parse("# nothing\n", "empty").steps().empty());
}

TEST(KeyScript, MalformedLinesNameTheFileAndLine) {
    const struct { const char* text; const char* says; } cases[] = {
        {"10 up\n10 down\n", "line 2: frame 10 does not come after frame 10"},
        {"10 up\n5 down\n", "line 2: frame 5"},
        {"0 up\n", "line 1: frame 0 is before frame 1"},
        {"-3 up\n", "line 1: frame -3"},
        {"x up\n", "line 1: \"x\" is not a frame number"},
        {"12a up\n", "is not a frame number"},
        {"99999999999999999999999 up\n", "is not a frame number"},
        {"\n\n7\n", "line 3: no keys"},
        {"7 jump\n", "line 1: unknown key \"jump\""},
        {"7 128\n", "unknown key \"128\""},
        {"7 - space\n", "unknown key \"-\""},
        {"# a\n7 up #\n8 up,,left -1\n", "line 3: unknown key \"-1\""},
        // A step holds each key at most once: a frame and 128 keys, no more.
        {"7 up space UP\n", "line 1: key \"UP\" named twice at frame 7"},
        {"7 1 01\n", "line 1: key \"01\" named twice at frame 7"},
    };
    for (const auto& c : cases) {
        try {
            platform::KeyScript::parse(c.text, "run.keys");
            // Reached only if the parse did not throw. It records the failure and lets the loop go
            // on, so one accepted line does not hide the others.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const platform::DataError& e) {
            EXPECT_EQ(e.file(), "run.keys");
            EXPECT_NE(std::string(e.what()).find(std::string("run.keys: ")), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Every key once is the longest step; one word more is refused, however many follow (a line of
// millions of words is refused without holding them all).
TEST(KeyScript, AStepHoldsEachKeyAtMostOnce) {
    std::string all = "7";
    // Writes the codes 0 to 127 as plain numbers, which together with the frame makes 129 words.
    for (int code = 0; code < platform::KEY_COUNT; ++code) {
        all += ' ';
        all += std::to_string(code);
    }
    EXPECT_EQ(platform::KeyScript::parse(all + "\n", "k").steps().at(0).keys.count(), 128u);
    std::string one_more = all, endless = all;
    // The 5 is a repeat as well as the 130th word. The expected message is the one about the
    // number of words, so the limit has to be applied before repeats are looked for.
    one_more += " 5\n";
    // Room for a million times the 3 bytes of " up", to spare the string growing again and again.
    endless.reserve(all.size() + 3000000);
    for (int i = 0; i < 1000000; ++i) endless += " up";
    for (const std::string* text : {&one_more, &endless}) {
        try {
            platform::KeyScript::parse(*text, "k");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DataError& e) {
            EXPECT_STREQ(e.what(), "k: line 1: more than 129 words (a frame and each of the 128 keys at most once)");
        }
    }
}

TEST(KeyScript, BadInputIsQuotedShortAndEscaped) {
    using namespace std::string_literals;
    const struct { std::string text, message; } cases[] = {
        // A 10 MB word makes a short line, not a 10 MB one.
        {"7 " + std::string(10 << 20, 'k') + "\n",
         "run.keys: line 1: unknown key \"" + std::string(40, 'k') + "\"... (10485760 bytes) (escape,"},
        {"\x1b[2J\x07 up\n", "run.keys: line 1: \"\\x1b[2J\\x07\" is not a frame number"},
        {"7 up\0down\n"s, "run.keys: line 1: unknown key \"up\\x00down\" (escape,"},
        {"# seed \x1b]0;pwned\x07\n", "run.keys: line 1: the seed \"\\x1b]0;pwned\\x07\" is not"},
    };
    for (const auto& c : cases) {
        try {
            platform::KeyScript::parse(c.text, "run.keys");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DataError& e) {
            const std::string what = e.what();
            // Only the start is compared, because the list of known keys that follows an unknown
            // one is not what this test is about. The length and the forbidden bytes are checked
            // on the whole message.
            EXPECT_EQ(what.substr(0, c.message.size()), c.message);
            EXPECT_LT(what.size(), 200u);
            // The NUL is appended as a character of its own, so the search set really contains it
            // beside escape, bell and line break.
            EXPECT_EQ(what.find_first_of("\x1b\x07\n"s + '\0'), std::string::npos) << what;
        }
    }
}

TEST(KeyScript, HeaderGivesSeedAndFrames) {
    // The header need not be the first line: it may follow other comments and be indented, as long
    // as no step comes before it.
    const auto both = platform::KeyScript::parse("# a flight\n  # seed 2027 frames 700\n1 -\n", "r.keys");
    EXPECT_EQ(both.seed(), 2027u);
    EXPECT_EQ(both.frames(), 700);
    EXPECT_EQ(both.steps().size(), 1u);
    const auto frames_only = platform::KeyScript::parse("#frames 9\n", "r.keys");
    // A part the header does not give stays empty and is not set to 0, since 0 is itself a valid
    // seed.
    EXPECT_FALSE(frames_only.seed());
    EXPECT_EQ(frames_only.frames(), 9);
    // After other text on the line it is an ordinary comment.
    const auto late = platform::KeyScript::parse("1 - # seed 3\n", "r.keys");
    EXPECT_FALSE(late.seed());
    EXPECT_FALSE(late.frames());
    EXPECT_TRUE(late.warnings().empty());
    // One that only looks like a header is a comment, and said so; one that is no number is not.
    const auto like = platform::KeyScript::parse("# Seed 5 frames 10\n# seeds 5\n#frame 9\n# frame rate 9\n1 -\n"
                                                 "# Frames 3\n", "r.keys");
    EXPECT_FALSE(like.seed());
    EXPECT_FALSE(like.frames());
    ASSERT_EQ(like.warnings().size(), 3u);
    EXPECT_EQ(like.warnings()[0], "r.keys: line 1: \"# Seed 5 frames 10\" is read as a comment, not as the header "
                                  "\"# seed N frames N\"");
    EXPECT_EQ(like.warnings()[2].substr(0, 16), "r.keys: line 3: ");
    // The seed may be any 32-bit unsigned number, the frame count 1 to 2147483647. Each may be
    // given once in the whole script, so a second header line that repeats `frames` is refused
    // even with the same value.
    const struct { const char* text; const char* message; } bad[] = {
        {"# seed\n", "r.keys: line 1: the header wants \"seed N\" and \"frames N\" in pairs"},
        {"\n# seed -1\n", "r.keys: line 2: the seed \"-1\" is not a whole number from 0 to 4294967295"},
        {"# seed 4294967296\n", "r.keys: line 1: the seed \"4294967296\" is not a whole number from 0 to 4294967295"},
        {"# frames 0\n", "r.keys: line 1: the frame count \"0\" is not a whole number above 0"},
        {"# seed 1 speed 2\n", "r.keys: line 1: the header knows \"seed\" and \"frames\", not \"speed\""},
        {"# frames 2147483648\n", "r.keys: line 1: the frame count \"2147483648\" is above the largest, 2147483647"},
        {"# frames 9223372036854775807\n", "r.keys: line 1: the frame count \"9223372036854775807\" is above the"},
        {"# frames 99999999999999999999999\n", "r.keys: line 1: the frame count \"99999999999999999999999\" is above"},
        {"# seed 1 seed 1\n", "r.keys: line 1: the header gives \"seed\" twice"},
        {"# frames 5\n# seed 2 frames 5\n", "r.keys: line 2: the header gives \"frames\" twice"},
        {"1 -\n# seed 4 frames 5\n", "r.keys: line 2: a header after the first step (it belongs before frame 1)"},
    };
    for (const auto& c : bad) {
        try {
            platform::KeyScript::parse(c.text, "r.keys");
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const platform::DataError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, std::strlen(c.message)), c.message);
        }
    }
}

// What a recording writes reads back as the same seed, length and held keys, whatever keys they
// are: named ones, scan codes without a name, none at all, several at once.
TEST(KeyScript, FormatReadsBackAsTheSameScript) {
    using platform::KeyScript;
    auto keys = [](std::initializer_list<int> codes) {
        std::bitset<platform::KEY_COUNT> k;
        for (int c : codes) k.set(static_cast<std::size_t>(c));
        return k;
    };
    const std::vector<KeyScript::Step> steps = {
        {1, keys({})},
        {112, keys({platform::KEY_UP, platform::KEY_SPACE})},
        {113, keys({0, 30, 127, platform::KEY_LEFT})},
        {400, keys({})},
        {401, keys({platform::KEY_ESCAPE, platform::KEY_DOWN, platform::KEY_RIGHT, platform::KEY_M,
                    platform::KEY_N})},
    };
    // The largest seed and a note that contains header words. The note is harmless because they do
    // not stand at its start; read as a header it would make `seed` appear twice.
    const std::string text = KeyScript::format(4294967295u, 401, steps, "a note: seed 5 frames 6");
    EXPECT_EQ(text.substr(0, text.find('\n')), "# seed 4294967295 frames 401");
    const KeyScript back = KeyScript::parse(text, "recorded.keys");
    EXPECT_EQ(back.seed(), 4294967295u);
    EXPECT_EQ(back.frames(), 401);
    ASSERT_EQ(back.steps().size(), steps.size()) << text;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(back.steps()[i].frame, steps[i].frame) << text;
        EXPECT_EQ(back.steps()[i].keys, steps[i].keys) << text;
    }
    // Keys are written in rising scan code order, by name where there is one and by number
    // otherwise. That is why `left` stands between 30 and 127, and `n` before `m` in the check
    // below.
    EXPECT_NE(text.find("\n113 0 30 left 127\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n401 escape n m right down\n"), std::string::npos) << text;

    // What would not read back is refused: a note that reads as a header or spans lines, steps
    // that do not rise.
    EXPECT_THROW(KeyScript::format(1, 9, steps, "seed of a note"), std::logic_error);
    // Text after a line break would stand on a line of its own, where the parser would take it for
    // a step. A logic_error marks the caller's mistake, while a bad script read from a file gives
    // a DataError.
    EXPECT_THROW(KeyScript::format(1, 9, steps, "two\nlines"), std::logic_error);
    // Two steps at one frame would be refused when read back, as would the frame 0 below, so
    // format refuses them before anything is written.
    EXPECT_THROW(KeyScript::format(1, 9, {{2, keys({})}, {2, keys({})}}, ""), std::logic_error);
    EXPECT_THROW(KeyScript::format(1, 9, {{0, keys({})}}, ""), std::logic_error);
}

TEST(KeyScript, LoadReadsAFileAndRefusesAMissingOne) {
    ScratchDir dir("keys");
    const auto script = platform::KeyScript::load(dir.write("k.txt", std::string("3 escape\n")));
    EXPECT_TRUE(script.keys_at(3).test(platform::KEY_ESCAPE));
    // A missing script throws, unlike TextReader::open, which returns false for a missing file.
    EXPECT_THROW(platform::KeyScript::load(dir.path("missing.txt")), platform::DataError);
}

// A huge file is refused by its size before anything is read (the files here are sparse: they
// take no room on the disk and are refused at once).
TEST(Files, FilesReadWholeAreRefusedAboveTheBoundOfTheirKind) {
    ScratchDir dir("huge");
    const std::string keys = dir.write("huge.keys", std::string("1 up\n"));
    // One byte above the bound, so a limit that is off by one is noticed. The file begins with a
    // valid step, which leaves its size as the only reason to refuse it.
    std::filesystem::resize_file(keys, platform::MAX_KEY_SCRIPT_BYTES + 1);
    try {
        platform::KeyScript::load(keys);
        ADD_FAILURE() << "a key script above the bound was read";
    } catch (const platform::DataError& e) {
        EXPECT_EQ(std::string(e.what()), keys + ": is 16777217 bytes; a file of its kind may hold at most 16777216");
    }

    const std::string map = dir.write("huge.map", std::string("1,2,3\n"));
    // The 2 is made 64 bits wide before the shift, since 2 << 30 is 2147483648 and does not fit an
    // int.
    std::filesystem::resize_file(map, std::uint64_t{2} << 30);
    platform::TextReader reader;
    // For a file that is there but too large, open throws and does not return false, so a caller
    // cannot mistake it for a missing one.
    EXPECT_THROW(reader.open(map), platform::DataError);
    EXPECT_THROW(platform::read_file(map), platform::DataError);
}
