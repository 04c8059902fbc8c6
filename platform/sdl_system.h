// platform/sdl_system.h -- the real window: SDL2, 640x480, titled "Kestrel", fixed size, with
// the keyboard and any game controllers as the keys.
// The only header of the project through which SDL is reached (SDL itself stays in the .cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

class SdlSystem : public System {
public:
    // The picture the renderer draws from the last screen shown: 640x480 colours, row by row,
    // read back from the renderer. False (and `picture` untouched) where it cannot be read.
    virtual bool shown_picture(std::vector<Rgb>& picture) = 0;
};

// Opens the window. Returns nothing and sets `error` to one line when no real display can be
// had (SDL's offscreen and dummy drivers are refused, unless allow_dummy is set, which the
// tests and benchmarks use to drive the backend without a display).
std::unique_ptr<SdlSystem> make_sdl_system(std::string& error, bool allow_dummy = false);

// A game controller made in software (SDL's virtual joystick) and plugged in while it lives,
// to drive the controller input without a real one. Made after a backend from make_sdl_system
// (or before, to be there when it starts); the first backend to end unplugs it for good.
class VirtualPad {
public:
    enum Button { SOUTH, EAST, WEST, NORTH, BACK, START, DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT };
    enum Axis { LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y };

    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // False, with the reason in `error()`, when SDL could not make one.
    bool plugged() const;
    const std::string& error() const;
    void press(Button button, bool down);
    // -32768 (left, up) to 32767 (right, down); 0 at rest.
    void tilt(Axis axis, int value);
    // Everything released and the sticks at rest.
    void release_all();
    void unplug();

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

} // namespace platform
