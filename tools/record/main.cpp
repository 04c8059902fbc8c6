// kestrel-record: the game in its SDL2 window, recorded. When it ends it writes the run's seed
// and the keys of every frame as a key script into a new file in the current folder and prints
// the file's name; `kestrel-headless --keys FILE` replays the same game. With --state FILE it
// also writes the headless runner's state line after every frame.
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

#include "platform/sdl_system.h"
#include "src/main.h"
#include "tools/common/cli.h"
#include "tools/record/recorder.h"

namespace {

// Writes the script; false (with a line on stderr) when it cannot.
bool save(const record::Recording& recording, std::uint32_t seed) {
    const std::optional<std::string> name = record::create_recording_file(".", std::time(nullptr));
    if (!name) {
        std::fprintf(stderr, "kestrel-record: cannot create a new file for the recording in the current folder\n");
        return false;
    }
    const std::string text = platform::KeyScript::format(
        seed, recording.frames(), recording.steps(), "recorded by kestrel-record; replay: kestrel-headless --keys " + *name);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name->c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fclose(file.release()) != 0) {
        std::fprintf(stderr, "kestrel-record: %s: cannot be written\n", name->c_str());
        return false;
    }
    std::printf("%s\n", name->c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestrel-record: plays the game and saves it as a key script that kestrel-headless replays"};
    std::string state_file;
    app.add_option("--state", state_file, "also write the headless runner's JSON state lines, one per frame");
    if (const auto code = cli::parse(app, argc, argv, "kestrel-record")) return *code;
    std::string error;
    const auto renderer = platform::renderer_from_environment(error);
    if (!renderer) {
        std::fprintf(stderr, "kestrel-record: %s\n", error.c_str());
        return 2;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> state(nullptr, std::fclose);
    if (!state_file.empty()) {
        state.reset(std::fopen(state_file.c_str(), "wb"));
        if (!state) {
            std::fprintf(stderr, "kestrel-record: %s: cannot be written\n", state_file.c_str());
            return 1;
        }
    }
    auto window = platform::make_sdl_system(error, false, *renderer);
    if (!window) {
        std::fprintf(stderr, "kestrel-record: %s\n", error.c_str());
        return 1;
    }
    record::FrameKeys keys(*window);
    // The sound, mixed for the state lines and played; bad sound data or no audio device leaves
    // the game silent, never unplayable.
    headless::AudioTrack audio;
    std::unique_ptr<platform::SdlAudio> speaker;
    try {
        audio.load();
        std::string no_device;
        speaker = std::make_unique<platform::SdlAudio>(no_device);
        if (!no_device.empty()) std::fprintf(stderr, "kestrel-record: %s\n", no_device.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-record: %s; playing without sound\n", e.what());
    }
    record::Recording recording(keys, state.get(), &audio, speaker.get());
    // The seed the game would take itself, chosen here so that the script can name it.
    const std::uint32_t seed = keys.seed_seconds();
    platform::set_system(&keys);
    int code = 0;
    try {
        code = MAIN_RUN(seed, &recording, "kestrel-record", "start it from the data folder");
    } catch (const std::exception& e) {
        // A fault in the middle of a game: the recording up to it is what a bug report needs.
        std::fprintf(stderr, "kestrel-record: internal error: %s\n", e.what());
        code = 3;
    }
    platform::set_system(nullptr);
    recording.finish();
    speaker.reset();  // before the window, whose end closes all of SDL
    window.reset();  // the window closes before the file is written

    if (state && std::fclose(state.release()) != 0 && recording.failed().empty()) {
        std::fprintf(stderr, "kestrel-record: %s: cannot be written\n", state_file.c_str());
        code = code == 0 ? 1 : code;
    }
    if (!recording.failed().empty()) {
        std::fprintf(stderr, "kestrel-record: %s: %s\n", state_file.c_str(), recording.failed().c_str());
        code = code == 0 ? 1 : code;
    }
    // No frame played (a data file could not be used): nothing to replay.
    if (recording.frames() > 0 && !save(recording, seed)) code = code == 0 ? 1 : code;
    return code;
}
