// fuzz/sound.h -- what the two sound harnesses share: load the pair of files, and when they
// load, mix frames that start every effect, the battle and the dock, so that every field read
// is also used.
#pragma once
#include <array>
#include <string>

#include "fuzz/support.h"
#include "platform/files.h"
#include "sound/sound.h"

namespace fuzz {

inline void play_sound_files(const std::string& effects, const std::string& score) {
    sound::Mixer mixer;
    try {
        mixer.load(effects, score);
    } catch (const platform::DataError&) {
        return;
    }
    std::array<std::int16_t, sound::FRAME_VALUES> out{};
    SOUND_EVENTS events;
    // A second and a half: long enough for every effect's envelope and a few steps of music,
    // short enough for thousands of inputs a minute.
    for (int frame = 0; frame < 90; ++frame) {
        events.CLEAR();
        if (frame < SOUND_KIND_COUNT) events.RAISE(static_cast<SOUND_KIND>(frame), static_cast<float>(frame * 17));
        if (frame == 70) events.RAISE(SOUND_DOCK, 160.0f);
        events.BATTLE = frame >= 20 && frame < 50 ? 1 : 0;
        mixer.mix_frame(events, false, false, out.data());
    }
}

} // namespace fuzz
