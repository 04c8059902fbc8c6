// platform/sdl_system.cpp -- the real window on SDL2: a fixed 640x480 window titled "Kestrel",
// our own 8-bit screen memory shown through a 256-entry palette, either straight into the
// window's surface or through SDL's accelerated renderer (whichever fits the machine), the
// timer and frame wait (platform/sdl_clock.h), the pause, and on-screen messages in the
// built-in font. Keys and controllers are platform/sdl_input.cpp's. It knows nothing of the game.
#include "platform/sdl_system.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/message_font.h"
#include "platform/present.h"
#include "platform/quote.h"
#include "platform/sdl_clock.h"
#include "platform/sdl_input.h"


namespace platform {

std::optional<Renderer> renderer_from_environment(std::string& error) {
    const char* value = std::getenv("KESTREL_RENDERER");
    if (!value || !*value) return Renderer::Fit;
    if (std::strcmp(value, "software") == 0) return Renderer::Software;
    if (std::strcmp(value, "accelerated") == 0) return Renderer::Accelerated;
    error = "KESTREL_RENDERER=" + quote(value) + " is neither software nor accelerated";
    return std::nullopt;
}

namespace {

// Messages are drawn at twice the glyph size, like everything else on this screen.
constexpr int TEXT_SCALE = 2;
constexpr int CELL = 8 * TEXT_SCALE;
constexpr int LINE_H = CELL + 4;
constexpr int MARGIN = 16;
constexpr int LINE_CHARS = (SCREEN_W - 2 * MARGIN) / CELL;

// The pause sign: large, in the middle of the picture, on a dark band.
constexpr const char* PAUSE_TEXT = "PAUSED";
constexpr int PAUSE_SCALE = 4;
constexpr int PAUSE_CHARS = 6;
constexpr int PAUSE_W = PAUSE_CHARS * 8 * PAUSE_SCALE;
constexpr int PAUSE_H = GLYPH_ROWS * PAUSE_SCALE;
constexpr int PAUSE_X = (SCREEN_W - PAUSE_W) / 2;
constexpr int PAUSE_Y = (SCREEN_H - PAUSE_H) / 2;
constexpr int PAUSE_BAND = 16;  // the band reaches this far beyond the letters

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

#if defined(_WIN32)
#define KESTREL_GL_CALL __stdcall
#else
#define KESTREL_GL_CALL
#endif

// What OpenGL names as its renderer, from a context made for the question alone on a hidden
// window of its own; empty where there is no OpenGL. SDL's renderer info says "opengl" and
// accelerated even when that is Mesa's software rasteriser, so only this tells them apart.
std::string gl_renderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!probe) return {};
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
        using GetString = const unsigned char*(KESTREL_GL_CALL*)(unsigned);
        const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* text = get ? get(GL_RENDERER_NAME) : nullptr) name = reinterpret_cast<const char*>(text);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

// Whether the machine has a graphics device a hardware OpenGL driver could use. Without one,
// OpenGL can only be a software rasteriser, and asking it costs start-up time (Mesa's takes
// tens of milliseconds to load) for an answer known already. Elsewhere than Linux: ask.
bool gpu_device_present() {
#if defined(__linux__)
    std::error_code ec;
    for (const char* dir : {"/dev/dri", "/dev"})
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if ((dir[4] == '/' && (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0)) ||
                name.rfind("nvidia", 0) == 0)
                return true;
        }
    return false;
#else
    return true;
#endif
}

bool software_rasteriser(const std::string& gl) {
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (gl.find(name) != std::string::npos) return true;
    return false;
}

// ---- the backend -----------------------------------------------------------------------------
class SdlBackend final : public SdlSystem {
public:
    SdlBackend() : screen_(SCREEN_W * SCREEN_H, 0), page_(4 + PAGE_WIDTH * PAGE_HEIGHT + 1, 0) {}
    ~SdlBackend() override;

    // Everything that can fail; on failure `error` holds one line.
    bool open(std::string& error, bool allow_dummy, Renderer renderer);

