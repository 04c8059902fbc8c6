// platform/headless.cpp -- the machine without a window.
#include "platform/headless.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace platform {

HeadlessSystem::HeadlessSystem() : screen_(static_cast<std::size_t>(SCREEN_W) * SCREEN_H, 0) {}

void HeadlessSystem::set_palette(int index, std::uint32_t entry) {
    if (index < 0 || index > 255) return;
    entries_[static_cast<std::size_t>(index)] = entry;
    palette_[static_cast<std::size_t>(index)] = palette_rgb(entry);
}

bool HeadlessSystem::key_down(int scancode) {
    return scancode >= 0 && scancode < KEY_COUNT && held_.test(static_cast<std::size_t>(scancode));
}

// The virtual clock runs on a grid of exact 1/60 s steps, one step per wait: the machine
// never runs late, so a start long past costs one step, like a real clock a frame after it.
// The game hands back its previous reading as a float32, which may be rounded up past the
// clock; the wait must still return a reading at least 1/60 after that start, so such a
// frame ends a little after its grid point (nudged past double rounding too). The grid
// itself does not move for that, so the next frame is that much shorter, the clock never
// drifts and a steady run keeps reading 60 frames per second on the game's counter.
// (Repeating whole steps instead would make about every other frame two steps long.)
// A start ahead by more than a step is no rounding: the grid moves to it, in one call.
double FrameClock::wait_frame(float start) {
    ++steps_;
    const double grid = base_ + static_cast<double>(steps_) / 60.0;
    const double from = static_cast<double>(start);
    double next = grid;
    if (std::isfinite(from) && next - from < FRAME_SECONDS) {
        next = from + FRAME_SECONDS;
        while (next - from < FRAME_SECONDS)
            next = std::nextafter(next, std::numeric_limits<double>::infinity());
        if (next - grid > FRAME_SECONDS) {
            base_ = next;
            steps_ = 0;
        }
    }
    clock_ = next;
    return clock_;
}

void HeadlessSystem::print_line(const std::string& text) {
    printed_.push_back(text);
    std::cerr << text << '\n';
}

} // namespace platform
