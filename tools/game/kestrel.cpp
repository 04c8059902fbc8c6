// kestrel: the game in its SDL2 window, with its sound.
#include <cstdio>

#include "platform/sdl_system.h"
#include "src/main.h"
#include "tools/game/window_sound.h"

int main() {
    std::string error;
    auto system = platform::make_sdl_system(error);
    if (!system) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        return 1;
    }
    platform::set_system(system.get());
    window_sound::WindowSound sound("kestrel");
    window_sound::SoundObserver observer(sound);
    // The game takes its files from the folder it is started in.
    const int code = MAIN_RUN(std::nullopt, &observer, "kestrel", "start the game from the data folder, or run ./play");
    platform::set_system(nullptr);
    sound.stop();  // before the window, whose end closes all of SDL
    return code;
}