    std::uint8_t* lock_screen() override { return screen_.data(); }
    void unlock_screen() override {
        from_page_ = false;
        present();
    }
    void show_page(const std::uint8_t* page) override;
    int pitch() const override { return SCREEN_W; }
    void set_palette(int index, std::uint32_t entry) override;
    bool key_down(int scancode) override;
    double timer() override { return clock_seconds() - origin_ - paused_seconds_; }
    std::uint32_t seed_seconds() override { return static_cast<std::uint32_t>(std::time(nullptr)); }
    double wait_frame(float start) override;
    void pause_ms(int ms) override { SDL_Delay(ms > 0 ? static_cast<Uint32>(ms) : 0); }
    void print_line(const std::string& text) override;
    void wait_key() override;

    std::string renderer_name() const override { return renderer_name_; }
    double first_picture_at() const override { return first_picture_at_; }
    const FrameStats& frame_stats() const override { return stats_; }
    bool paused() const override { return pause_wanted_; }
    std::uint32_t window_id() const override { return SDL_GetWindowID(window_); }

private:
    bool open_renderer(std::string& error, Uint32 flags);
    bool open_surface(std::string& error);
    void present();
    void show_picture();
    void show_paused();
    void hold_pause();
    void pump();
    void handle(const SDL_Event& event);
    void draw_text_line(const std::string& text);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // null: the picture goes straight into the window's surface
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* format_ = nullptr; // of the texture, or of the window's surface
    std::string renderer_name_;
    bool sdl_started_ = false;
    bool shown_ = false;                // the window is mapped from the first picture on

    std::vector<std::uint8_t> screen_;
    std::vector<std::uint8_t> page_;    // the game's last page shown, with header and spare byte
    bool from_page_ = false;            // the picture is made from page_, not from screen_
    std::array<Rgb, 256> palette_{};
    std::array<Uint32, 256> lut_{};     // palette index -> texel in the texture's or surface's format
    SdlInput input_;
    bool quit_ = false;                 // the window was closed: Escape reads as down from then on
    int text_y_ = MARGIN;               // where print_line writes its next line

    double origin_ = 0.0;               // clock reading at the timer's 0
    double paused_seconds_ = 0.0;       // time spent paused, which the timer leaves out
    bool pause_wanted_ = false;         // paused, or to be at the next frame wait
    bool escape_in_pause_ = false;      // Escape (or Back, or closing the window) ended a pause
    std::vector<SDL_Rect> pause_sign_;  // the band, then the letters' pixels
    double first_picture_at_ = -1.0;
    double last_frame_end_ = -1.0;
    FrameStats stats_;
};

namespace {

// Wayland's socket lives in XDG_RUNTIME_DIR: without it (and without an absolute WAYLAND_DISPLAY)
// SDL's attempt at Wayland can only fail, and its client library says so on stderr before our
// own line. Then SDL is offered every other driver, in its own order. A driver the user chose
// is left alone.
void skip_unreachable_wayland() {
    if (std::getenv("SDL_VIDEODRIVER")) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if ((runtime && *runtime) || (display && display[0] == '/')) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || std::strcmp(name, "wayland") == 0) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

} // namespace

