// platform/sdl_input.cpp -- SDL's keyboard and game controllers as the game's PC scan codes.
#include "platform/sdl_input.h"

#include <SDL.h>

#include "platform/pad_rules.h"

namespace platform {
namespace {

// PC scan code (set 1) -> SDL's physical keys. A PC code names a key position; the grey arrow
// and editing keys send the same codes as the keypad keys they copy, so either one counts.
struct KeyPair { SDL_Scancode a, b; };

std::array<KeyPair, KEY_COUNT> make_key_table() {
    std::array<KeyPair, KEY_COUNT> t{};
    auto set = [&t](int pc, SDL_Scancode a, SDL_Scancode b = SDL_SCANCODE_UNKNOWN) { t[pc] = {a, b}; };
    set(1, SDL_SCANCODE_ESCAPE);
    const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                     SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                     SDL_SCANCODE_9, SDL_SCANCODE_0};
    for (int i = 0; i < 10; ++i) set(2 + i, digits[i]);
    set(12, SDL_SCANCODE_MINUS);
    set(13, SDL_SCANCODE_EQUALS);
    set(14, SDL_SCANCODE_BACKSPACE);
    set(15, SDL_SCANCODE_TAB);
    const char* rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int starts[3] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i)
            set(starts[r] + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (rows[r][i] - 'A')));
    set(26, SDL_SCANCODE_LEFTBRACKET);
    set(27, SDL_SCANCODE_RIGHTBRACKET);
    set(28, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    set(29, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    set(39, SDL_SCANCODE_SEMICOLON);
    set(40, SDL_SCANCODE_APOSTROPHE);
    set(41, SDL_SCANCODE_GRAVE);
    set(42, SDL_SCANCODE_LSHIFT);
    set(43, SDL_SCANCODE_BACKSLASH);
    set(51, SDL_SCANCODE_COMMA);
    set(52, SDL_SCANCODE_PERIOD);
    set(53, SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_DIVIDE);
    set(54, SDL_SCANCODE_RSHIFT);
    set(55, SDL_SCANCODE_KP_MULTIPLY);
    set(56, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    set(57, SDL_SCANCODE_SPACE);
    set(58, SDL_SCANCODE_CAPSLOCK);
    for (int i = 0; i < 10; ++i) set(59 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
    set(69, SDL_SCANCODE_NUMLOCKCLEAR);
    set(70, SDL_SCANCODE_SCROLLLOCK);
    set(71, SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7);
    set(72, SDL_SCANCODE_UP, SDL_SCANCODE_KP_8);
    set(73, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9);
    set(74, SDL_SCANCODE_KP_MINUS);
    set(75, SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4);
    set(76, SDL_SCANCODE_KP_5);
    set(77, SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6);
    set(78, SDL_SCANCODE_KP_PLUS);
    set(79, SDL_SCANCODE_END, SDL_SCANCODE_KP_1);
    set(80, SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2);
    set(81, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3);
    set(82, SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0);
    set(83, SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD);
    set(86, SDL_SCANCODE_NONUSBACKSLASH);
    set(87, SDL_SCANCODE_F11);
    set(88, SDL_SCANCODE_F12);
    return t;
}

const std::array<KeyPair, KEY_COUNT> KEYS = make_key_table();

// SDL's physical key -> PC scan code, for the presses taken in as events.
std::array<int, SDL_NUM_SCANCODES> make_code_table() {
    std::array<int, SDL_NUM_SCANCODES> t;
    t.fill(-1);
    for (int pc = 0; pc < KEY_COUNT; ++pc) {
        const KeyPair keys = KEYS[static_cast<std::size_t>(pc)];
        if (keys.a != SDL_SCANCODE_UNKNOWN) t[keys.a] = pc;
        if (keys.b != SDL_SCANCODE_UNKNOWN) t[keys.b] = pc;
    }
    return t;
}

const std::array<int, SDL_NUM_SCANCODES> CODES = make_code_table();

SDL_JoystickID pad_id(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

// The buttons that hold game keys, each with the field of PadReading it sets.
constexpr struct { SDL_GameControllerButton button; bool PadReading::*held; } PAD_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, &PadReading::dpad_up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, &PadReading::dpad_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, &PadReading::dpad_left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &PadReading::dpad_right},
    {SDL_CONTROLLER_BUTTON_A, &PadReading::south},             {SDL_CONTROLLER_BUTTON_X, &PadReading::west},
    {SDL_CONTROLLER_BUTTON_BACK, &PadReading::back},
};

PadReading read_pad(SDL_GameController* pad) {
    PadReading r;
    for (const auto& b : PAD_BUTTONS) r.*b.held = SDL_GameControllerGetButton(pad, b.button) != 0;
    // -32768 to 32767 as -1 to just under 1: a quarter of the travel is 8192 either way.
    r.left_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / 32768.0;
    r.left_y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) / 32768.0;
    return r;
}

// A reading with only this button pressed.
PadReading pressed_alone(Uint8 button) {
    PadReading r;
    for (const auto& b : PAD_BUTTONS)
        if (b.button == button) r.*b.held = true;
    return r;
}

} // namespace

