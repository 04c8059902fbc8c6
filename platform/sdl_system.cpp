// platform/sdl_system.cpp -- the real window on SDL2: a fixed 640x480 window titled "Kestrel",
// our own 8-bit screen memory shown through a 256-entry palette, PC scan codes read from
// SDL's keyboard state and from any game controllers, a monotonic timer with a frame wait
// that sleeps, and on-screen messages in a built-in 8x8 font.
// The only file of the project that includes SDL; it knows nothing of the game.
#include "platform/sdl_system.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/present.h"

namespace platform {
namespace {

// ---- message font --------------------------------------------------------------------------
// Printable ASCII 32..126, 5 columns by 8 rows each ('#' set), rows separated by blanks; row 7
// holds the descenders. Drawn in an 8x8 cell with one blank column on the left.
constexpr int GLYPH_ROWS = 8;
constexpr int GLYPH_COLS = 5;
constexpr const char* GLYPHS[95] = {
    "..... ..... ..... ..... ..... ..... ..... .....", // space
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. .....", // !
    ".#.#. .#.#. ..... ..... ..... ..... ..... .....", // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. .....", // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#.. .....", // $
    "##... ##..# ...#. ..#.. .#... #..## ...## .....", // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# .....", // &
    "..#.. ..#.. ..... ..... ..... ..... ..... .....", // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#. .....", // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#... .....", // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. ..... .....", // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. ..... .....", // +
    "..... ..... ..... ..... ..... ..#.. ..#.. .#...", // ,
    "..... ..... ..... ##### ..... ..... ..... .....", // -
    "..... ..... ..... ..... ..... ..... ..#.. .....", // .
    "..... ....# ...#. ..#.. .#... #.... ..... .....", // /
    ".###. #...# #..## #.#.# ##..# #...# .###. .....", // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. .....", // 1
    ".###. #...# ....# ...#. ..#.. .#... ##### .....", // 2
    "####. ....# ....# .###. ....# ....# ####. .....", // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#. .....", // 4
    "##### #.... ####. ....# ....# #...# .###. .....", // 5
    "..##. .#... #.... ####. #...# #...# .###. .....", // 6
    "##### ....# ...#. ..#.. .#... .#... .#... .....", // 7
    ".###. #...# #...# .###. #...# #...# .###. .....", // 8
    ".###. #...# #...# .#### ....# ...#. .##.. .....", // 9
    "..... ..... ..#.. ..... ..... ..#.. ..... .....", // :
    "..... ..... ..#.. ..... ..... ..#.. ..#.. .#...", // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#. .....", // <
    "..... ..... ##### ..... ##### ..... ..... .....", // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#... .....", // >
    ".###. #...# ....# ...#. ..#.. ..... ..#.. .....", // ?
    ".###. #...# #.### #.#.# #.### #.... .###. .....", // @
    ".###. #...# #...# ##### #...# #...# #...# .....", // A
    "####. #...# #...# ####. #...# #...# ####. .....", // B
    ".###. #...# #.... #.... #.... #...# .###. .....", // C
    "###.. #..#. #...# #...# #...# #..#. ###.. .....", // D
    "##### #.... #.... ####. #.... #.... ##### .....", // E
    "##### #.... #.... ####. #.... #.... #.... .....", // F
    ".###. #...# #.... #.### #...# #...# .#### .....", // G
    "#...# #...# #...# ##### #...# #...# #...# .....", // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. .....", // I
    "..### ...#. ...#. ...#. ...#. #..#. .##.. .....", // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...# .....", // K
    "#.... #.... #.... #.... #.... #.... ##### .....", // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...# .....", // M
    "#...# #...# ##..# #.#.# #..## #...# #...# .....", // N
    ".###. #...# #...# #...# #...# #...# .###. .....", // O
    "####. #...# #...# ####. #.... #.... #.... .....", // P
    ".###. #...# #...# #...# #.#.# #..#. .##.# .....", // Q
    "####. #...# #...# ####. #.#.. #..#. #...# .....", // R
    ".#### #.... #.... .###. ....# ....# ####. .....", // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. .....", // T
    "#...# #...# #...# #...# #...# #...# .###. .....", // U
    "#...# #...# #...# #...# #...# .#.#. ..#.. .....", // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. .....", // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...# .....", // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. .....", // Y
    "##### ....# ...#. ..#.. .#... #.... ##### .....", // Z
    ".###. .#... .#... .#... .#... .#... .###. .....", // [
    "..... #.... .#... ..#.. ...#. ....# ..... .....", // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###. .....", // ]
    "..#.. .#.#. #...# ..... ..... ..... ..... .....", // ^
    "..... ..... ..... ..... ..... ..... ..... #####", // _
    ".#... ..#.. ..... ..... ..... ..... ..... .....", // `
    "..... ..... .###. ....# .#### #...# .#### .....", // a
    "#.... #.... ####. #...# #...# #...# ####. .....", // b
    "..... ..... .###. #.... #.... #...# .###. .....", // c
    "....# ....# .#### #...# #...# #...# .#### .....", // d
    "..... ..... .###. #...# ##### #.... .###. .....", // e
    "..##. .#..# .#... ###.. .#... .#... .#... .....", // f
    "..... ..... .#### #...# #...# .#### ....# .###.", // g
    "#.... #.... #.##. ##..# #...# #...# #...# .....", // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. .....", // i
    "...#. ..... ..##. ...#. ...#. ...#. #..#. .##..", // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#. .....", // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. .....", // l
    "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.# .....", // m
    "..... ..... #.##. ##..# #...# #...# #...# .....", // n
    "..... ..... .###. #...# #...# #...# .###. .....", // o
    "..... ..... ####. #...# #...# ####. #.... #....", // p
    "..... ..... .#### #...# #...# .#### ....# ....#", // q
    "..... ..... #.##. ##..# #.... #.... #.... .....", // r
    "..... ..... .#### #.... .###. ....# ####. .....", // s
    ".#... .#... ###.. .#... .#... .#..# ..##. .....", // t
    "..... ..... #...# #...# #...# #..## .##.# .....", // u
    "..... ..... #...# #...# #...# .#.#. ..#.. .....", // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#. .....", // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...# .....", // x
    "..... ..... #...# #...# #...# .#### ....# .###.", // y
    "..... ..... ##### ...#. ..#.. .#... ##### .....", // z
    "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#. .....", // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. .....", // |
    ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#... .....", // }
    "..... ..... .#... #.#.# ...#. ..... ..... .....", // ~
};

constexpr bool glyphs_well_formed() {
    for (const char* g : GLYPHS) {
        for (int i = 0; i < GLYPH_ROWS * (GLYPH_COLS + 1) - 1; ++i) {
            const bool gap = i % (GLYPH_COLS + 1) == GLYPH_COLS;
            if (gap ? g[i] != ' ' : (g[i] != '#' && g[i] != '.')) return false;
        }
        if (g[GLYPH_ROWS * (GLYPH_COLS + 1) - 1] != '\0') return false;
    }
    return true;
}
static_assert(glyphs_well_formed(), "every glyph is 8 rows of 5 cells");

bool glyph_pixel(unsigned char c, int row, int col) {
    if (c < 32 || c > 126) c = '?';
    return GLYPHS[c - 32][row * (GLYPH_COLS + 1) + col] == '#';
}

// Messages are drawn at twice the glyph size, like everything else on this screen.
constexpr int TEXT_SCALE = 2;
constexpr int CELL = 8 * TEXT_SCALE;
constexpr int LINE_H = CELL + 4;
constexpr int MARGIN = 16;
constexpr int LINE_CHARS = (SCREEN_W - 2 * MARGIN) / CELL;

// ---- keys ----------------------------------------------------------------------------------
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

// SDL's messages end in no newline but may hold one; the caller wants a single line.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// A texture format the conversion can write directly: the window's own when it is a packed
// 32-bit format the renderer takes as it is, so presenting needs no second conversion.
Uint32 pick_texture_format(SDL_Window* window, SDL_Renderer* renderer) {
    const Uint32 native = SDL_GetWindowPixelFormat(window);
    SDL_RendererInfo info{};
    if (native != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(native) &&
        SDL_BYTESPERPIXEL(native) == 4 && SDL_GetRendererInfo(renderer, &info) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == native) return native;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

// ---- game controllers ------------------------------------------------------------------------
// A stick at rest seldom reads 0: it steers only once it leaves a quarter of its travel.
constexpr int STICK_DEAD_ZONE = 32768 / 4;
// More controllers than this at once are left unopened.
constexpr int MAX_PADS = 8;

// Whether a controller holds the key with this PC scan code: the d-pad or the left stick for
// the arrows, the south and west face buttons for fire, Back for Escape.
bool pad_holds(SDL_GameController* pad, int scancode) {
    auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    auto axis = [pad](SDL_GameControllerAxis a) { return static_cast<int>(SDL_GameControllerGetAxis(pad, a)); };
    switch (scancode) {
    case KEY_UP: return button(SDL_CONTROLLER_BUTTON_DPAD_UP) || axis(SDL_CONTROLLER_AXIS_LEFTY) < -STICK_DEAD_ZONE;
    case KEY_DOWN: return button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || axis(SDL_CONTROLLER_AXIS_LEFTY) > STICK_DEAD_ZONE;
    case KEY_LEFT: return button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || axis(SDL_CONTROLLER_AXIS_LEFTX) < -STICK_DEAD_ZONE;
    case KEY_RIGHT: return button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || axis(SDL_CONTROLLER_AXIS_LEFTX) > STICK_DEAD_ZONE;
    case KEY_SPACE: return button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_X);
    case KEY_ESCAPE: return button(SDL_CONTROLLER_BUTTON_BACK);
    default: return false;
    }
}

SDL_JoystickID pad_id(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

// ---- frame wait --------------------------------------------------------------------------------
constexpr double FRAME_SECONDS = 1.0 / 60.0;
// The wait sleeps until this much of it is left and reads the clock for the rest: a sleep can
// wake a scheduler tick late, which this absorbs, while polling the whole wait would keep a
// core busy for nothing.
constexpr double POLL_SECONDS = 0.002;

// ---- the backend -----------------------------------------------------------------------------
class SdlBackend final : public SdlSystem {
public:
    SdlBackend() : screen_(SCREEN_W * SCREEN_H, 0), keys_(make_key_table()) {}
    ~SdlBackend() override;

    // Everything that can fail; on failure `error` holds one line.
    bool open(std::string& error, bool allow_dummy);

    std::uint8_t* lock_screen() override { return screen_.data(); }
    void unlock_screen() override { present(); }
    void show_page(const std::uint8_t* page) override;
    int pitch() const override { return SCREEN_W; }
    void set_palette(int index, std::uint32_t entry) override;
    bool key_down(int scancode) override;
    double timer() override;
    std::uint32_t seed_seconds() override { return static_cast<std::uint32_t>(std::time(nullptr)); }
    double wait_frame(float start) override;
    void pause_ms(int ms) override { SDL_Delay(ms > 0 ? static_cast<Uint32>(ms) : 0); }
    void print_line(const std::string& text) override;
    void wait_key() override;
    bool shown_picture(std::vector<Rgb>& picture) override;

private:
    void present();
    void show_texture();
    void pump();
    void handle(const SDL_Event& event);
    void plug_pad(int device_index);
    void unplug_pad(SDL_JoystickID id);
    void draw_text_line(const std::string& text);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* format_ = nullptr;
    bool sdl_started_ = false;
    bool shown_ = false;            // the window is mapped from the first picture on

    std::vector<std::uint8_t> screen_;
    std::array<Rgb, 256> palette_{};
    std::array<Uint32, 256> lut_{}; // palette index -> texel in the texture's format
    std::array<KeyPair, KEY_COUNT> keys_;
    std::array<SDL_GameController*, MAX_PADS> pads_{}; // open controllers; null slots are free
    bool quit_ = false;             // the window was closed: Escape reads as down from then on
    Uint64 origin_ = 0;
    double ticks_per_second_ = 1.0;
    int text_y_ = MARGIN;           // where print_line writes its next line
};

bool SdlBackend::open(std::string& error, bool allow_dummy) {
    origin_ = SDL_GetPerformanceCounter();
    ticks_per_second_ = static_cast<double>(SDL_GetPerformanceFrequency());

    // A fixed-size window should stay one; no full-screen spaces on macOS either.
    SDL_SetHint(SDL_HINT_VIDEO_MAC_FULLSCREEN_SPACES, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = one_line(std::string("cannot open a window: no display (") + SDL_GetError() + ")");
        return false;
    }
    sdl_started_ = true;
    // Controllers are a comfort: without them the keyboard plays. SDL announces each one,
    // those present now and those plugged in later, as an event, and maps it to the common
    // layout from its own database (or SDL_GAMECONTROLLERCONFIG).
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (!allow_dummy && (name.empty() || name == "offscreen" || name == "dummy")) {
        // These drivers "succeed" with a window nobody can see; a game nobody sees is a fault.
        error = "cannot open a window: no display (SDL video driver \"" + name + "\" shows nothing)";
        return false;
    }
    // Hidden until the first picture is shown: a start-up that fails on its data files ends
    // with its one line and no window flashing up and away.
    window_ = SDL_CreateWindow("Kestrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_W,
                               SCREEN_H, SDL_WINDOW_HIDDEN);
    if (!window_) {
        error = one_line(std::string("cannot open a window: ") + SDL_GetError());
        return false;
    }
    // No vsync: the game paces itself at 60 frames per second with its own limiter.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        error = one_line(std::string("cannot draw into the window: ") + SDL_GetError());
        return false;
    }
    const Uint32 format = pick_texture_format(window_, renderer_);
    format_ = SDL_AllocFormat(format);
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, SCREEN_W, SCREEN_H);
    if (!format_ || !texture_) {
        error = one_line(std::string("cannot draw into the window: ") + SDL_GetError());
        return false;
    }
    for (int i = 0; i < 256; ++i) lut_[i] = SDL_MapRGB(format_, 0, 0, 0);
    return true;
}

SdlBackend::~SdlBackend() {
    for (SDL_GameController*& pad : pads_)
        if (pad) SDL_GameControllerClose(pad);
    if (texture_) SDL_DestroyTexture(texture_);
    if (format_) SDL_FreeFormat(format_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_Quit();
}

void SdlBackend::set_palette(int index, std::uint32_t entry) {
    if (index < 0 || index > 255) return;
    palette_[index] = palette_rgb(entry);
    lut_[index] = SDL_MapRGB(format_, palette_[index].r, palette_[index].g, palette_[index].b);
}

void SdlBackend::present() {
    void* pixels = nullptr;
    int tex_pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &tex_pitch) == 0) {
        palette_to_texels(screen_.data(), SCREEN_W, SCREEN_W, SCREEN_H, lut_.data(), pixels, tex_pitch);
        SDL_UnlockTexture(texture_);
    }
    show_texture();
}