bool SdlBackend::open(std::string& error, bool allow_dummy, Renderer renderer) {
    origin_ = clock_seconds();

    // A fixed-size window should stay one; no full-screen spaces on macOS either.
    SDL_SetHint(SDL_HINT_VIDEO_MAC_FULLSCREEN_SPACES, "0");
    // The window surface is written by us alone: SDL need not keep a texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#if !defined(_WIN32) && !defined(__APPLE__)
    // The game reads keys by their position and never takes text, so X's input method needs no
    // compose table: parsing the locale's takes seven tenths of SDL's start-up (about 48 of
    // 56 million instructions). One the user chose is left alone.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
    skip_unreachable_wayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = one_line(std::string("cannot open a window: no display (") + SDL_GetError() + ")");
        return false;
    }
    sdl_started_ = true;
    // Keys, never text: no text events beside each key press, no input method's window.
    SDL_StopTextInput();
    // Controllers are a comfort: without them the keyboard plays. SDL announces each one,
    // those present now and those plugged in later, as an event, and maps it to the common
    // layout from its own database (or SDL_GAMECONTROLLERCONFIG).
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    const bool invisible = name.empty() || name == "offscreen" || name == "dummy";
    if (!allow_dummy && invisible) {
        // These drivers "succeed" with a window nobody can see; a game nobody sees is a fault.
        error = "cannot open a window: no display (SDL video driver \"" + name + "\" shows nothing)";
        return false;
    }
    std::string why = "forced";
    if (renderer == Renderer::Fit) {
        const bool gpu = !invisible && gpu_device_present();
        const std::string gl = gpu ? gl_renderer() : std::string();
        renderer = gl.empty() || software_rasteriser(gl) ? Renderer::Software : Renderer::Accelerated;
        why = !gpu ? "no graphics device" : gl.empty() ? "no OpenGL" : "OpenGL: " + printable(gl, 60);
    }
    // Hidden until the first picture is shown: a start-up that fails on its data files ends
    // with its one line and no window flashing up and away.
    window_ = SDL_CreateWindow("Kestrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_W,
                               SCREEN_H, SDL_WINDOW_HIDDEN);
    if (!window_) {
        error = one_line(std::string("cannot open a window: ") + SDL_GetError());
        return false;
    }
    bool opened = false;
    if (renderer == Renderer::Software) {
        opened = open_surface(error);
        renderer_name_ = "software (" + why + ")";
    } else {
        // Vsync where the display runs at 60 Hz; the game's own limiter paces it anyway.
        SDL_DisplayMode mode{};
        const bool sixty = SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
                           mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
        opened = open_renderer(error, sixty ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_name_ = std::string("accelerated (") + (sixty ? "vsync, " : "") + why + ")";
    }
    if (!opened) return false;
    for (int i = 0; i < 256; ++i) lut_[static_cast<std::size_t>(i)] = SDL_MapRGB(format_, 0, 0, 0);
    // The pause sign, laid out once.
    pause_sign_.push_back({PAUSE_X - PAUSE_BAND, PAUSE_Y - PAUSE_BAND, PAUSE_W + 2 * PAUSE_BAND, PAUSE_H + 2 * PAUSE_BAND});
    for (int i = 0; i < PAUSE_CHARS; ++i)
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int col = 0; col < GLYPH_COLS; ++col)
                if (glyph_pixel(static_cast<unsigned char>(PAUSE_TEXT[i]), row, col))
                    pause_sign_.push_back({PAUSE_X + (i * 8 + 1 + col) * PAUSE_SCALE, PAUSE_Y + row * PAUSE_SCALE,
                                           PAUSE_SCALE, PAUSE_SCALE});
    return true;
}

// SDL's own choice of renderer (its accelerated one where it has one), through a texture.
bool SdlBackend::open_renderer(std::string& error, Uint32 flags) {
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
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
    return true;
}

// The window's own surface, written by the palette lookup and shown as it is: no texture, no
// renderer, no second copy. A surface that is not 32 bits a pixel gets SDL's software renderer.
bool SdlBackend::open_surface(std::string& error) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return open_renderer(error, SDL_RENDERER_SOFTWARE);
    format_ = SDL_AllocFormat(surface->format->format);
    if (!format_) {
        error = one_line(std::string("cannot draw into the window: ") + SDL_GetError());
        return false;
    }
    return true;
}

SdlBackend::~SdlBackend() {
    input_.close_pads();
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
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    void* pixels = nullptr;
    int tex_pitch = 0;
    // The game's page doubled and looked up in one pass, or the screen (messages) looked up.
    auto convert = [this](void* to, int to_pitch) {
        if (from_page_)
            page_to_texels(page_.data(), lut_.data(), to, to_pitch);
        else
            palette_to_texels(screen_.data(), SCREEN_W, SCREEN_W, SCREEN_H, lut_.data(), to, to_pitch);
    };
    if (renderer_) {
        if (SDL_LockTexture(texture_, nullptr, &pixels, &tex_pitch) == 0) {
            convert(pixels, tex_pitch);
            SDL_UnlockTexture(texture_);
        }
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_);
               surface && surface->w >= SCREEN_W && surface->h >= SCREEN_H && SDL_LockSurface(surface) == 0) {
        convert(surface->pixels, surface->pitch);
        SDL_UnlockSurface(surface);
    }
    show_picture();
    if (first_picture_at_ < 0) first_picture_at_ = clock_seconds();
}

