// SCREEN -- the page every frame is drawn into and its presentation on the 640x480 screen
// (doubled with the Scale2x rule). The status area's energy bar is the ship's (SHIP.h).
// Owns the module-wide page pointers; writes the platform's screen only inside SCALE_2X.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PAGE_W = 320;
constexpr int PAGE_H = 240;
// 4-byte image header, 320x240 pixels, one spare byte that stays 0.
constexpr std::size_t PAGE_BYTES = 4 + PAGE_W * PAGE_H + 1;

// The page's header (the target of all drawing through the platform) and its first pixel.
extern std::uint8_t* SCREEN_BUFFER;
extern std::uint8_t* SCREEN_BUFFER_PTR;

// Shows the page whose header IMAGE points at, doubled, on the platform's screen: locks it,
// writes all 480 rows with the platform's pitch, unlocks it (which presents the frame).
void SCALE_2X(std::uint8_t*& IMAGE);
// The doubling itself: page header at `page` (PAGE_BYTES readable), 640x480 written to
// `screen` with `pitch` bytes per row. Same result whichever vector unit the machine has.
// The neighbours are read as one run of bytes: the left neighbour of a row's first pixel is
// the last pixel of the row above (the header's last byte for pixel (0, 0)), the right one
// of a row's last pixel the first pixel of the row below (the spare byte for (319, 239)).
// Above row 0 and below row 239 the missing neighbour counts as equal to the pixel itself,
// so those rows are plainly doubled unless the left and right neighbours decide otherwise.
// A pitch below 640 cannot hold a row: nothing is written then.
void SCALE_2X_PAGE(const std::uint8_t* page, std::uint8_t* screen, int pitch);
// The plain one-pixel-at-a-time rule, kept as the reference the fast forms are tested against.
void SCALE_2X_REFERENCE(const std::uint8_t* page, std::uint8_t* screen, int pitch);
// The vector forms SCALE_2X_PAGE chooses between once, at its first call (for tests and
// benchmarks). SSE2 runs on every x86-64 machine; call the AVX2 form only where
// SCALE_2X_AVX2_SUPPORTED() says the machine has it.
void SCALE_2X_PAGE_SSE2(const std::uint8_t* page, std::uint8_t* screen, int pitch);
void SCALE_2X_PAGE_AVX2(const std::uint8_t* page, std::uint8_t* screen, int pitch);
bool SCALE_2X_AVX2_SUPPORTED();