// The game's frames: the page straight into the texture, doubled and looked up in one pass.
void SdlBackend::show_page(const std::uint8_t* page) {
    void* pixels = nullptr;
    int tex_pitch = 0;
    if (page && SDL_LockTexture(texture_, nullptr, &pixels, &tex_pitch) == 0) {
        page_to_texels(page, lut_.data(), pixels, tex_pitch);
        SDL_UnlockTexture(texture_);
    }
    show_texture();
}

bool SdlBackend::shown_picture(std::vector<Rgb>& picture) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w != SCREEN_W || h != SCREEN_H) return false;
    std::vector<Uint32> argb(static_cast<std::size_t>(SCREEN_W) * SCREEN_H);
    // Drawn again without presenting: what the renderer makes of the texture, not what a
    // window manager did to the window.
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0 ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), SCREEN_W * 4) != 0)
        return false;
    picture.resize(argb.size());
    for (std::size_t i = 0; i < argb.size(); ++i)
        picture[i] = {static_cast<std::uint8_t>(argb[i] >> 16), static_cast<std::uint8_t>(argb[i] >> 8),
                      static_cast<std::uint8_t>(argb[i])};
    return true;
}

// Puts the last uploaded frame into the window (again, after the window was uncovered); the
// first frame maps the window.
void SdlBackend::show_texture() {
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlBackend::handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        quit_ = true;
    } else if (event.type == SDL_CONTROLLERDEVICEADDED) {
        plug_pad(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        unplug_pad(event.cdevice.which);
    } else if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED: show_texture(); break;
        case SDL_WINDOWEVENT_MAXIMIZED: SDL_RestoreWindow(window_); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A window manager that forces another size or full screen anyway gets it undone.
            if (event.window.data1 != SCREEN_W || event.window.data2 != SCREEN_H) {
                if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
                SDL_SetWindowSize(window_, SCREEN_W, SCREEN_H);
            }
            break;
        default: break;
        }
    }
}

