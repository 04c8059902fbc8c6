// Page presentation: the Scale2x rule on named pictures, every vector form against the plain
// rule, the platform's pitch, and SCALE_2X's lock, write and unlock of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/present.h"
#include "src/SCREEN.h"
#include "support/page_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int SW = 640, SH = 480;

Bytes blank_page(std::uint8_t colour = 0) {
    Bytes page(PAGE_BYTES);
    fixture::format_page(page.data(), colour);
    return page;
}
std::uint8_t& px(Bytes& page, int x, int y) { return page[4 + static_cast<std::size_t>(y) * PAGE_W + x]; }

using Form = platform::cpu::Form;
constexpr Form PLAIN = Form::PLAIN;

// The page doubled by platform::scale_2x in one form.
Bytes doubled(Form form, const Bytes& page, int pitch = SW) {
    Bytes screen(static_cast<std::size_t>(pitch) * SH, 0xEE);
    platform::cpu::use(form);
    platform::scale_2x(page.data(), screen.data(), pitch);
    platform::cpu::use(platform::cpu::best());
    return screen;
}

// The 2x2 block of page pixel (x, y) on a 640-wide screen: top-left, top-right, bottom-left,
// bottom-right.
std::array<int, 4> block(const Bytes& screen, int x, int y) {
    auto at = [&](int sx, int sy) { return int{screen[static_cast<std::size_t>(sy) * SW + sx]}; };
    return {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)};
}
using Block = std::array<int, 4>;

// Every vector form this machine can run, by name.
std::vector<std::pair<std::string, Form>> forms() {
    std::vector<std::pair<std::string, Form>> f;
    for (int i = 1; i <= static_cast<int>(platform::cpu::best()); ++i)
        f.emplace_back(platform::cpu::name(static_cast<Form>(i)), static_cast<Form>(i));
    return f;
}

// ---- the rule itself, on the plain form --------------------------------------------------------

TEST(Scale2x, OneColourPageDoublesToOneColourScreen) {
    for (const int c : {0, 1, 0x7F, 0xFF}) {
        const Bytes screen = doubled(PLAIN, blank_page(static_cast<std::uint8_t>(c)));
        // The header's last byte and the spare byte are 0: only the first and last blocks
        // see them, and one unequal neighbour alone cannot change a corner.
        EXPECT_EQ(screen, Bytes(static_cast<std::size_t>(SW) * SH, static_cast<std::uint8_t>(c))) << c;
    }
}

TEST(Scale2x, SinglePixelBecomesABlockAndItsNeighboursStay) {
    Bytes page = blank_page();
    px(page, 100, 50) = 9;
    const Bytes screen = doubled(PLAIN, page);
    EXPECT_EQ(block(screen, 100, 50), (Block{9, 9, 9, 9}));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(block(screen, 100 + dx, 50 + dy), (Block{0, 0, 0, 0})) << dx << "," << dy;
            }
}

TEST(Scale2x, DiagonalStaircaseIsSmoothed) {
    Bytes page = blank_page();
    for (int i = 0; i < 20; ++i) px(page, 50 + i, 30 + i) = 6;
    const Bytes screen = doubled(PLAIN, page);
    // Pixel (x + 1, y) beside the step: D and H are 6, B and F are 0 -> its bottom-left is 6.
    EXPECT_EQ(block(screen, 51, 30), (Block{0, 0, 6, 0}));
    // Pixel (x, y + 1) below the step: B and F are 6 -> its top-right is 6.
    EXPECT_EQ(block(screen, 50, 31), (Block{0, 6, 0, 0}));
    // The step pixels themselves keep their blocks.
    EXPECT_EQ(block(screen, 55, 35), (Block{6, 6, 6, 6}));
}

TEST(Scale2x, NeighboursRunOnAcrossRowEndsIntoHeaderAndSpareByte) {
    // The left neighbour of a row's first pixel is the last pixel of the row above.
    Bytes page = blank_page();
    px(page, 319, 0) = 4;  // D of (0, 1)
    px(page, 0, 0) = 4;    // B of (0, 1)
    EXPECT_EQ(block(doubled(PLAIN, page), 0, 1), (Block{4, 0, 0, 0}));

    // The right neighbour of a row's last pixel is the first pixel of the row below.
    page = blank_page();
    px(page, 0, 101) = 5;    // F of (319, 100)
    px(page, 319, 101) = 5;  // H of (319, 100)
    EXPECT_EQ(block(doubled(PLAIN, page), 319, 100), (Block{0, 0, 0, 5}));

    // Pixel (0, 0): D is the header's last byte (0 for a 320x240 page); above row 0, B
    // counts as E itself.
    page = blank_page(3);
    px(page, 0, 1) = 0;  // H
    EXPECT_EQ(block(doubled(PLAIN, page), 0, 0), (Block{3, 3, 0, 3}));  // D = H
    page[3] = 3;  // were that byte 3, D = F: plainly doubled
    EXPECT_EQ(block(doubled(PLAIN, page), 0, 0), (Block{3, 3, 3, 3}));

    // Pixel (319, 239): F is the spare byte; below row 239, H counts as E itself.
    page = blank_page();
    px(page, 319, 238) = 8;  // B
    px(page, 318, 239) = 8;  // D
    EXPECT_EQ(block(doubled(PLAIN, page), 319, 239), (Block{8, 0, 0, 0}));
    page[PAGE_BYTES - 1] = 8;  // were the spare byte 8, F = D: plainly doubled
    EXPECT_EQ(block(doubled(PLAIN, page), 319, 239), (Block{0, 0, 0, 0}));
}

