// platform/pad_rules.h -- what a game controller in the common layout holds, the same in the
// window and on the page: the d-pad or the left stick steer, the south and west face buttons
// fire, Back ends the game. Start is no game key: each backend takes it as pause.
#pragma once
#include <bitset>

#include "platform/system.h"

namespace platform {

// A stick at rest seldom reads 0: it steers only once it leaves a quarter of its travel.
constexpr double STICK_DEAD_ZONE = 0.25;

// One controller's state, as each backend reads it from its own library.
struct PadReading {
    bool dpad_up = false, dpad_down = false, dpad_left = false, dpad_right = false;
    bool south = false, west = false, back = false;
    double left_x = 0.0, left_y = 0.0;  // -1 (left, up) to 1 (right, down)
};

// The game keys (PC scan codes) the controller holds.
std::bitset<KEY_COUNT> pad_keys(const PadReading& pad);

} // namespace platform
