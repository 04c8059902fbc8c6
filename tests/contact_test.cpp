// The collision rows of platform/contact.h in every form against the rules written out pixel
// by pixel and box by box, on random rasters and boxes: the first solid pair (leftmost in the
// topmost row, reading nothing outside the overlap), the boxes meeting a box, the cells of a band.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/contact.h"
#include "support/cpu_forms.h"

namespace {

TEST(Contact, FirstSolidOverlapIsTheTopmostRowsLeftmostPair) {
    std::mt19937 rng(41);
    fixture::in_every_form([&](platform::cpu::Form) {
        for (int trial = 0; trial < 20000; ++trial) {
            // Widths 1 to 40 cover the pixel, two-row, half and whole-vector paths; sparse
            // rasters put the first pair anywhere, or nowhere.
            const int cols = 1 + static_cast<int>(rng() % 40), rows = 1 + static_cast<int>(rng() % 9);
            const int a_pitch = cols + static_cast<int>(rng() % 5), b_pitch = cols + static_cast<int>(rng() % 300);
            const unsigned solid = 2 + rng() % 30;
            std::vector<std::uint8_t> a(static_cast<std::size_t>(a_pitch) * rows), b(static_cast<std::size_t>(b_pitch) * rows);
            // Outside the overlap every byte is solid: a form that reads past it finds a false pair.
            for (auto& p : a) p = 1;
            for (auto& p : b) p = 1;
            std::int64_t want = -1;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    std::uint8_t& pa = a[static_cast<std::size_t>(y) * a_pitch + x];
                    std::uint8_t& pb = b[static_cast<std::size_t>(y) * b_pitch + x];
                    pa = rng() % solid == 0 ? static_cast<std::uint8_t>(1 + rng() % 255) : 0;
                    pb = rng() % 2 == 0 ? static_cast<std::uint8_t>(1 + rng() % 255) : 0;
                    if (want < 0 && pa != 0 && pb != 0) want = std::int64_t{y} * b_pitch + x;
                }
            ASSERT_EQ(platform::first_solid_overlap(a.data(), a_pitch, b.data(), b_pitch, cols, rows), want)
                << cols << "x" << rows << ", trial " << trial;
        }
    });
}

TEST(Contact, BoxesMeetingSetsTheBitOfEveryBoxThatTouches) {
    std::mt19937 rng(42);
    auto coordinate = [&] { return static_cast<std::int32_t>(rng() % 64) - 32; };
    fixture::in_every_form([&](platform::cpu::Form) {
        for (int trial = 0; trial < 2000; ++trial) {
            const std::size_t count = 4 * (1 + rng() % 40);
            std::vector<std::int32_t> x0(count), y0(count), x1(count), y1(count);
            std::vector<std::uint64_t> want((count + 63) / 64, 0), bits(want.size(), 0);
            const platform::SieveBox box{coordinate(), coordinate(), coordinate(), coordinate()};
            for (std::size_t i = 0; i < count; ++i) {
                x0[i] = coordinate(), y0[i] = coordinate(), x1[i] = coordinate(), y1[i] = coordinate();
                if (!(box.x0 > x1[i] || x0[i] > box.x1 || box.y0 > y1[i] || y0[i] > box.y1))
                    want[i / 64] |= std::uint64_t{1} << (i % 64);
            }
            // Bits already set stay set.
            bits[0] |= 1;
            want[0] |= 1;
            platform::boxes_meeting(x0.data(), y0.data(), x1.data(), y1.data(), count, box, bits.data());
            ASSERT_EQ(bits, want) << count << " boxes, trial " << trial;
        }
    });
}

TEST(Contact, FilledCellsMarksEveryCellWithAPixel) {
    std::mt19937 rng(43);
    fixture::in_every_form([&](platform::cpu::Form) {
        for (int trial = 0; trial < 2000; ++trial) {
            const int width = 16 * (1 + static_cast<int>(rng() % 32)), pitch = width + static_cast<int>(rng() % 20);
            // Rows past the band are solid: a form that reads a ninth row marks too much.
            std::vector<std::uint8_t> band(static_cast<std::size_t>(pitch) * 9, 0);
            for (int x = 0; x < pitch; ++x) band[static_cast<std::size_t>(8) * pitch + x] = 9;
            std::uint64_t want = 0;
            for (unsigned n = rng() % 6; n > 0; --n) {
                const int x = static_cast<int>(rng() % width), y = static_cast<int>(rng() % 8);
                band[static_cast<std::size_t>(y) * pitch + x] = static_cast<std::uint8_t>(1 + rng() % 255);
                want |= std::uint64_t{1} << (x / 8);
            }
            ASSERT_EQ(platform::filled_cells(band.data(), pitch, width), want) << "width " << width;
        }
    });
}

} // namespace
