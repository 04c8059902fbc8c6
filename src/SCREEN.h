// SCREEN -- the page every frame is drawn into and its presentation on the 640x480 screen
// (doubled with the Scale2x rule). The status area's energy bar is the ship's (SHIP.h).
// Owns the module-wide page pointers; reaches the platform's screen only inside SCALE_2X.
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

// Shows the page whose header IMAGE points at, doubled with the Scale2x rule, on the
// platform's screen (platform::System::show_page; the rule itself is platform::scale_2x).
void SCALE_2X(std::uint8_t*& IMAGE);
