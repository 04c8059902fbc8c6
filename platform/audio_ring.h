// platform/audio_ring.h -- the window's sound between the frame loop and the audio device: at
// most three game frames of 16-bit stereo samples queued, played out in order. It never lets
// latency grow: when the device wants samples and none are queued it fades the last sample out
// within 2 ms and plays silence, and fades in to the next queued sample when frames come again
// (after a late frame or a pause), so neither clicks; a fourth frame pushed while three wait
// drops the oldest. The game's own samples are never altered: the fades are samples of their
// own between them. No SDL here; platform/sdl_audio.cpp locks around both ends.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

// Where a game frame of samples goes to be heard (the window's audio device), for code that
// must not depend on SDL.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // One game frame: AudioRing::FRAME_VALUES values, interleaved left, right.
    virtual void push(const std::int16_t* frame) = 0;
};

class AudioRing {
public:
    static constexpr int FRAME_SAMPLES = 800;  // stereo sample frames per game frame (48,000 Hz, 60 fps)
    static constexpr int FRAME_VALUES = 2 * FRAME_SAMPLES;
    static constexpr int MAX_FRAMES = 3;       // 50 ms ahead at most
    static constexpr int FADE_SAMPLES = 96;    // 2 ms

    // The frame loop: one game frame of FRAME_VALUES values, interleaved left, right.
    void push(const std::int16_t* frame);
    // The device: `count` stereo sample frames into out[0 .. 2 * count - 1].
    void pull(std::int16_t* out, int count);

    // Game frames queued (the oldest perhaps partly played), and dropped so far.
    int queued() const { return count_; }
    long dropped() const { return dropped_; }

private:
    enum class Mode { Silent, FadingIn, Playing, FadingOut };
    void next_frame();  // the oldest frame is done with

    std::array<std::array<std::int16_t, FRAME_VALUES>, MAX_FRAMES> frames_{};
    int head_ = 0;      // the oldest queued frame
    int count_ = 0;
    int read_ = 0;      // values of the oldest frame already played
    long dropped_ = 0;

    Mode mode_ = Mode::Silent;
    int step_ = 0;                      // samples into the current fade
    std::int32_t from_[2] = {0, 0};     // where the current fade starts
    std::int16_t last_[2] = {0, 0};     // the last value sent to the device
};

} // namespace platform
