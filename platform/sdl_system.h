// platform/sdl_system.h -- the real window: SDL2, 640x480, titled "Kestrel", fixed size, with
// the keyboard and any game controllers as the keys, and a pause that the game never sees.
// The only header of the project through which the SDL backend is reached (SDL itself stays in
// the platform/sdl_*.cpp files).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/frame_stats.h"
#include "platform/system.h"

namespace platform {

// How the window shows its pictures. Fit: SDL's accelerated renderer on a real GPU (with vsync
// where the display runs at 60 Hz), the software path where that renderer would be a software
// rasteriser; Software: SDL's window surface written directly, framebuffer acceleration off;
// Accelerated: SDL's own choice of renderer, as on a GPU.
enum class Renderer { Fit, Software, Accelerated };

// KESTREL_RENDERER: unset or empty gives Fit, "software" and "accelerated" force either; any
// other value gives nothing and one line in `error`.
std::optional<Renderer> renderer_from_environment(std::string& error);

class SdlSystem : public System {
public:
    // The way chosen, "software" or "accelerated", and in brackets what chose it.
    virtual std::string renderer_name() const = 0;
    // The clock reading (platform/sdl_clock.h) when the first present returned; negative
    // before it.
    virtual double first_picture_at() const = 0;
    // The intervals between the ends of the frame waits; paused time is left out.
    virtual const FrameStats& frame_stats() const = 0;
    // Whether a pause is held (or asked for and to be held at the next frame wait).
    virtual bool paused() const = 0;
    // SDL's id of the window, for the tests' picture grab (tests/support/sdl_testing.h).
    virtual std::uint32_t window_id() const = 0;
};

// Opens the window. Returns nothing and sets `error` to one line when no real display can be
// had (SDL's offscreen and dummy drivers are refused, unless allow_dummy is set, which the
// tests and benchmarks use to drive the backend without a display).
std::unique_ptr<SdlSystem> make_sdl_system(std::string& error, bool allow_dummy = false,
                                           Renderer renderer = Renderer::Fit);

} // namespace platform
