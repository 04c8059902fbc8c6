// platform/key_taps.cpp -- taps kept until a frame has read them.
#include "platform/key_taps.h"

namespace platform {

void KeyTaps::pressed(int scancode) {
    if (scancode >= 0 && scancode < KEY_COUNT) tapped_.set(static_cast<std::size_t>(scancode));
}

bool KeyTaps::read(int scancode, bool held_now) {
    if (scancode < 0 || scancode >= KEY_COUNT) return held_now;
    const auto k = static_cast<std::size_t>(scancode);
    if (!tapped_.test(k)) return held_now;
    // Marked only when a tap is pending, so a press arriving after a read that found none outlasts
    // this frame's end.
    read_.set(k);
    return true;
}

void KeyTaps::frame_ended() {
    // Taps not read in this frame stay pending; read_ is emptied only afterwards, or the key's
    // next tap could be dropped unread.
    tapped_ &= ~read_;
    read_.reset();
}

void KeyTaps::clear() {
    tapped_.reset();
    read_.reset();
}

} // namespace platform