SdlInput::SdlInput() = default;
SdlInput::~SdlInput() { close_pads(); }

void SdlInput::close_pads() {
    for (SDL_GameController*& pad : pads_) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
}

bool SdlInput::take(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        if (event.key.repeat) return false;
        const SDL_Scancode key = event.key.keysym.scancode;
        if (key == SDL_SCANCODE_P || key == SDL_SCANCODE_PAUSE) return true;
        if (key >= 0 && key < SDL_NUM_SCANCODES) taps_.pressed(CODES[key]);
        return false;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START) return true;
        // A press and release between two readings still counts: each button as the key it holds.
        for (SDL_GameController* pad : pads_)
            if (pad && pad_id(pad) == event.cbutton.which) {
                const auto keys = pad_keys(pressed_alone(event.cbutton.button));
                for (int k = 0; k < KEY_COUNT; ++k)
                    if (keys.test(static_cast<std::size_t>(k))) taps_.pressed(k);
            }
        return false;
    }
    case SDL_CONTROLLERDEVICEADDED: plug_pad(event.cdevice.which); return false;
    case SDL_CONTROLLERDEVICEREMOVED: unplug_pad(event.cdevice.which); return false;
    default: return false;
    }
}

void SdlInput::plug_pad(int device_index) {
    // The controllers present at start-up may be announced twice; one handle each is enough.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* pad : pads_)
        if (pad && pad_id(pad) == id) return;
    for (SDL_GameController*& pad : pads_)
        if (!pad) {
            pad = SDL_GameControllerOpen(device_index); // stays free if it cannot be opened
            return;
        }
}

// A controller pulled out holds nothing from then on.
void SdlInput::unplug_pad(int instance_id) {
    for (SDL_GameController*& pad : pads_)
        if (pad && pad_id(pad) == instance_id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
}

bool SdlInput::pads_hold(int scancode) {
    for (SDL_GameController* pad : pads_)
        if (pad && pad_keys(read_pad(pad)).test(static_cast<std::size_t>(scancode))) return true;
    return false;
}

bool SdlInput::key_down(int scancode) {
    if (scancode < 0 || scancode >= KEY_COUNT) return false;
    bool held = pads_hold(scancode);
    if (!held) {
        const KeyPair keys = KEYS[static_cast<std::size_t>(scancode)];
        if (keys.a != SDL_SCANCODE_UNKNOWN) {
            const Uint8* state = SDL_GetKeyboardState(nullptr);
            held = state[keys.a] || (keys.b != SDL_SCANCODE_UNKNOWN && state[keys.b]);
        }
    }
    return taps_.read(scancode, held);
}

} // namespace platform
