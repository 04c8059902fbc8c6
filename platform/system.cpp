// platform/system.cpp -- the installed backend and the palette's 6-bit scaling.
#include "platform/system.h"

#include "platform/present.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
System* installed = nullptr;

std::uint8_t scale6(std::uint32_t component) {
    return static_cast<std::uint8_t>((component & 63u) * 255u / 63u);
}
} // namespace

Rgb palette_rgb(std::uint32_t entry) {
    return {scale6(entry), scale6(entry >> 8), scale6(entry >> 16)};
}

System& sys() {
    if (!installed) {
        // A programming error, not bad input: the entry installs a backend before anything.
        std::fputs("kestrel: platform::sys() called before set_system()\n", stderr);
        std::abort();
    }
    return *installed;
}

void set_system(System* system) { installed = system; }

void System::show_page(const std::uint8_t* page) {
    std::uint8_t* screen = lock_screen();
    if (screen && page) scale_2x(page, screen, pitch());
    unlock_screen();
}

} // namespace platform