// The game's frames: the page kept (a pause shows it again) and shown in one pass.
void SdlBackend::show_page(const std::uint8_t* page) {
    if (page) {
        std::memcpy(page_.data(), page, page_.size());
        from_page_ = true;
    }
    present();
}

// Puts the last frame into the window (again, after the window was uncovered).
void SdlBackend::show_picture() {
    if (renderer_) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    } else {
        SDL_UpdateWindowSurface(window_);
    }
}

// The last frame with the pause sign over it, drawn by the presentation alone: the screen's
// bytes stay the game's.
void SdlBackend::show_paused() {
    const int letters = static_cast<int>(pause_sign_.size()) - 1;
    if (renderer_) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer_, &pause_sign_[0]);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderFillRects(renderer_, &pause_sign_[1], letters);
        SDL_RenderPresent(renderer_);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        SDL_FillRect(surface, &pause_sign_[0], SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_FillRects(surface, &pause_sign_[1], letters, SDL_MapRGB(surface->format, 255, 255, 255));
        SDL_UpdateWindowSurface(window_);
    }
}

// No frame runs while paused and the timer stands still; the process sleeps in SDL's event
// wait. P, Pause, a controller's Start or a click resume; Escape, Back or closing the window
// end the pause at once, and the game with the Escape reading that follows this frame.
void SdlBackend::hold_pause() {
    const double began = clock_seconds();
    show_paused();
    while (pause_wanted_ && !escape_in_pause_ && !quit_) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 1000)) handle(event);
    }
    paused_seconds_ += clock_seconds() - began;
    // Keys pressed while paused were not meant for the game; Escape reads as held at the
    // reading that ends it, however short the press.
    input_.taps().clear();
    if (escape_in_pause_ || quit_) {
        pause_wanted_ = false;
        input_.taps().pressed(KEY_ESCAPE);
    }
    escape_in_pause_ = false;
    present();  // the last frame again, without the sign
}

void SdlBackend::handle(const SDL_Event& event) {
    if (input_.take(event)) {
        pause_wanted_ = !pause_wanted_;
        return;
    }
    switch (event.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_KEYDOWN:
        if (pause_wanted_ && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) escape_in_pause_ = true;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (pause_wanted_ && event.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) escape_in_pause_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN: pause_wanted_ = false; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        // Only a focus that was had can be lost: a window that starts without it plays.
        case SDL_WINDOWEVENT_FOCUS_LOST: pause_wanted_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (!shown_) break;
            if (pause_wanted_) show_paused();
            else show_picture();
            break;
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
        break;
    default: break;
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
    return input_.key_down(scancode);
}

// A frame lasts at least 1/60 s from the end of the previous wait; a pause asked for during
// the frame is held first, outside the timer's time.
double SdlBackend::wait_frame(float start) {
    const double from = start;
    pump();
    if (pause_wanted_) hold_pause();
    double now = timer();
    if (now - from < FRAME_SECONDS) now = wait_until(from + FRAME_SECONDS + origin_ + paused_seconds_) - origin_ - paused_seconds_;
    while (now - from < FRAME_SECONDS) now = timer();
    if (last_frame_end_ >= 0) stats_.add(now - last_frame_end_);
    last_frame_end_ = now;
    input_.taps().frame_ended();
    return now;
}

void SdlBackend::print_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // The message goes over the last picture: a game's page is doubled into the screen first.
    if (from_page_) scale_2x(page_.data(), screen_.data(), SCREEN_W);
    from_page_ = false;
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

std::unique_ptr<SdlSystem> make_sdl_system(std::string& error, bool allow_dummy, Renderer renderer) {
    auto system = std::make_unique<SdlBackend>();
    if (!system->open(error, allow_dummy, renderer)) return nullptr;
    error.clear();
    return system;
}

} // namespace platform
