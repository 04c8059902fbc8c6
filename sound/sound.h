// sound/sound.h -- the game's sound: a chip-style synthesizer and mixer of our own, driven one
// game frame at a time by the frame's sound events (src/SOUNDS.h) and the music's score. No
// SDL and no libm: integer arithmetic in a fixed order, so the samples are the same bytes on
// every compiler, CPU and in the browser. The outputs (window, page, WAV) take what it mixes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "src/SOUNDS.h"

namespace sound {

constexpr int SAMPLE_RATE = 48000;
constexpr int FRAME_SAMPLES = 800;               // stereo sample frames per game frame
constexpr int FRAME_VALUES = 2 * FRAME_SAMPLES;  // int16 values per game frame, interleaved left, right
constexpr int EFFECT_VOICES = 24;                // the effects' pool; the music has a voice per channel

// The data files kestrel-assets builds from assets/sound/, beside the other data files.
inline constexpr const char* PATCHES_FILE = "kv_sfx.dat";
inline constexpr const char* SCORE_FILE = "kv_music.dat";

class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Reads the effect patches and the score (files in the data folder, names as the asset tool
    // makes them); throws platform::DataError naming the file and what is wrong. Until a load
    // succeeds the mixer gives silence.
    void load(const std::string& patches_file, const std::string& score_file);
    // One game frame: this frame's sound events (the core's fixed list, read after MAIN_FRAME)
    // and whether M and N are held in this frame (the mute toggles flip on the frame the key
    // goes down), into out[0..FRAME_VALUES-1]. Allocates nothing.
    void mix_frame(const SOUND_EVENTS& events, bool m_held, bool n_held, std::int16_t* out);

    bool music_muted() const;
    bool effects_muted() const;
    // Sets both mutes, as the toggles would (for an effect or the music heard alone).
    void set_muted(bool music, bool effects);
    // Effect voices sounding after the last frame mixed.
    int voices_sounding() const;
    // Game frames of the level's music before it repeats (0 before a load).
    long music_loop_frames() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;  // every voice and table, allocated once with the mixer
};

} // namespace sound
