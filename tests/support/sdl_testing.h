// tests/support/sdl_testing.h -- test-only help for the SDL backend: a game controller made in
// software, events sent to the window as a user would make them, and the picture shown.
// The tests include no SDL: everything SDL is in sdl_testing.cpp.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_system.h"

namespace sdl_testing {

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

// Events put into SDL's queue as the window would get them from a user (any thread may send
// them). A pressed key only arrives as an event: SDL's keyboard state does not change, which
// is exactly a tap that was over before the game read the keyboard.
enum class Key { P, PAUSE, ESCAPE, SPACE, LEFT };
void send_key(Key key, bool down);
void send_focus(bool gained);
void send_click();
// A controller button pressed as an event only (no controller behind it): Start or Back.
void send_pad_button(VirtualPad::Button button);

// The picture last shown in the window: 640x480 colours, row by row; false (and `picture`
// untouched) where it cannot be read back.
bool shown_picture(platform::SdlSystem& system, std::vector<platform::Rgb>& picture);

} // namespace sdl_testing
