// tests/support/sdl_testing.cpp -- the virtual controller, the sent events and the picture grab.
#include "tests/support/sdl_testing.h"

#include <SDL.h>

#include <algorithm>

namespace sdl_testing {

namespace {
// SDL's error texts may hold line breaks; each becomes a space so the stored error prints as a
// single line.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}
} // namespace

// A non-null joystick is what plugged() goes by. The id stays -1, which is no joystick's instance
// id, until the open succeeds.
struct VirtualPad::Device {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
    bool started = false; // the joystick subsystem was started for this pad
    std::string error;
};

namespace {

// SDL names the face buttons by position in the Xbox layout, so SOUTH is A whatever a real pad
// prints there. The return after the switch catches a value cast from outside the enum.
SDL_GameControllerButton sdl_button(VirtualPad::Button button) {
    switch (button) {
    case VirtualPad::SOUTH: return SDL_CONTROLLER_BUTTON_A;
    case VirtualPad::EAST: return SDL_CONTROLLER_BUTTON_B;
    case VirtualPad::WEST: return SDL_CONTROLLER_BUTTON_X;
    case VirtualPad::NORTH: return SDL_CONTROLLER_BUTTON_Y;
    case VirtualPad::BACK: return SDL_CONTROLLER_BUTTON_BACK;
    case VirtualPad::START: return SDL_CONTROLLER_BUTTON_START;
    case VirtualPad::DPAD_UP: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case VirtualPad::DPAD_DOWN: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case VirtualPad::DPAD_LEFT: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case VirtualPad::DPAD_RIGHT: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

SDL_GameControllerAxis sdl_axis(VirtualPad::Axis axis) {
    switch (axis) {
    case VirtualPad::LEFT_X: return SDL_CONTROLLER_AXIS_LEFTX;
    case VirtualPad::LEFT_Y: return SDL_CONTROLLER_AXIS_LEFTY;
    case VirtualPad::RIGHT_X: return SDL_CONTROLLER_AXIS_RIGHTX;
    case VirtualPad::RIGHT_Y: return SDL_CONTROLLER_AXIS_RIGHTY;
    }
    return SDL_CONTROLLER_AXIS_INVALID;
}

} // namespace

// A failure does not throw: it leaves the joystick null and the reason in error(), and press() and
// tilt() then do nothing.
VirtualPad::VirtualPad() : device_(std::make_unique<Device>()) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        device_->error = one_line(SDL_GetError());
        return;
    }
    // Set before the attach, so that unplug() gives the subsystem back even when a later step
    // fails.
    device_->started = true;
    // Laid out as a game controller: SDL maps its buttons and axes in the common order.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0 || !(device_->joystick = SDL_JoystickOpen(index))) {
        device_->error = one_line(SDL_GetError());
        return;
    }
    // The device index can shift as other joysticks come and go; the instance id does not, so
    // unplug() finds the pad by it.
    device_->id = SDL_JoystickInstanceID(device_->joystick);
}

VirtualPad::~VirtualPad() { unplug(); }

bool VirtualPad::plugged() const { return device_->joystick != nullptr; }
const std::string& VirtualPad::error() const { return device_->error; }

// The new state reaches SDL's event queue only at the next joystick update, such as the one made
// when events are pumped.
void VirtualPad::press(Button button, bool down) {
    if (plugged()) SDL_JoystickSetVirtualButton(device_->joystick, sdl_button(button), down ? 1 : 0);
}

// Clamped before the narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536, a
// tilt the other way.
void VirtualPad::tilt(Axis axis, int value) {
    if (plugged())
        SDL_JoystickSetVirtualAxis(device_->joystick, sdl_axis(axis),
                                   static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

// Both loops count through the enumerators, so these must stay consecutive; one numbered outside
// the two ranges would stay held.
void VirtualPad::release_all() {
    for (int b = SOUTH; b <= DPAD_RIGHT; ++b) press(static_cast<Button>(b), false);
    for (int a = LEFT_X; a <= RIGHT_Y; ++a) tilt(static_cast<Axis>(a), 0);
}

// A second call does nothing, since the first leaves the joystick null and started false; the
// destructor can therefore follow an earlier unplug.
void VirtualPad::unplug() {
    // Once SDL has been shut down by a backend, the joystick went with it.
    if (device_->joystick && SDL_WasInit(SDL_INIT_JOYSTICK)) {
        // Detaching takes a device index, so the present one is looked up by instance id. The loop
        // stops there because the detach renumbers the list.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == device_->id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        SDL_JoystickClose(device_->joystick);
    }
    device_->joystick = nullptr;
    // SDL counts the starts of a subsystem; this balances the constructor's one and leaves other
    // users' starts standing.
    if (device_->started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    device_->started = false;
}

namespace {

SDL_Scancode sdl_key(Key key) {
    switch (key) {
    case Key::P: return SDL_SCANCODE_P;
    case Key::PAUSE: return SDL_SCANCODE_PAUSE;
    case Key::ESCAPE: return SDL_SCANCODE_ESCAPE;
    case Key::SPACE: return SDL_SCANCODE_SPACE;
    case Key::LEFT: return SDL_SCANCODE_LEFT;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// The window with keyboard focus, or 0 when none has it.
Uint32 first_window_id() {
    SDL_Window* window = SDL_GetKeyboardFocus();
    return window ? SDL_GetWindowID(window) : 0;
}

} // namespace

// Only the scancode is filled in, so a handler reading keysym.sym finds 0. Pushing an event also
// leaves SDL_GetKeyboardState unchanged.
void send_key(Key key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.windowID = first_window_id();
    event.key.keysym.scancode = sdl_key(key);
    SDL_PushEvent(&event);
}

// Only the event is queued: the real focus stays as it was, and windowID is 0.
void send_focus(bool gained) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

// A press with no release after it.
void send_click() {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = 320;
    event.button.y = 240;
    SDL_PushEvent(&event);
}

// Needs no VirtualPad: the event goes straight into the queue, with -1 as an instance id no real
// pad has.
void send_pad_button(VirtualPad::Button button) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.which = -1;
    event.cbutton.button = static_cast<Uint8>(sdl_button(button));
    event.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&event);
}

// Returns false, with `picture` untouched, when the window is gone, its size is not SCREEN_W x
// SCREEN_H or the pixels cannot be read.
bool shown_picture(platform::SdlSystem& system, std::vector<platform::Rgb>& picture) {
    SDL_Window* window = SDL_GetWindowFromID(system.window_id());
    if (!window) return false;
    const std::size_t n = static_cast<std::size_t>(platform::SCREEN_W) * platform::SCREEN_H;
    std::vector<Uint32> argb(n);
    // The renderer is asked for first because SDL does not allow a window surface on a window that
    // has one.
    if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
        int w = 0, h = 0;
        // The size is checked before reading, as argb has room for exactly that many pixels.
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w != platform::SCREEN_W || h != platform::SCREEN_H ||
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), platform::SCREEN_W * 4) != 0)
            return false;
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || surface->w != platform::SCREEN_W || surface->h != platform::SCREEN_H ||
            SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), platform::SCREEN_W * 4) != 0)
            return false;
    }
    picture.resize(n);
    // Each cast keeps the low byte: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30, and the
    // alpha is dropped.
    for (std::size_t i = 0; i < n; ++i)
        picture[i] = {static_cast<std::uint8_t>(argb[i] >> 16), static_cast<std::uint8_t>(argb[i] >> 8),
                      static_cast<std::uint8_t>(argb[i])};
    return true;
}

} // namespace sdl_testing
