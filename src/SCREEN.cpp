// SCREEN -- the page pointers and the Scale2x presentation of the page.
#include "src/SCREEN.h"

#include "platform/system.h"

std::uint8_t* SCREEN_BUFFER = nullptr;
std::uint8_t* SCREEN_BUFFER_PTR = nullptr;

void SCALE_2X(std::uint8_t*& IMAGE) {
    platform::sys().show_page(IMAGE);
}
