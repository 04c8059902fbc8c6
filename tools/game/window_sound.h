// tools/game/window_sound.h -- the sound of the game in its window: the mixer loaded from the
// data folder and SDL's audio device, each frame's samples mixed with the mute keys as the
// game's keys read them and queued for the device. Whatever cannot be had (no device, a sound
// data file missing or malformed) is one line on stderr, and the game plays on silently: sound
// never keeps it from starting. (kestrel-record mixes with the headless runner's AudioTrack
// instead, for the state lines' audio_crc, and plays it on the same device.)
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/sdl_audio.h"
#include "platform/system.h"
#include "sound/sound.h"
#include "src/main.h"

namespace window_sound {

class WindowSound {
public:
    // `program` begins its lines on stderr.
    explicit WindowSound(const char* program) : program_(program) {}

    // Once the game has started (its data folder is the current one): the sound data and the
    // device. Until then, and without either, frames are silent.
    void start();
    // After each frame: its samples, mixed with M and N as `keys` reads them now, queued for the
    // device.
    void frame(const GAMETYPE& game, platform::System& keys);
    // Lets the device play out what is queued and closes it: before the window goes.
    void stop() { audio_.reset(); }

private:
    const char* program_;
    sound::Mixer mixer_;
    std::unique_ptr<platform::SdlAudio> audio_;
    std::array<std::int16_t, sound::FRAME_VALUES> samples_{};
};

} // namespace window_sound
