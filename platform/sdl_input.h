// platform/sdl_input.h -- the SDL window's keys: the keyboard read at PC scan-code positions,
// game controllers as keys (platform/pad_rules.h), taps kept for a frame (platform/key_taps.h),
// and the window's own keys (pause). Part of the SDL backend; SDL itself stays in the .cpp.
#pragma once
#include <array>

#include "platform/key_taps.h"
#include "platform/system.h"

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace platform {

class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Takes in one event: presses become taps, controllers come and go. True when the event
    // is a press of a pause key (P, the Pause key, a controller's Start), which the game never sees.
    bool take(const SDL_Event& event);
    // Whether the key with this PC scan code is held by the keyboard or a controller now, or
    // was tapped since a frame last read it. Events must have been taken in first.
    bool key_down(int scancode);
    KeyTaps& taps() { return taps_; }
    // Every controller closed (before SDL is shut down).
    void close_pads();

private:
    void plug_pad(int device_index);
    void unplug_pad(int instance_id);
    bool pads_hold(int scancode);

    // More controllers than this at once are left unopened.
    static constexpr int MAX_PADS = 8;
    std::array<SDL_GameController*, MAX_PADS> pads_{};  // open controllers; null slots are free
    KeyTaps taps_;
};

} // namespace platform
