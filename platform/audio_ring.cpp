/*
 * Queues stereo frames in a ring and hands them out sample by sample, whatever count the reader
 * asks for. push adds at the tail, and pull reads at the head, fading out when the queue runs dry
 * and back in when frames return, so that gaps don't click.
 */
#include "platform/audio_ring.h"

#include <algorithm>

namespace platform {

void AudioRing::next_frame() {
    head_ = (head_ + 1) % MAX_FRAMES;
    --count_;
    read_ = 0;
}

void AudioRing::push(const std::int16_t* frame) {
    if (count_ == MAX_FRAMES) {
        // The device's clock runs slower than the game's: the oldest frame goes, so that what
        // is heard stays within 50 ms of the picture.
        next_frame();
        ++dropped_;
    }
    // The slot after the newest frame, wrapping: with the head in the last slot and one frame
    // queued, this is slot 0.
    std::copy(frame, frame + FRAME_VALUES, frames_[static_cast<std::size_t>((head_ + count_) % MAX_FRAMES)].begin());
    ++count_;
}

// `count` is in left/right pairs, so `out` must hold twice as many values.
void AudioRing::pull(std::int16_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (count_ > 0 && (mode_ == Mode::Silent || mode_ == Mode::FadingOut)) {
            // Frames again: a fade from wherever the output stands to the first queued sample.
            mode_ = Mode::FadingIn;
            step_ = 0;
            from_[0] = last_[0];
            from_[1] = last_[1];
        } else if (count_ == 0 && (mode_ == Mode::Playing || mode_ == Mode::FadingIn)) {
            mode_ = Mode::FadingOut;
            step_ = 0;
            from_[0] = last_[0];
            from_[1] = last_[1];
        }
        const auto& head = frames_[static_cast<std::size_t>(head_)];
        for (int c = 0; c < 2; ++c) {
            std::int32_t v = 0;
            switch (mode_) {
            case Mode::Silent: break;
            case Mode::Playing: v = head[static_cast<std::size_t>(read_ + c)]; break;
            case Mode::FadingIn: {
                const std::int32_t to = head[static_cast<std::size_t>(read_ + c)];
                // read_ stands still during the fade, whose steps stop just short of the target;
                // Playing then starts with that very sample.
                v = from_[c] + (to - from_[c]) * (step_ + 1) / (FADE_SAMPLES + 1);
                break;
            }
            // The last step multiplies by 0, so Silent follows without a jump.
            case Mode::FadingOut: v = from_[c] * (FADE_SAMPLES - 1 - step_) / FADE_SAMPLES; break;
            }
            last_[c] = static_cast<std::int16_t>(v);
            out[2 * i + c] = last_[c];
        }
        if (mode_ == Mode::Playing) {
            read_ += 2;
            if (read_ == FRAME_VALUES) next_frame();
        } else if (mode_ != Mode::Silent && ++step_ == FADE_SAMPLES) {
            mode_ = mode_ == Mode::FadingIn ? Mode::Playing : Mode::Silent;
        }
    }
}

} // namespace platform