TEST(Scale2x, TopAndBottomRowsSeeOnlyTheirSideNeighbours) {
    // With B (row 0) or H (row 239) standing in as E, a corner on the outer side never takes
    // a neighbour; the inner side still follows the rule.
    Bytes page = blank_page();
    px(page, 10, 0) = 2;  // E; D, F, H are 0
    EXPECT_EQ(block(doubled(PLAIN, page), 10, 0), (Block{2, 2, 2, 2}));
    px(page, 11, 0) = 7;  // F = 7, D = 0, H = 0 -> D = H: bottom-left takes D
    EXPECT_EQ(block(doubled(PLAIN, page), 10, 0), (Block{2, 2, 0, 2}));
    page = blank_page();
    px(page, 10, 239) = 2;
    px(page, 11, 239) = 7;
    EXPECT_EQ(block(doubled(PLAIN, page), 10, 239), (Block{0, 2, 2, 2}));
}

// ---- every form gives the plain rule's output -------------------------------------------------

TEST(Scale2x, EveryFormMatchesThePlainRule) {
    std::vector<std::pair<std::string, Bytes>> pages;
    std::mt19937 rng(1234);
    // Random pages of 2, 3 and 256 colours (few colours make neighbours agree often), with
    // the header's last byte and the spare byte random too, as the run of bytes reads them.
    for (const int colours : {2, 3, 256}) {
        for (int n = 0; n < 3; ++n) {
            Bytes page = blank_page();
            for (std::size_t i = 3; i < PAGE_BYTES; ++i) page[i] = static_cast<std::uint8_t>(rng() % colours);
            pages.emplace_back("random, " + std::to_string(colours) + " colours", page);
        }
    }
    pages.emplace_back("one colour", blank_page(0x42));
    Bytes single = blank_page();
    px(single, 0, 0) = 1;
    px(single, 319, 239) = 2;
    px(single, 160, 120) = 3;
    pages.emplace_back("single pixels, first and last", single);
    Bytes stairs = blank_page();
    for (int i = 0; i < 240; ++i) px(stairs, i, i) = px(stairs, 319 - i, i) = 5;
    pages.emplace_back("diagonal staircases", stairs);
    Bytes stripes = blank_page();
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x) px(stripes, x, y) = static_cast<std::uint8_t>(((x / 16) + y) & 1);
    pages.emplace_back("stripes on the vector width", stripes);

    for (const auto& [what, page] : pages) {
        const Bytes want = doubled(PLAIN, page);
        for (const auto& [name, form] : forms()) {
            const Bytes got = doubled(form, page);
            long first = -1;
            for (std::size_t i = 0; i < got.size() && first < 0; ++i)
                if (got[i] != want[i]) first = static_cast<long>(i);
            EXPECT_EQ(first, -1) << name << " on " << what << ": first difference at screen ("
                                 << first % SW << ", " << first / SW << ")";
        }
    }
}

TEST(Scale2x, RowsFollowAWiderPitchAndLeaveThePaddingAlone) {
    Bytes page = blank_page();
    std::mt19937 rng(7);
    for (int i = 0; i < PAGE_W * PAGE_H; ++i) page[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng() % 3 + 1);
    const Bytes narrow = doubled(PLAIN, page);
    constexpr int PITCH = 704;
    std::vector<std::pair<std::string, Form>> all = forms();
    all.emplace_back("plain", PLAIN);
    for (const auto& [name, form] : all) {
        SCOPED_TRACE(name);
        const Bytes wide = doubled(form, page, PITCH);
        for (int y = 0; y < SH; ++y) {
            const auto row = wide.begin() + static_cast<long>(y) * PITCH;
            ASSERT_TRUE(std::equal(row, row + SW, narrow.begin() + static_cast<long>(y) * SW)) << "row " << y;
            ASSERT_TRUE(std::all_of(row + SW, row + PITCH, [](std::uint8_t b) { return b == 0xEE; })) << "row " << y;
        }
        // A pitch that cannot hold a row is refused outright rather than overlapping rows.
        const Bytes untouched = doubled(form, page, SW - 1);
        EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
}

// ---- SCALE_2X on the platform's screen ---------------------------------------------------------

TEST(Scale2x, PresentsThePageOnTheLockedScreen) {
    platform::HeadlessSystem machine;
    platform::set_system(&machine);
    Bytes page = blank_page();
    for (int i = 0; i < 30; ++i) px(page, 100 + i, 20 + i) = 12;
    std::uint8_t* header = page.data();
    SCALE_2X(header);
    EXPECT_EQ(machine.presented(), 1);
    EXPECT_EQ(machine.screen(), doubled(PLAIN, page));
    EXPECT_EQ(header, page.data());
}

} // namespace
