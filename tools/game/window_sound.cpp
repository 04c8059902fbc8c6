/*
 * Mixes each game frame's sound events into one sample buffer and queues it for the device, once
 * start() has loaded the sound data and opened that device.
 */
#include "tools/game/window_sound.h"

#include <cstdio>
#include <string>

#include "platform/audio_ring.h"
#include "platform/files.h"

namespace window_sound {

static_assert(platform::AudioRing::FRAME_VALUES == sound::FRAME_VALUES, "the device takes one game frame per push");

void WindowSound::start() {
    try {
        mixer_.load(sound::PATCHES_FILE, sound::SCORE_FILE);
    } catch (const platform::DataError& e) {
        std::fprintf(stderr, "%s: %s; playing without sound\n", program_, e.what());
        return;
    }
    std::string error;
    // A failed opening shows in `error`, not as a null audio_; audio_ stays null only when loading
    // failed above.
    audio_ = std::make_unique<platform::SdlAudio>(error);
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_, error.c_str());
}

void WindowSound::frame(const GAMETYPE& game, platform::System& keys) {
    mixer_.mix_frame(game.SOUNDS, keys.key_down(platform::KEY_M), keys.key_down(platform::KEY_N), samples_.data());
    if (audio_) audio_->push(samples_.data());
}

} // namespace window_sound
