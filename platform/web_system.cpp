// platform/web_system.cpp -- the machine in a web page, on Emscripten: the 8-bit screen turned
// into RGBA through the palette and put on the canvas once per animation frame, DOM key codes
// and game controllers turned into PC scan codes, and a scheduler that runs game frames from the browser's
// animation-frame callback; what it does to the page is in platform/web_system.js. The only
// file of the project that includes Emscripten's headers; it knows nothing of the game.
#include "platform/web_system.h"

#include "platform/present.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/pad_rules.h"

namespace platform {
namespace {

// DOM KeyboardEvent.code -> PC scan code (set 1). Codes name key positions, as scan codes do;
// the grey arrow and editing keys send the codes of the keypad keys they copy.
constexpr struct { const char* dom; int pc; } KEY_CODES[] = {
    {"Escape", 1},
    {"Digit1", 2}, {"Digit2", 3}, {"Digit3", 4}, {"Digit4", 5}, {"Digit5", 6},
    {"Digit6", 7}, {"Digit7", 8}, {"Digit8", 9}, {"Digit9", 10}, {"Digit0", 11},
    {"Minus", 12}, {"Equal", 13}, {"Backspace", 14}, {"Tab", 15},
    {"KeyQ", 16}, {"KeyW", 17}, {"KeyE", 18}, {"KeyR", 19}, {"KeyT", 20},
    {"KeyY", 21}, {"KeyU", 22}, {"KeyI", 23}, {"KeyO", 24}, {"KeyP", 25},
    {"BracketLeft", 26}, {"BracketRight", 27}, {"Enter", 28}, {"NumpadEnter", 28},
    {"ControlLeft", 29}, {"ControlRight", 29},
    {"KeyA", 30}, {"KeyS", 31}, {"KeyD", 32}, {"KeyF", 33}, {"KeyG", 34},
    {"KeyH", 35}, {"KeyJ", 36}, {"KeyK", 37}, {"KeyL", 38},
    {"Semicolon", 39}, {"Quote", 40}, {"Backquote", 41}, {"ShiftLeft", 42}, {"Backslash", 43},
    {"KeyZ", 44}, {"KeyX", 45}, {"KeyC", 46}, {"KeyV", 47}, {"KeyB", 48},
    {"KeyN", 49}, {"KeyM", 50},
    {"Comma", 51}, {"Period", 52}, {"Slash", 53}, {"NumpadDivide", 53}, {"ShiftRight", 54},
    {"NumpadMultiply", 55}, {"AltLeft", 56}, {"AltRight", 56}, {"Space", 57}, {"CapsLock", 58},
    {"F1", 59}, {"F2", 60}, {"F3", 61}, {"F4", 62}, {"F5", 63},
    {"F6", 64}, {"F7", 65}, {"F8", 66}, {"F9", 67}, {"F10", 68},
    {"NumLock", 69}, {"ScrollLock", 70},
    {"Home", 71}, {"Numpad7", 71}, {"ArrowUp", 72}, {"Numpad8", 72}, {"PageUp", 73}, {"Numpad9", 73},
    {"NumpadSubtract", 74}, {"ArrowLeft", 75}, {"Numpad4", 75}, {"Numpad5", 76},
    {"ArrowRight", 77}, {"Numpad6", 77}, {"NumpadAdd", 78},
    {"End", 79}, {"Numpad1", 79}, {"ArrowDown", 80}, {"Numpad2", 80}, {"PageDown", 81}, {"Numpad3", 81},
    {"Insert", 82}, {"Numpad0", 82}, {"Delete", 83}, {"NumpadDecimal", 83},
    {"IntlBackslash", 86}, {"F11", 87}, {"F12", 88},
};

// The keys the game reads: their browser default (scrolling the page, leaving full screen)
// would fight the game, so the page does not get them. Every other key keeps its meaning.
bool game_key(int pc) {
    switch (pc) {
    case KEY_ESCAPE: case KEY_SPACE: case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT: return true;
    default: return false;
    }
}

// ---- game controllers -------------------------------------------------------------------------
// Pads in the browser's standard layout, read as the window reads its controllers
// (platform/pad_rules.h): the d-pad is buttons 12 to 15, the left stick axes 0 and 1 (-1 to 1),
// the south and west face buttons 0 and 2, Back 8. Pads in a layout of their own are left
// alone: their buttons mean anything.
std::bitset<KEY_COUNT> pad_keys(const EmscriptenGamepadEvent& pad) {
    auto button = [&pad](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
    auto axis = [&pad](int a) { return a < pad.numAxes ? pad.axis[a] : 0.0; };
    PadReading r;
    r.dpad_up = button(12);
    r.dpad_down = button(13);
    r.dpad_left = button(14);
    r.dpad_right = button(15);
    r.south = button(0);
    r.west = button(2);
    r.back = button(8);
    r.left_x = axis(0);
    r.left_y = axis(1);
    return platform::pad_keys(r);
}

constexpr std::uint32_t rgba(Rgb c) {
    // ImageData holds bytes R, G, B, A; WebAssembly is little-endian.
    return 0xff000000u | static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.r;
}

} // namespace

// The page's side, in platform/web_system.js.
extern "C" {
void kestrel_show(const char* selector, const void* pixels, int width, int height, int paused);
void kestrel_post(const char* kind, const char* text, int length);
int kestrel_page_view();
void kestrel_sound(const std::int16_t* samples, int count);
}

namespace {
WebSystem* page_system = nullptr;  // the one the page's calls below reach
// The keys that pause and resume, which the game itself never sees.
bool pause_key(const char* dom_code) { return std::strcmp(dom_code, "KeyP") == 0 || std::strcmp(dom_code, "Pause") == 0; }
constexpr int PAD_START = 9;  // in the browser's standard layout
} // namespace

// What the page's script calls (Module._kestrel_web_...): the tab hidden, a click on the
// game, a new zoom.
extern "C" {
EMSCRIPTEN_KEEPALIVE void kestrel_web_pause() { if (page_system) page_system->pause(); }
EMSCRIPTEN_KEEPALIVE void kestrel_web_resume() { if (page_system) page_system->resume(); }
EMSCRIPTEN_KEEPALIVE void kestrel_web_redraw() { if (page_system) page_system->redraw(); }
}

// The page's keyboard and focus events, registered on the canvas.
struct WebKeys {
    static EM_BOOL key(int type, const EmscriptenKeyboardEvent* event, void* user) {
        auto* self = static_cast<WebSystem*>(user);
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        if (self->pausable_ && pause_key(event->code)) {
            if (down && !event->repeat) self->paused_ ? self->resume() : self->pause();
            return EM_TRUE;
        }
        const int pc = WebSystem::scan_code(event->code);
        if (pc < 0) return EM_FALSE;
        const auto k = static_cast<std::size_t>(pc);
        if (self->paused_) {
            // Paused, the game takes no key; Escape ends it (at the next animation frame,
            // without running one); a key let go is let go.
            if (down && pc == KEY_ESCAPE) self->end_now_ = true;
            if (!down) self->live_.reset(k);
            return game_key(pc) ? EM_TRUE : EM_FALSE;
        }
        self->live_.set(k, down);
        if (down) self->tapped_.set(k);
        return game_key(pc) ? EM_TRUE : EM_FALSE;
    }
    // Keys let go while the game had no focus never send their key-up here: forget them all.
    // A game played here pauses.
    static EM_BOOL blur(int, const EmscriptenFocusEvent*, void* user) {
        auto* self = static_cast<WebSystem*>(user);
        self->live_.reset();
        self->tapped_.reset();
        self->pause();
        return EM_FALSE;
    }
};

WebSystem::WebSystem(const char* canvas, Pace pace)
    : canvas_(canvas), screen_(static_cast<std::size_t>(SCREEN_W) * SCREEN_H, 0),
      page_(4 + static_cast<std::size_t>(PAGE_WIDTH) * PAGE_HEIGHT + 1, 0),
      rgba_(screen_.size(), rgba({0, 0, 0})), pad_(std::make_unique<EmscriptenGamepadEvent>()),
      pacing_(pace, browser_seconds()) {
    lut_.fill(rgba({0, 0, 0}));
    page_system = this;
    emscripten_set_keydown_callback(canvas_.c_str(), this, EM_TRUE, &WebKeys::key);
    emscripten_set_keyup_callback(canvas_.c_str(), this, EM_TRUE, &WebKeys::key);
    emscripten_set_blur_callback(canvas_.c_str(), this, EM_TRUE, &WebKeys::blur);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebKeys::blur);
}

WebSystem::~WebSystem() {
    if (page_system == this) page_system = nullptr;
    if (running_) emscripten_cancel_main_loop();
    emscripten_html5_remove_all_event_listeners();
}

std::bitset<KEY_COUNT> WebSystem::live_keys() {
    std::bitset<KEY_COUNT> keys = live_ | tapped_;
    tapped_.reset();
    if (pad_start_pressed(&keys)) pause();
    return keys;
}

bool WebSystem::pad_start_pressed(std::bitset<KEY_COUNT>* keys) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return false;
    bool start = false;
    for (int i = 0, n = emscripten_get_num_gamepads(); i < n; ++i) {
        if (emscripten_get_gamepad_status(i, pad_.get()) != EMSCRIPTEN_RESULT_SUCCESS) continue;
        if (!pad_->connected || std::strcmp(pad_->mapping, "standard") != 0) continue;
        if (keys) *keys |= pad_keys(*pad_);
        start |= PAD_START < pad_->numButtons && pad_->digitalButton[PAD_START];
    }
    const bool pressed = start && !start_held_;
    start_held_ = start;
    return pressed;
}

