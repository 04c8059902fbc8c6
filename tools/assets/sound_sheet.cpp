// The sound sheet: every effect alone and the music's first loop, as WAV files to listen to
// and spectrograms beside them to look at, from the sound data of a built data folder.
#include <stdexcept>
#include <vector>

#include "assets.h"
#include "sound/sound.h"
#include "tools/common/sonogram.h"
#include "tools/common/wav.h"

namespace assets {
namespace {

constexpr long MAX_EFFECT_FRAMES = 600;  // 10 s: no effect lasts half as long
constexpr int EFFECT_HOP = 120;          // 2.5 ms a column: an effect's attack shows
constexpr int MUSIC_HOP = 800;           // a game frame a column

void write_both(const fs::path& out, const std::string& name, const std::vector<std::int16_t>& samples, int hop) {
    std::string error;
    const std::size_t frames = samples.size() / 2;
    if (!wav::write((out / (name + ".wav")).string(), samples.data(), frames, error) ||
        !sonogram::write_png((out / (name + ".png")).string(), samples.data(), frames, hop, error))
        throw std::runtime_error(error);
}

} // namespace

void write_sound_sheet(const fs::path& data, const fs::path& out) {
    const std::string patches = (data / sound::PATCHES_FILE).string(), score = (data / sound::SCORE_FILE).string();
    fs::create_directories(out);
    std::vector<std::int16_t> frame(sound::FRAME_VALUES);
    const SOUND_EVENTS none;
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
        // A mixer of its own for each, so that nothing of the one before sounds on: the effect
        // raised once in the middle of the view, with the music muted.
        sound::Mixer mixer;
        mixer.load(patches, score);
        mixer.set_muted(true, false);
        SOUND_EVENTS one;
        one.RAISE(static_cast<SOUND_KIND>(kind), 160.0f);
        std::vector<std::int16_t> samples;
        for (long f = 0; f == 0 || (mixer.voices_sounding() > 0 && f < MAX_EFFECT_FRAMES); ++f) {
            mixer.mix_frame(f == 0 ? one : none, false, false, frame.data());
            samples.insert(samples.end(), frame.begin(), frame.end());
        }
        write_both(out, SOUND_NAMES[static_cast<std::size_t>(kind)], samples, EFFECT_HOP);
    }
    sound::Mixer mixer;
    mixer.load(patches, score);
    mixer.set_muted(false, true);
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(mixer.music_loop_frames()) * sound::FRAME_VALUES);
    for (long f = 0; f < mixer.music_loop_frames(); ++f) {
        mixer.mix_frame(none, false, false, frame.data());
        samples.insert(samples.end(), frame.begin(), frame.end());
    }
    write_both(out, "music", samples, MUSIC_HOP);
}

} // namespace assets
