// The sound's share of a frame: 800 stereo sample frames mixed with every one of the effects'
// voices busy and the music playing. Target: at most BM_LevelFrame (the level's share of a
// frame) in the same run, a small part of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "sound/sound.h"

namespace {

void BM_AudioFrame(benchmark::State& state) {
    const std::string data = std::string(KESTREL_BINARY_DIR) + "/data/";
    sound::Mixer mixer;
    mixer.load(data + sound::PATCHES_FILE, data + sound::SCORE_FILE);
    std::array<std::int16_t, sound::FRAME_VALUES> out{};
    SOUND_EVENTS events;
    long frame = 0;
    for (auto _ : state) {
        // Every sound three times a frame keeps the pool full; a battle switches the music's mood.
        events.CLEAR();
        for (int k = 0; k < SOUND_KIND_COUNT; ++k)
            for (int n = 0; n < 3; ++n) events.RAISE(static_cast<SOUND_KIND>(k), static_cast<float>((frame * 7 + n * 100) % 320));
        events.BATTLE = (frame / 600) % 2;
        mixer.mix_frame(events, false, false, out.data());
        benchmark::DoNotOptimize(out.data());
        ++frame;
    }
    if (mixer.voices_sounding() != sound::EFFECT_VOICES) state.SkipWithError("the effects' pool was not full");
    state.SetItemsProcessed(state.iterations() * sound::FRAME_SAMPLES);
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

} // namespace
