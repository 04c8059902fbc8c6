// tests/audio_ring_test.cpp -- the window's sound queue between the frame loop and the device,
// driven by a simulated device clock: the game's samples come out whole and in order whatever
// the device's pace or the game's pauses, and the fades between them never click.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio_ring.h"

namespace {

using platform::AudioRing;

// Game frame k holds left 20000 + k and right 10 * i for its sample i, so that a sample names
// its place in the game's stream.
constexpr int MARK = 20000;

struct Situation {
    const char* name;
    double device_rate;     // the device's clock against the game's
    int late_frame;         // a frame that comes one frame late, together with the next (0: none)
    int pause_from, pause_frames;  // frames during which none come (a pause of the game)
    bool may_drop;
};

struct Heard {
    std::vector<std::int16_t> out;
    int most_queued = 0;
    long dropped = 0;
    int frames = 0;
};

Heard play(const Situation& s) {
    AudioRing ring;
    Heard h;
    h.frames = 180;
    const int chunk = 512;  // what the device takes each time it calls
    double device_due = 0.0;  // samples the device has asked for so far, on the game's clock
    std::vector<std::int16_t> frame(AudioRing::FRAME_VALUES);
    std::vector<std::int16_t> buf(2 * chunk);
    int next = 0;  // the next game frame to push
    for (int tick = 0; tick < h.frames + s.pause_frames + 10; ++tick) {
        const bool paused = tick >= s.pause_from && tick < s.pause_from + s.pause_frames;
        int pushes = paused || tick == s.late_frame ? 0 : 1;
        if (s.late_frame && tick == s.late_frame + 1) pushes = 2;
        for (int p = 0; p < pushes && next < h.frames; ++p, ++next) {
            for (int i = 0; i < AudioRing::FRAME_SAMPLES; ++i) {
                frame[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(MARK + next);
                frame[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(10 * i);
            }
            ring.push(frame.data());
        }
        h.most_queued = std::max(h.most_queued, ring.queued());
        device_due += AudioRing::FRAME_SAMPLES * s.device_rate;
        while (device_due >= chunk) {
            device_due -= chunk;
            ring.pull(buf.data(), chunk);
            h.out.insert(h.out.end(), buf.begin(), buf.end());
        }
    }
    h.dropped = ring.dropped();
    return h;
}

TEST(AudioRing, KeepsTheGamesSamplesInOrderAndNeverClicks) {
    const Situation situations[] = {
        {"device a little fast", 1.06, 0, 0, 0, false},
        {"device exact", 1.0, 0, 0, 0, false},
        {"a late frame", 1.0, 50, 0, 0, false},
        {"a pause of half a second", 1.0, 0, 60, 30, false},
        {"device slow", 0.9, 0, 0, 0, true},
    };
    for (const auto& s : situations) {
        SCOPED_TRACE(s.name);
        const Heard h = play(s);
        EXPECT_LE(h.most_queued, AudioRing::MAX_FRAMES);
        long expect = 0;  // the next game sample, as frame * 800 + i
        long game_samples = 0;
        bool was_game = false;
        int prev[2] = {0, 0};
        for (std::size_t n = 0; n + 1 < h.out.size(); n += 2) {
            const int l = h.out[n], r = h.out[n + 1];
            // The game's next sample, or after a dropped frame the start of a later one;
            // anything else is a fade or silence between them.
            const long at = l >= MARK ? static_cast<long>(l - MARK) * AudioRing::FRAME_SAMPLES + r / 10 : -1;
            const bool game = at == expect || (s.may_drop && at > expect && r == 0);
            if (game) {
                expect = at + 1;
                ++game_samples;
            }
            if (!game || !was_game) {
                // Into, out of or within a fade: small steps only.
                ASSERT_LE(std::abs(l - prev[0]), 250) << "a click at sample " << n / 2;
                ASSERT_LE(std::abs(r - prev[1]), 250) << "a click at sample " << n / 2;
            }
            was_game = game;
            prev[0] = l;
            prev[1] = r;
        }
        if (s.may_drop) {
            EXPECT_GT(h.dropped, 0);
        } else {
            EXPECT_EQ(h.dropped, 0);
            // All of it heard: the device ran past the last frame in every situation.
            EXPECT_EQ(game_samples, static_cast<long>(h.frames) * AudioRing::FRAME_SAMPLES);
        }
        // It ends in digital silence once the frames stop.
        EXPECT_EQ(h.out[h.out.size() - 2], 0);
        EXPECT_EQ(h.out.back(), 0);
    }
}

} // namespace
