// The window's own bookkeeping, without a window: taps kept for a frame on a virtual clock, and
// the frame-interval figures of `kestrel --stats`.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/frame_stats.h"
#include "platform/key_taps.h"

namespace {

// Frames of 1/60 s on a virtual clock; the game reads the key 5 ms into each frame. A key's
// presses and releases arrive at their times; the frames in which the game sees it held:
// every frame whose reading falls while it is down, and the first frame to read a press that
// was over before any reading saw it.
TEST(KeyTaps, APressShorterThanAFrameIsHeldForOneFrame) {
    const struct { const char* what; std::vector<std::pair<double, double>> presses; std::set<int> held; } cases[] = {
        {"no press", {}, {}},
        {"a tap before the frame's reading", {{1.0, 3.0}}, {0}},
        {"a tap after the frame's reading", {{8.0, 10.0}}, {1}},
        {"a tap of a tenth of a millisecond", {{6.0, 6.1}}, {1}},
        {"a hold over three readings", {{1.0, 41.0}}, {0, 1, 2}},
        {"a hold released just after a reading", {{1.0, 22.0}}, {0, 1}},
        {"two taps between the same readings", {{8.0, 9.0}, {10.0, 11.0}}, {1}},
        {"taps in two frames", {{8.0, 9.0}, {30.0, 31.0}}, {1, 2}},
        {"a tap, then a hold from the next frame", {{8.0, 9.0}, {17.0, 60.0}}, {1, 2, 3}},
    };
    constexpr double FRAME_MS = 1000.0 / 60.0, READ_MS = 5.0;
    constexpr int KEY = platform::KEY_SPACE;
    for (const auto& c : cases) {
        platform::KeyTaps taps;
        bool down = false;
        std::size_t next = 0;  // the next press or release, in time order
        std::vector<std::pair<double, bool>> events;
        for (const auto& [from, to] : c.presses) events.insert(events.end(), {{from, true}, {to, false}});
        std::set<int> held;
        for (int frame = 0; frame < 6; ++frame) {
            const double read_at = frame * FRAME_MS + READ_MS;
            for (; next < events.size() && events[next].first < read_at; ++next) {
                down = events[next].second;
                if (down) taps.pressed(KEY);
            }
            if (taps.read(KEY, down)) held.insert(frame);
            EXPECT_EQ(taps.read(KEY, down), held.count(frame) == 1) << c.what << ": a second reading in frame " << frame;
            taps.frame_ended();
        }
        EXPECT_EQ(held, c.held) << c.what;
    }
    // Codes outside the keys are left alone, and a cleared tap is gone.
    platform::KeyTaps taps;
    taps.pressed(-1);
    taps.pressed(platform::KEY_COUNT);
    EXPECT_FALSE(taps.read(-1, false));
    taps.pressed(KEY);
    taps.clear();
    EXPECT_FALSE(taps.read(KEY, false));
}

TEST(FrameStats, MeanDeviationPercentileAndWorst) {
    auto many = [](int n, double ms) { return std::vector<double>(static_cast<std::size_t>(n), ms); };
    auto join = [](std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct { const char* what; std::vector<double> ms; double mean, sd, p99, worst; } cases[] = {
        {"none", {}, 0, 0, 0, 0},
        {"steady", many(3600, 1000.0 / 60.0), 16.6667, 0, 16.6667, 16.6667},
        {"one late frame in a hundred", join(many(99, 16.0), {30.0}), 16.14, 1.393, 16.01, 30.0},
        {"two late frames in a hundred", join(many(98, 16.0), many(2, 30.0)), 16.28, 1.960, 30.0, 30.0},
        {"beyond the histogram", {150.0}, 150.0, 0, 150.0, 150.0},
        {"a clock that went back counts as 0", {-5.0, 10.0}, 5.0, 5.0, 10.0, 10.0},
    };
    for (const auto& c : cases) {
        platform::FrameStats s;
        for (double ms : c.ms) s.add(ms / 1000.0);
        EXPECT_EQ(s.count(), static_cast<long>(c.ms.size())) << c.what;
        EXPECT_NEAR(s.mean_ms(), c.mean, 1e-3) << c.what;
        EXPECT_NEAR(s.sd_ms(), c.sd, 1e-3) << c.what;
        EXPECT_NEAR(s.p99_ms(), c.p99, 1e-3) << c.what;
        EXPECT_NEAR(s.worst_ms(), c.worst, 1e-3) << c.what;
    }
}

} // namespace
