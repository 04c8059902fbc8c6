// platform/web_pacing.cpp -- the web page's frame pacing: which animation frames run game
// frames, and the game's clock in each pace.
#include "platform/web_pacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Animation frames arrive with a little jitter around the display's refresh; a frame that is
// due within this much of now runs now rather than one refresh late.
constexpr double EARLY_SECONDS = 0.004;
// One animation frame runs at most this many game frames when the game is behind (a 30 Hz
// display needs two), and starts no new one after this much work, so a slow machine slows the
// game down, as it would on a PC, instead of freezing the page.
constexpr int CATCH_UP_FRAMES = 4;
constexpr double TICK_WORK_SECONDS = 0.012;
// Fast pace: frames back to back for this long, then the page gets its turn.
constexpr double FAST_TICK_SECONDS = 0.030;

} // namespace

double WebPacing::timer(double now) const {
    if (pace_ != Pace::Live) return replay_clock_.now();
    // The clock stands at the last wait's end until the browser's clock passes it: a frame
    // may start a little before that end, and the game must never see time run backwards.
    return std::max(now - origin_, earliest_);
}

double WebPacing::wait_frame(float start, double now) {
    if (pace_ != Pace::Live) return replay_clock_.wait_frame(start);
    // 1/60 s after `start` (past double rounding too), or now if that has gone by.
    const double from = static_cast<double>(start);
    double end = from + FRAME_SECONDS;
    while (end - from < FRAME_SECONDS) end = std::nextafter(end, std::numeric_limits<double>::infinity());
    earliest_ = std::max(end, timer(now));
    return earliest_;
}

bool WebPacing::run_another(double begin, int count, double now) {
    if (pace_ == Pace::Fast) return count == 0 || now - begin < FAST_TICK_SECONDS;
    if (count >= CATCH_UP_FRAMES || (count > 0 && now - begin >= TICK_WORK_SECONDS)) return false;
    double due = origin_ + earliest_;
    if (pace_ == Pace::Replay) {
        if (replay_start_ < 0.0) replay_start_ = now;
        due = replay_start_ + static_cast<double>(replay_frames_) * FRAME_SECONDS;
        // Far behind (a slow machine, a hidden tab): the replay goes on from now, slower; what
        // it computes does not depend on when it runs.
        if (now - due > CATCH_UP_FRAMES * FRAME_SECONDS) {
            replay_start_ = now;
            replay_frames_ = 0;
            due = now;
        }
    }
    if (due - EARLY_SECONDS > now) return false;
    ++replay_frames_;
    return true;
}

void WebPacing::skip(double seconds) {
    origin_ += seconds;
    if (replay_start_ >= 0.0) replay_start_ += seconds;
}

} // namespace platform