void SdlBackend::plug_pad(int device_index) {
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
void SdlBackend::unplug_pad(SDL_JoystickID id) {
    for (SDL_GameController*& pad : pads_)
        if (pad && pad_id(pad) == id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
}

void SdlBackend::pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

bool SdlBackend::key_down(int scancode) {
    if (scancode < 0 || scancode >= KEY_COUNT) return false;
    pump(); // SDL's keyboard and controller states are brought up to date while events are taken in
    if (scancode == KEY_ESCAPE && quit_) return true;
    for (SDL_GameController* pad : pads_)
        if (pad && pad_holds(pad, scancode)) return true;
    const KeyPair keys = keys_[scancode];
    if (keys.a == SDL_SCANCODE_UNKNOWN) return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    return state[keys.a] || (keys.b != SDL_SCANCODE_UNKNOWN && state[keys.b]);
}

double SdlBackend::timer() {
    return static_cast<double>(SDL_GetPerformanceCounter() - origin_) / ticks_per_second_;
}

double SdlBackend::wait_frame(float start) {
    const double from = start;
    for (;;) {
        const double now = timer();
        const double elapsed = now - from;
        if (elapsed >= FRAME_SECONDS) return now;
        const double left = FRAME_SECONDS - elapsed;
        if (left > POLL_SECONDS)
            std::this_thread::sleep_for(std::chrono::duration<double>(left - POLL_SECONDS));
    }
}

void SdlBackend::print_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // Long lines wrap, at the last blank that fits where there is one.
    std::string rest = text;
    do {
        std::size_t cut = std::min<std::size_t>(rest.size(), LINE_CHARS);
        if (cut < rest.size()) {
            const std::size_t blank = rest.rfind(' ', cut);
            if (blank != std::string::npos && blank > 0) cut = blank;
        }
        draw_text_line(rest.substr(0, cut));
        rest.erase(0, cut);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    } while (!rest.empty());
    present();
}

// One screen line of at most LINE_CHARS characters at the text cursor, on a band of the
// darkest colour in the brightest; the screen scrolls up when the cursor reaches the bottom.
void SdlBackend::draw_text_line(const std::string& text) {
    auto brightness = [this](int i) { return palette_[i].r * 299 + palette_[i].g * 587 + palette_[i].b * 114; };
    int ink = 0, paper = 0;
    for (int i = 1; i < 256; ++i) {
        if (brightness(i) > brightness(ink)) ink = i;
        if (brightness(i) < brightness(paper)) paper = i;
    }
    if (brightness(ink) == brightness(paper)) {
        // Every colour looks the same (no palette loaded yet): the screen shows one flat
        // colour anyway, so two entries are taken over to make the message readable.
        paper = 0;
        ink = 255;
        set_palette(paper, 0x000000);
        set_palette(ink, 0x3f3f3f);
    }
    if (text_y_ + LINE_H > SCREEN_H - MARGIN) {
        std::copy(screen_.begin() + LINE_H * SCREEN_W, screen_.end(), screen_.begin());
        text_y_ -= LINE_H;
    }
    std::fill_n(screen_.begin() + text_y_ * SCREEN_W, LINE_H * SCREEN_W, static_cast<std::uint8_t>(paper));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int left = MARGIN + static_cast<int>(i) * CELL + TEXT_SCALE;
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int col = 0; col < GLYPH_COLS; ++col) {
                if (!glyph_pixel(static_cast<unsigned char>(text[i]), row, col)) continue;
                for (int dy = 0; dy < TEXT_SCALE; ++dy) {
                    std::uint8_t* p = &screen_[(text_y_ + 2 + row * TEXT_SCALE + dy) * SCREEN_W +
                                               left + col * TEXT_SCALE];
                    std::fill_n(p, TEXT_SCALE, static_cast<std::uint8_t>(ink));
                }
            }
    }
    text_y_ += LINE_H;
}

