// platform/web_pacing.h -- when the web page runs a game frame, and what the game's clock
// reads there. A page cannot wait: the browser calls it once per display refresh (an
// animation frame) and it must return. So the frame limiter's wait becomes a rule for the
// animation frames, one game frame per 1/60 s of the browser's clock whatever the display's
// rate. Pure arithmetic on browser times, so the tests can drive it at any refresh rate; the
// web backend (platform/web_system.h) feeds it the browser's clock.
#pragma once

#include "platform/headless.h"

namespace platform {

class WebPacing {
public:
    enum class Pace {
        Live,    // frames at the game's speed; the game reads the browser's clock as its timer
        Replay,  // frames at the game's speed; the game reads the headless runner's clock, so a
                 // replay gives its states whenever its frames happen to run
        Fast,    // the headless runner's clock, frames back to back as fast as the page allows
    };

    // `origin`: browser seconds at start-up, where the Live timer reads 0.
    WebPacing(Pace pace, double origin) : pace_(pace), origin_(origin) {}
    Pace pace() const { return pace_; }

    // The game's timer at browser time `now` (seconds).
    double timer(double now) const;
    // The frame limiter's wait, ending a frame at browser time `now`: returns a reading at
    // least 1/60 s after `start`. Live: the end of the wait is not waited for here; no frame
    // starts before it (run_another).
    double wait_frame(float start, double now);
    // Whether the animation frame that began at `begin`, having run `count` game frames so
    // far, runs another one at `now`. Counts the frame when it says yes.
    bool run_another(double begin, int count, double now);
    // The page was paused for `seconds` of browser time: the game's clock stood still through
    // them, and no frame is owed for them.
    void skip(double seconds);

private:
    const Pace pace_;
    double origin_;
    double earliest_ = 0.0;      // Live: the last wait's end, in timer seconds
    FrameClock replay_clock_;    // Replay, Fast
    double replay_start_ = -1.0; // Replay: browser seconds of the frame replay_frames_ counts from
    long replay_frames_ = 0;
};

} // namespace platform
