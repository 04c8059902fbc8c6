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
    // The game takes its files from the folder it is started in.
    const int code = MAIN_RUN(std::nullopt, nullptr, "kestrel", "start the game from the data folder, or run ./play");
    platform::set_system(nullptr);
    return code;
}
