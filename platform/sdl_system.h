// platform/sdl_system.h -- the real window: SDL2, 640x480, titled "Kestrel", fixed size.
// The only header of the project through which SDL is reached (SDL itself stays in the .cpp).
#pragma once
#include <memory>
#include <string>

#include "platform/system.h"

namespace platform {

// Opens the window. Returns nothing and sets `error` to one line when no real display can be
// had (SDL's offscreen and dummy drivers are refused, unless allow_dummy is set, which the
// benchmarks use to time the presentation path).
std::unique_ptr<System> make_sdl_system(std::string& error, bool allow_dummy = false);

} // namespace platform
