// platform/contact.h -- the vector routines behind the collision tests: the search for the first
// pixel where two 8-bit rasters are both solid, the sieve of boxes that may meet one box, and
// the map of which 8x8 cells of a band of pixels hold anything. Each has a plain form and
// vector forms (platform/cpu.h chooses); they answer the same whichever runs. They know nothing
// of the game's records: rasters are bytes, boxes are numbers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// The first position, row by row and each row left to right, of a `cols` x `rows` overlap
// where raster a (row starts `a_pitch` bytes apart) and raster b (`b_pitch` apart) are both
// not 0: its offset from b, row * b_pitch + col; -1 where there is none. Reads only the
// overlap's own bytes of each row.
std::int64_t first_solid_overlap(const std::uint8_t* a, std::int64_t a_pitch, const std::uint8_t* b,
                                 std::int64_t b_pitch, std::int64_t cols, std::int64_t rows);

// Boxes as the sieve holds them: [x0, x1] x [y0, y1], corners included.
struct SieveBox {
    std::int32_t x0, y0, x1, y1;
};
// Sets bit i of `bits` (bits[i / 64], bit i % 64) for every box i of `count` (a multiple of 4)
// held column by column in x0[], y0[], x1[], y1[] that meets `box`: not (box.x0 > x1 or
// x0 > box.x1, or the same in y). Other bits are left as they are.
void boxes_meeting(const std::int32_t* x0, const std::int32_t* y0, const std::int32_t* x1,
                   const std::int32_t* y1, std::size_t count, const SieveBox& box, std::uint64_t* bits);

// Bit c set where any pixel of the 8x8 cell of columns 8c..8c+7 in the 8 rows at `band` (row
// starts `pitch` bytes apart) is not 0; `width` is a multiple of 16, at most 512.
std::uint64_t filled_cells(const std::uint8_t* band, std::int64_t pitch, int width);

}  // namespace platform
