// tests/web_pacing_test.cpp -- the web page's frame pacing, driven as a browser drives it: one
// call per display refresh at 30 to 144 Hz, each running the game frames it allows, each
// frame reading the timer and waiting as the game's loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/headless.h"
#include "platform/web_pacing.h"

namespace {

using platform::WebPacing;

struct Paced {
    long frames = 0;
    double timer_end = 0.0;        // the game's timer after the last frame
    double most_ahead = 0.0;       // how far a frame started ahead of 60 a second from the first
    int most_in_one_refresh = 0;
    std::vector<double> waits;     // what each frame's wait returned
};

// `seconds` of browser time on a display of `hz`, each frame taking `work` seconds. A
// refresh comes at the display's next vsync once the page has returned, as in a browser.
Paced drive(WebPacing::Pace pace, double hz, double work, double seconds) {
    const double origin = 1000.0;  // browsers count from page load, not from 0
    WebPacing pacing(pace, origin);
    Paced run;
    float time_start = static_cast<float>(pacing.timer(origin));  // as start-up sets it
    double last_end = pacing.timer(origin);
    double first_start = -1.0;
    for (double vsync = origin; vsync < origin + seconds;) {
        const double begin = vsync;
        double now = begin;
        int count = 0;
        while (pacing.run_another(begin, count, now)) {
            if (first_start < 0.0) first_start = now;
            const double schedule = first_start + static_cast<double>(run.frames + count) / 60.0;
            run.most_ahead = std::max(run.most_ahead, schedule - now);
            ++count;
            now += work;
            // The frame-rate count reads the timer: never before the last wait's end.
            EXPECT_GE(pacing.timer(now), last_end) << "the timer ran backwards";
            const double end = pacing.wait_frame(time_start, now);
            last_end = end;
            EXPECT_GE(end - static_cast<double>(time_start), 1.0 / 60.0) << "a wait shorter than 1/60 s";
            run.waits.push_back(end);
            time_start = static_cast<float>(end);
        }
        run.frames += count;
        run.most_in_one_refresh = std::max(run.most_in_one_refresh, count);
        run.timer_end = pacing.timer(now);
        // The next vsync after the page has given the browser its turn back.
        vsync = origin + std::floor((std::max(now, begin) - origin) * hz + 1.0 + 1e-9) / hz;
    }
    return run;
}

TEST(WebPacing, SixtyFramesASecondAtEveryRefreshRate) {
    for (const double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
        for (const auto pace : {WebPacing::Pace::Live, WebPacing::Pace::Replay}) {
            const Paced run = drive(pace, hz, 0.001, 10.0);
            EXPECT_NEAR(run.frames, 600, 2) << hz << " Hz, pace " << static_cast<int>(pace);
            // Never ahead of the game's speed by more than the start's tolerance of 4 ms.
            EXPECT_LE(run.most_ahead, 0.0045) << hz << " Hz";
            // Catching up at 30 Hz takes two frames a refresh, never a burst.
            EXPECT_LE(run.most_in_one_refresh, hz < 45.0 ? 3 : 2) << hz << " Hz";
        }
    }
}

TEST(WebPacing, LiveTimerIsTheBrowsersClockSoTheFrameRateTellsTheTruth) {
    // Keeping up, the timer follows the browser's 10 s; a machine that needs 25 ms a frame
    // runs slower (as the game does on a slow PC) and its timer still reads real time, so the
    // frame rate the game shows is the true one, not a fake 60.
    const Paced fast = drive(WebPacing::Pace::Live, 60.0, 0.001, 10.0);
    EXPECT_NEAR(fast.timer_end, 10.0, 0.05);
    const Paced slow = drive(WebPacing::Pace::Live, 60.0, 0.025, 10.0);
    EXPECT_NEAR(slow.timer_end, 10.0, 0.05);
    EXPECT_NEAR(static_cast<double>(slow.frames) / slow.timer_end, 30.0, 1.0);
}

TEST(WebPacing, ReplaysReadTheHeadlessClockWhenAndHoweverFastTheyRun) {
    // The headless runner's clock, wait by wait, is what every replay pace reads.
    platform::FrameClock clock;
    std::vector<double> expected;
    float start = 0.0f;
    for (int i = 0; i < 1200; ++i) {
        expected.push_back(clock.wait_frame(start));
        start = static_cast<float>(expected.back());
    }
    for (const auto& [pace, hz, work] : {std::tuple{WebPacing::Pace::Replay, 144.0, 0.001},
                                         std::tuple{WebPacing::Pace::Replay, 60.0, 0.030},
                                         std::tuple{WebPacing::Pace::Fast, 60.0, 0.0002}}) {
        const Paced run = drive(pace, hz, work, 20.0);
        ASSERT_GE(run.waits.size(), 300u);
        const std::size_t n = std::min(run.waits.size(), expected.size());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(run.waits[i], expected[i]) << "wait " << i << " at " << hz << " Hz";
    }
}

TEST(WebPacing, FastPaceFillsEachRefreshAndStillReturns) {
    const Paced run = drive(WebPacing::Pace::Fast, 60.0, 0.0002, 1.0);
    // 30 ms of frames in each of about 30 refreshes (a refresh missed after each).
    EXPECT_GT(run.frames, 3000);
    EXPECT_LE(run.most_in_one_refresh, 151);
}

TEST(WebPacing, APauseStopsTheGamesClockAndOwesNoFrames) {
    // One second of play at 60 Hz, five seconds paused, one more second: the game's clock has
    // seen two seconds, and the first refresh after the pause runs one frame, not a burst of
    // the frames the pause took.
    const double origin = 1000.0;
    WebPacing pacing(WebPacing::Pace::Live, origin);
    float start = static_cast<float>(pacing.timer(origin));
    long frames = 0;
    double now = origin;
    auto play = [&](double seconds, int& first_refresh) {
        first_refresh = -1;
        for (const double until = now + seconds; now < until; now += 1.0 / 60.0) {
            int count = 0;
            while (pacing.run_another(now, count, now)) {
                ++count;
                start = static_cast<float>(pacing.wait_frame(start, now));
            }
            if (first_refresh < 0) first_refresh = count;
            frames += count;
        }
    };
    int first = 0;
    play(1.0, first);
    const double before = pacing.timer(now);
    now += 5.0;
    pacing.skip(5.0);
    EXPECT_NEAR(pacing.timer(now), before, 1.0 / 60.0) << "the clock ran on while paused";
    play(1.0, first);
    EXPECT_LE(first, 1) << "frames owed for the pause were run at once";
    EXPECT_NEAR(pacing.timer(now), 2.0, 0.05);
    EXPECT_NEAR(frames, 120, 2);
}

} // namespace