void WebSystem::pause() {
    if (!pausable_ || paused_ || !running_) return;
    paused_ = true;
    paused_at_ = browser_seconds();
    redraw();
}

void WebSystem::resume() {
    if (!paused_) return;
    paused_ = false;
    pacing_.skip(browser_seconds() - paused_at_);
    redraw();
}

int WebSystem::scan_code(const char* dom_code) {
    for (const auto& k : KEY_CODES)
        if (std::strcmp(k.dom, dom_code) == 0) return k.pc;
    return -1;
}

void WebSystem::set_palette(int index, std::uint32_t entry) {
    if (index < 0 || index > 255) return;
    lut_[static_cast<std::size_t>(index)] = rgba(palette_rgb(entry));
}

// The page paints at most once per animation frame, so the screen is converted only then:
// a screen shown over by the next frame of the same animation frame costs nothing more.
void WebSystem::unlock_screen() {
    shown_ = false;
    from_page_ = false;
}

void WebSystem::show_page(const std::uint8_t* page) {
    if (page) {
        std::memcpy(page_.data(), page, page_.size());
        from_page_ = true;
    }
    shown_ = false;
}

bool WebSystem::key_down(int scancode) {
    return scancode >= 0 && scancode < KEY_COUNT && held_.test(static_cast<std::size_t>(scancode));
}

