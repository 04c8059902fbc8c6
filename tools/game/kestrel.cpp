// kestrel: the game in its SDL2 window.
#include <cstdio>

#include "platform/sdl_system.h"
#include "src/main.h"

int main() {
    std::string error;
    auto system = platform::make_sdl_system(error);
    if (!system) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        return 1;
    }
    platform::set_system(system.get());
    const int code = MAIN_RUN(std::nullopt, nullptr, "kestrel");
    platform::set_system(nullptr);
    return code;
}