void SdlBackend::wait_key() {
    // A key still held from before the call does not count, nor does its auto-repeat; a
    // controller's button counts as a key.
    pump();
    while (!quit_) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return; // the event queue broke: do not hang
        if (event.type == SDL_KEYDOWN && !event.key.repeat) return;
        if (event.type == SDL_CONTROLLERBUTTONDOWN) return;
        handle(event);
    }
}

} // namespace

// ---- VirtualPad ----------------------------------------------------------------------------
struct VirtualPad::Device {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
    bool started = false; // the joystick subsystem was started for this pad
    std::string error;
};

namespace {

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

VirtualPad::VirtualPad() : device_(std::make_unique<Device>()) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        device_->error = one_line(SDL_GetError());
        return;
    }
    device_->started = true;
    // Laid out as a game controller: SDL maps its buttons and axes in the common order.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0 || !(device_->joystick = SDL_JoystickOpen(index))) {
        device_->error = one_line(SDL_GetError());
        return;
    }
    device_->id = SDL_JoystickInstanceID(device_->joystick);
}

VirtualPad::~VirtualPad() { unplug(); }

bool VirtualPad::plugged() const { return device_->joystick != nullptr; }
const std::string& VirtualPad::error() const { return device_->error; }

void VirtualPad::press(Button button, bool down) {
    if (plugged()) SDL_JoystickSetVirtualButton(device_->joystick, sdl_button(button), down ? 1 : 0);
}

void VirtualPad::tilt(Axis axis, int value) {
    if (plugged())
        SDL_JoystickSetVirtualAxis(device_->joystick, sdl_axis(axis),
                                   static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void VirtualPad::release_all() {
    for (int b = SOUTH; b <= DPAD_RIGHT; ++b) press(static_cast<Button>(b), false);
    for (int a = LEFT_X; a <= RIGHT_Y; ++a) tilt(static_cast<Axis>(a), 0);
}

void VirtualPad::unplug() {
    // Once SDL has been shut down by a backend, the joystick went with it.
    if (device_->joystick && SDL_WasInit(SDL_INIT_JOYSTICK)) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == device_->id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        SDL_JoystickClose(device_->joystick);
    }
    device_->joystick = nullptr;
    if (device_->started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    device_->started = false;
}

std::unique_ptr<SdlSystem> make_sdl_system(std::string& error, bool allow_dummy) {
    auto system = std::make_unique<SdlBackend>();
    if (!system->open(error, allow_dummy)) return nullptr;
    error.clear();
    return system;
}

} // namespace platform
