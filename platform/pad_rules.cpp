// platform/pad_rules.cpp -- a controller's buttons and stick as the game's keys.
#include "platform/pad_rules.h"

namespace platform {

std::bitset<KEY_COUNT> pad_keys(const PadReading& pad) {
    std::bitset<KEY_COUNT> keys;
    keys.set(KEY_UP, pad.dpad_up || pad.left_y < -STICK_DEAD_ZONE);
    keys.set(KEY_DOWN, pad.dpad_down || pad.left_y > STICK_DEAD_ZONE);
    keys.set(KEY_LEFT, pad.dpad_left || pad.left_x < -STICK_DEAD_ZONE);
    keys.set(KEY_RIGHT, pad.dpad_right || pad.left_x > STICK_DEAD_ZONE);
    keys.set(KEY_SPACE, pad.south || pad.west);
    keys.set(KEY_ESCAPE, pad.back);
    return keys;
}

} // namespace platform
