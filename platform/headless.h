// platform/headless.h -- the game's machine without a window: the screen kept in memory,
// keys held as a script says, and a virtual clock that advances exactly 1/60 s per frame
// wait, so a run goes as fast as the machine allows and reads 60 frames per second.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_script.h"  // the scripts that drive it
#include "platform/system.h"

namespace platform {

// The headless machine's clock: a grid of exact 1/60 s steps, one step per frame wait, so a
// run reads 60 frames per second however fast it goes. The web backend replays on it too.
class FrameClock {
public:
    double now() const { return clock_; }
    // Returns the first reading at least 1/60 after `start` and sets the clock to it (a
    // float32 start rounded up ends the frame a hair late; the grid does not drift for it).
    double wait_frame(float start);
private:
    double clock_ = 0.0;       // the reading now() gives
    double base_ = 0.0;        // the clock's grid: base_ + steps_ / 60
    long steps_ = 0;
};

class HeadlessSystem : public System {
public:
    HeadlessSystem();

    std::uint8_t* lock_screen() override { return screen_.data(); }
    void unlock_screen() override { ++presented_; }
    int pitch() const override { return SCREEN_W; }
    void set_palette(int index, std::uint32_t entry) override;
    bool key_down(int scancode) override;
    double timer() override { return clock_.now(); }
    // The wall clock, as the game seeds itself; the runner's --seed replaces it for replays.
    std::uint32_t seed_seconds() override { return static_cast<std::uint32_t>(std::time(nullptr)); }
    // One 1/60 s step of the virtual clock per call, never a spin: returns the first reading
    // at least 1/60 after `start` (a float32 start rounded up ends the frame a hair late;
    // the clock's grid does not drift for it, so a steady run reads 60 frames per second).
    double wait_frame(float start) override { return clock_.wait_frame(start); }
    void pause_ms(int) override {}
    // Recorded for printed() and echoed to stderr.
    void print_line(const std::string& text) override;
    void wait_key() override {}

    // Keys held from now on (scan codes), until the next call.
    void hold_keys(const std::bitset<KEY_COUNT>& keys) { held_ = keys; }
    const std::bitset<KEY_COUNT>& held_keys() const { return held_; }

    const std::vector<std::uint8_t>& screen() const { return screen_; }
    // The palette as the screen shows it, 8 bits per component.
    const std::array<Rgb, 256>& palette() const { return palette_; }
    const std::array<std::uint32_t, 256>& palette_entries() const { return entries_; }
    // Screens presented so far, and the lines print_line has shown.
    long presented() const { return presented_; }
    const std::vector<std::string>& printed() const { return printed_; }

private:
    std::vector<std::uint8_t> screen_;
    std::array<Rgb, 256> palette_{};
    std::array<std::uint32_t, 256> entries_{};
    std::bitset<KEY_COUNT> held_;
    FrameClock clock_;
    long presented_ = 0;
    std::vector<std::string> printed_;
};

} // namespace platform