double WebSystem::browser_seconds() const { return emscripten_get_now() / 1000.0; }

double WebSystem::timer() { return pacing_.timer(browser_seconds()); }

std::uint32_t WebSystem::seed_seconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

double WebSystem::wait_frame(float start) { return pacing_.wait_frame(start, browser_seconds()); }

void WebSystem::print_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    post("message", text);
}

void WebSystem::post(const char* kind, const std::string& text) {
    kestrel_post(kind, text.data(), static_cast<int>(text.size()));
}

void WebSystem::play_sound(const std::int16_t* samples, int count) { kestrel_sound(samples, count); }

void WebSystem::run(std::function<bool()> frame, std::function<void()> done) {
    frame_ = std::move(frame);
    done_ = std::move(done);
    running_ = true;
    // fps 0: the browser's animation frames (requestAnimationFrame) drive the loop.
    emscripten_set_main_loop_arg(&WebSystem::tick, this, 0, 0);
}

void WebSystem::tick(void* self) { static_cast<WebSystem*>(self)->run_due_frames(); }

void WebSystem::run_due_frames() {
    if (paused_) {
        if (end_now_) {
            // The game ends where it stood: the last frame played is the last one shown.
            running_ = false;
            paused_ = false;
            emscripten_cancel_main_loop();
        } else if (pad_start_pressed(nullptr)) {
            resume();
        }
    }
    const double begin = browser_seconds();
    int count = 0;
    while (running_ && !paused_ && pacing_.run_another(begin, count, browser_seconds())) {
        ++count;
        ++frames_run_;
        if (!frame_()) {
            running_ = false;
            emscripten_cancel_main_loop();
        }
    }
    show();
    if (count > 0) busy_seconds_ += browser_seconds() - begin;
    if (!running_ && done_) {
        auto done = std::move(done_);
        done_ = nullptr;
        done();
    }
}

void WebSystem::redraw() {
    shown_ = false;
    show();
}

void WebSystem::show() {
    const bool as_page = from_page_ && kestrel_page_view();
    if (shown_ && as_page == shown_page_ && paused_ == shown_paused_) return;
    if (as_page)
        palette_to_texels(page_.data() + 4, PAGE_WIDTH, PAGE_WIDTH, PAGE_HEIGHT, lut_.data(), rgba_.data(), PAGE_WIDTH * 4);
    else if (from_page_)
        page_to_texels(page_.data(), lut_.data(), rgba_.data(), SCREEN_W * 4);
    else
        palette_to_texels(screen_.data(), SCREEN_W, SCREEN_W, SCREEN_H, lut_.data(), rgba_.data(), SCREEN_W * 4);
    const int w = as_page ? PAGE_WIDTH : SCREEN_W, h = as_page ? PAGE_HEIGHT : SCREEN_H;
    kestrel_show(canvas_.c_str(), rgba_.data(), w, h, paused_ ? 1 : 0);
    shown_ = true;
    shown_page_ = as_page;
    shown_paused_ = paused_;
}

} // namespace platform
