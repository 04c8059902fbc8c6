// platform/key_taps.h -- no lost taps: a key pressed and released between two readings still
// reads as held, for one frame. A window reads the keyboard's state when the game asks, so a
// press shorter than a frame (a light tap of fire, a quick Escape from a script) would
// otherwise be missed most of the time.
#pragma once
#include <bitset>

#include "platform/system.h"

namespace platform {

class KeyTaps {
public:
    // The key with this PC scan code went down (out-of-range codes are ignored).
    void pressed(int scancode);
    // What the game sees of the key: held now, or tapped and not yet spent. A tap is spent by
    // the end of the first frame in which the game read it.
    bool read(int scancode, bool held_now);
    // A frame has ended (its wait is over): the taps read in it are spent.
    void frame_ended();
    // Every tap forgotten (a key pressed while the game was paused was not meant for it).
    void clear();

private:
    std::bitset<KEY_COUNT> tapped_;  // went down since they were last spent
    std::bitset<KEY_COUNT> read_;    // tapped keys the game has read in this frame
};

} // namespace platform
