// SCREEN -- the page pointers and the Scale2x presentation of the page.
#include "src/SCREEN.h"

#include "platform/system.h"

std::uint8_t* SCREEN_BUFFER = nullptr;
std::uint8_t* SCREEN_BUFFER_PTR = nullptr;

void SCALE_2X(std::uint8_t*& IMAGE) {
    platform::sys().show_page(IMAGE);
}

// ---- the status area's energy bar ------------------------------------------------------
#include "platform/image.h"
#include "src/SHIP.h"
#include "src/numbers.h"

void SHIP_DRAW_ENERGY(SHIPTYPE& SHIP) {
    if (SCREEN_BUFFER == nullptr) return;
    platform::fill_box(SCREEN_BUFFER, 0, 200, PAGE_W - 1, PAGE_H - 1, 2);
    // 128 is full energy and a full bar 121 pixels wide. The right edge is a float corner,
    // rounded halves away from zero; below 0 the box runs leftward and clips to column 0.
    const float ENERGY = num::f32(static_cast<double>(SHIP.M_ENERGY) / 128.0);
    platform::fill_box(SCREEN_BUFFER, 0.0f, 230.0f, num::f32(120.0 * ENERGY), 239.0f, 14);
}
