// The game's own blitters: clipping against the 320x240 page, and their pixel rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/SCREEN.h"
#include "src/SPRITE.h"
#include "support/guarded_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using Page = GuardedPage;

// A w x h image whose pixel (x, y) is non-zero and tells its place, with a hole (colour 0)
// wherever (x + 2y) % 5 == 0.
Bytes sprite(int w, int h) {
    Bytes b(platform::image_bytes(w, h));
    platform::write_image_header(b.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[4 + static_cast<std::size_t>(y) * w + x] =
                (x + 2 * y) % 5 == 0 ? 0 : static_cast<std::uint8_t>(((x * 13 + y * 7) % 255) + 1);
    return b;
}

// What a blitter must leave: every non-zero image pixel that lands on the page goes through
// `rule`; nothing else changes. Written pixel by pixel, with no clipping arithmetic.
template <class Rule>
Bytes expected(const Bytes& page, std::int64_t sx, std::int64_t sy, const Bytes& image, Rule rule) {
    Bytes out = page;
    const int w = platform::image_width(image.data()), h = platform::image_height(image.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::int64_t px = sx + x, py = sy + y;
            const std::uint8_t s = image[4 + static_cast<std::size_t>(y) * w + x];
            if (px < 0 || py < 0 || px >= PAGE_W || py >= PAGE_H || s == 0) continue;
            std::uint8_t& d = out[static_cast<std::size_t>(py * PAGE_W + px)];
            d = rule(s, d);
        }
    return out;
}

// Index of the first pixel where two pages differ, -1 when they are the same.
long first_difference(const Bytes& a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

std::uint8_t trans_rule(std::uint8_t s, std::uint8_t d) {
    return static_cast<std::uint8_t>((s & 0xF0) + ((s & 15) + (d & 15)) / 2);
}

struct Placement {
    const char* what;
    std::int32_t x, y;
    int w, h;
    bool draws;
};

const std::vector<Placement> PLACEMENTS = {
    {"inside", 100, 50, 10, 7, true},
    {"over the left edge: columns 3-9 at 0-6", -3, 20, 10, 4, true},
    {"over the right edge: columns 0-4 at 315-319", 315, 20, 10, 4, true},
    {"over the top edge", 40, -5, 6, 8, true},
    {"over the bottom edge", 40, 236, 6, 8, true},
    {"over a corner", -4, -4, 9, 9, true},
    {"over the far corner", 316, 237, 9, 9, true},
    {"taller than the page, over top and bottom", 12, -30, 3, 300, true},
    {"wider than the page, over left and right", -50, 100, 400, 2, true},
    {"just right of the page", 320, 10, 5, 5, false},
    {"just below the page", 10, 240, 5, 5, false},
    {"wholly left: SX1 + W = 0", -5, 10, 5, 5, false},
    {"wholly above: SY1 + H = 0", 10, -5, 5, 5, false},
    {"far off to the left", INT_MIN, 0, 5, 5, false},
    {"far off above", 0, INT_MIN, 5, 5, false},
    {"far off to the right", INT_MAX, INT_MAX, 5, 5, false},
    {"an image of no pixels", 10, 10, 0, 0, false},
};

TEST_F(Page, SilhouetteClipsOnceAndPaintsOnlyTheVisiblePart) {
    for (const Placement& p : PLACEMENTS) {
        SCOPED_TRACE(p.what);
        reset();
        const Bytes image = sprite(p.w, p.h);
        const Bytes before = pixels();
        SPRITE_COLOR(p.x, p.y, 0x10F, image.data());  // only the low 8 bits count: colour 15
        const Bytes want = expected(before, p.x, p.y, image, [](std::uint8_t, std::uint8_t) { return std::uint8_t{15}; });
        EXPECT_EQ(first_difference(pixels(), want), -1);
        EXPECT_EQ(pixels() != before, p.draws);
    }
}

TEST_F(Page, TranslucentDrawClipsTheSameWay) {
    for (const Placement& p : PLACEMENTS) {
        SCOPED_TRACE(p.what);
        reset();
        const Bytes image = sprite(p.w, p.h);
        const Bytes before = pixels();
        SPRITE_TRANS(p.x, p.y, image.data());
        EXPECT_EQ(first_difference(pixels(), expected(before, p.x, p.y, image, trans_rule)), -1);
        EXPECT_EQ(pixels() != before, p.draws);
    }
}

TEST_F(Page, ClippedColumnsAreTheRightOnes) {
    // Columns 3 to 9 of a 10-wide image at SX1 = -3 land on page columns 0 to 6.
    Bytes row(platform::image_bytes(10, 1));
    platform::write_image_header(row.data(), 10, 1);
    for (int x = 0; x < 10; ++x) row[4 + x] = static_cast<std::uint8_t>(x + 1);
    SPRITE_COLOR(-3, 0, 0, row.data());  // colour 0 paints too: it is a colour like any other
    for (int x = 0; x < 7; ++x) EXPECT_EQ(SCREEN_BUFFER_PTR[x], 0) << x;
    EXPECT_EQ(SCREEN_BUFFER_PTR[7], background(7, 0));

    SPRITE_TRANS(315, 1, row.data());  // columns 0 to 4 at 315 to 319: ramp 0, shades averaged
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(SCREEN_BUFFER_PTR[PAGE_W + 315 + x], trans_rule(static_cast<std::uint8_t>(x + 1), background(315 + x, 1)));
    EXPECT_EQ(SCREEN_BUFFER_PTR[2 * PAGE_W], background(0, 2)) << "nothing wrapped into the next row";

    // A tall image over both edges starts at page row 0 with its row 30.
    Bytes tall(platform::image_bytes(1, 300));
    platform::write_image_header(tall.data(), 1, 300);
    for (int y = 0; y < 300; ++y) tall[4 + y] = static_cast<std::uint8_t>(y % 200 + 1);
    SPRITE_COLOR(100, -30, 7, tall.data());
    SPRITE_TRANS(101, -30, tall.data());
    for (int y = 0; y < PAGE_H; ++y) {
        EXPECT_EQ(SCREEN_BUFFER_PTR[y * PAGE_W + 100], 7);
        EXPECT_EQ(SCREEN_BUFFER_PTR[y * PAGE_W + 101] & 0xF0, ((y + 30) % 200 + 1) & 0xF0) << y;
    }
}

TEST_F(Page, TranslucentRuleKeepsTheSpritesRampAndAveragesShades) {
    struct Case {
        std::uint8_t sprite, page, result;
    };
    const Case cases[] = {
        {0x35, 0x1B, 0x38},  // (5 + 11) / 2 = 8
        {0x35, 0x1C, 0x38},  // (5 + 12) / 2 rounds down
        {0x25, 0x75, 0x25},  // same shade: the sprite's ramp, the shade kept
        {0xFF, 0x00, 0xF7},
        {0x0F, 0xFF, 0x0F},
        {0x00, 0x42, 0x42},  // a hole leaves the page
    };
    Bytes image(platform::image_bytes(1, 1));
    platform::write_image_header(image.data(), 1, 1);
    for (const Case& c : cases) {
        image[4] = c.sprite;
        SCREEN_BUFFER_PTR[0] = c.page;
        SPRITE_TRANS(0, 0, image.data());
        EXPECT_EQ(SCREEN_BUFFER_PTR[0], c.result) << std::hex << int(c.sprite) << " over " << int(c.page);
    }
}

TEST_F(Page, MissingImageDrawsNothing) {
    const Bytes before = pixels();
    SPRITE_COLOR(0, 0, 15, nullptr);
    SPRITE_TRANS(0, 0, nullptr);
    EXPECT_EQ(first_difference(pixels(), before), -1);
}

} // namespace
