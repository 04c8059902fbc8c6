// platform/system.h -- the machine behind the game: screen, palette, keys, timer, pauses and
// on-screen messages. Two backends: SDL2 (platform/sdl_system.h) and headless
// (platform/headless.h). The program installs one with set_system before the game starts.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;
// The game's frame: 60 a second, in every backend's frame wait.
constexpr double FRAME_SECONDS = 1.0 / 60.0;

// PC scan codes of the keys the game reads.
enum ScanCode : int {
    KEY_ESCAPE = 1, KEY_SPACE = 57, KEY_UP = 72, KEY_LEFT = 75, KEY_RIGHT = 77, KEY_DOWN = 80,
    // The sound's mute toggles (read by the sound library, never by the game): M music, N effects.
    KEY_M = 50, KEY_N = 49
};
constexpr int KEY_COUNT = 128;

// A palette entry as the palette file stores it: bits 0-7 red, 8-15 green, 16-23 blue, of
// which only the low 6 bits count. The screen shows component c as c * 255 / 63.
struct Rgb { std::uint8_t r, g, b; };
Rgb palette_rgb(std::uint32_t entry);

class System {
public:
    virtual ~System() = default;

    // 640x480 bytes of palette indices; pitch() bytes per row. Write only between lock and
    // unlock; unlock shows the whole screen through the palette.
    virtual std::uint8_t* lock_screen() = 0;
    virtual void unlock_screen() = 0;
    virtual int pitch() const = 0;

    // Shows the game's page (platform/present.h: 320x240 with its header and spare byte)
    // doubled with the Scale2x rule. By default through the screen: lock, scale_2x, unlock;
    // a backend that shows texels does it in one pass (page_to_texels).
    virtual void show_page(const std::uint8_t* page);

    // Palette entry i (0..255) from a palette-file entry.
    virtual void set_palette(int index, std::uint32_t entry) = 0;

    // Whether the key with this PC scan code is held down now.
    virtual bool key_down(int scancode) = 0;

    // Monotonic seconds; origin is the backend's choice (program start).
    virtual double timer() = 0;
    // Whole seconds of the wall clock, to seed the random source.
    virtual std::uint32_t seed_seconds() = 0;
    // The frame limiter: return the first timer reading with reading - start >= 1/60 s.
    // SDL sleeps on an absolute clock and polls only the last few hundred microseconds (and
    // holds a paused game here, its timer standing still); headless advances its virtual clock.
    virtual double wait_frame(float start) = 0;
    virtual void pause_ms(int ms) = 0;

    // A line of text shown on the screen, and waiting for any key press.
    virtual void print_line(const std::string& text) = 0;
    virtual void wait_key() = 0;
};

// The installed backend. Game code reaches the machine only through this.
System& sys();
void set_system(System* system);

} // namespace platform
