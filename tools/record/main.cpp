// kestrel-record: the game in its SDL2 window, recorded. Before the first frame it creates the
// recording in the current folder (or --out DIR) and streams the keys of every frame into it
// as they are played ("NAME.keys.part"); when the game ends it writes the run's seed, length
// and keys whole as the key script NAME.keys, removes the streamed copy and prints the file's
// name; `kestrel-headless --keys FILE` replays the same game. With --state FILE it also writes
// the headless runner's state line after every frame.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/key_script.h"
#include "platform/quote.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_system.h"
#include "platform/whole_file.h"
#include "src/main.h"
#include "tools/common/cli.h"
#include "tools/record/recorder.h"

namespace {

namespace fs = std::filesystem;

int refuse(int code, const std::string& line) {
    std::fprintf(stderr, "kestrel-record: %s\n", line.c_str());
    return code;
}

// The folder as a message shows it: in full, so that the player knows where to look.
std::string shown_folder(const std::string& folder) {
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec).lexically_normal();
    return platform::printable(ec ? folder : full.string(), 200);
}

// Games that did not end leave their streamed copy: named, with how to replay it (its length
// is not known, only where its last keys begin).
void name_left_recordings(const std::string& out) {
    for (const std::string& name : record::left_recordings(out)) {
        const std::string path = platform::printable((fs::path(out) / name).string(), 200);
        std::string last;
        try {
            const platform::KeyScript left = platform::KeyScript::load((fs::path(out) / name).string());
            if (!left.steps().empty()) last = " (its last keys begin at frame " + std::to_string(left.steps().back().frame) + ")";
        } catch (const std::exception&) {
        }
        std::fprintf(stderr, "kestrel-record: %s is the recording of a game that did not end%s; "
                             "kestrel-headless --keys %s --frames N replays it\n",
                     path.c_str(), last.c_str(), path.c_str());
    }
}

int run_program(int argc, char** argv) {
    CLI::App app{"kestrel-record: plays the game and saves it as a key script that kestrel-headless replays"};
    std::string state_file, out = ".";
    app.add_option("--state", state_file, "also write the headless runner's JSON state lines, one per frame");
    app.add_option("--out", out, "folder for the recording (default: the current folder)");
    if (const auto code = cli::parse(app, argc, argv, "kestrel-record")) return *code;
    std::string error;
    const auto renderer = platform::renderer_from_environment(error);
    if (!renderer) {
        std::fprintf(stderr, "kestrel-record: %s\n", error.c_str());
        return 2;
    }

    // Everything that can be refused is refused before the window opens and the game is played.
    std::error_code ec;
    if (out.empty() || !fs::is_directory(out, ec))
        return refuse(2, "--out " + platform::quote(out) + ": no such folder");
    std::vector<platform::NamedFile> inputs, outputs;
    for (const auto& entry : fs::directory_iterator(".", ec)) inputs.push_back({entry.path().string(), "a data file"});
    if (!state_file.empty()) outputs.push_back({state_file, "--state"});
    if (const std::string clash = platform::file_clash(inputs, outputs); !clash.empty()) return refuse(2, clash);
    name_left_recordings(out);

    // The seed the game would take itself, chosen here so that the script can name it.
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    const std::optional<std::string> name = record::create_recording_file(out, std::time(nullptr));
    const std::string cannot_record = "cannot write the recording in " + shown_folder(out);
    const std::string elsewhere = "; choose another folder with --out DIR";
    if (!name) return refuse(1, cannot_record + " (" + std::strerror(errno) + ")" + elsewhere);
    const std::string keys_path = (fs::path(out) / *name).string();
    const std::string part_path = keys_path + ".part";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> part(std::fopen(part_path.c_str(), "wb"), std::fclose);
    const std::string start = platform::KeyScript::format_start(seed);
    errno = 0;
    if (!part || std::fwrite(start.data(), 1, start.size(), part.get()) != start.size() || std::fflush(part.get()) != 0) {
        const int why = errno;
        part.reset();
        ::unlink(part_path.c_str());
        return refuse(1, cannot_record + (why ? std::string(" (") + std::strerror(why) + ")" : "") + elsewhere);
    }
    auto drop_part = [&] {
        part.reset();
        ::unlink(part_path.c_str());
    };
    platform::WholeFile state;
    if (!state_file.empty() && !state.open(state_file)) {
        drop_part();
        return refuse(1, state.error());
    }
    auto window = platform::make_sdl_system(error, false, *renderer);
    if (!window) {
        drop_part();
        return refuse(1, error);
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
    record::Recording recording(keys, state.is_open() ? &state : nullptr, part.get());
    recording.set_audio(&audio, speaker.get());
    platform::set_system(&keys);
    int code = 0;
    try {
        code = MAIN_RUN(seed, &recording, "kestrel-record", "start it from the data folder");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kestrel-record: there is not the memory to run the game\n");
        code = 1;
    } catch (const std::exception& e) {
        // A fault in the middle of a game: the recording up to it is what a bug report needs.
        std::fprintf(stderr, "kestrel-record: internal error: %s\n", e.what());
        code = 3;
    }
    platform::set_system(nullptr);
    recording.finish();
    speaker.reset();  // before the window, whose end closes all of SDL
    window.reset();  // the window closes before the files are written

    // The state lines go with the game: written up to an internal error too.
    if (state.is_open()) {
        if (!recording.failed().empty()) state.discard();
        const std::string state_error = recording.failed().empty() ? (state.commit() ? "" : state.error()) : recording.failed();
        if (!state_error.empty()) {
            std::fprintf(stderr, "kestrel-record: %s\n", state_error.c_str());
            code = code == 0 ? 1 : code;
        }
    }
    // No frame played (a data file could not be used): nothing to replay.
    if (recording.frames() == 0) {
        drop_part();
        return code;
    }
    const bool part_whole = std::ferror(part.get()) == 0 && std::fclose(part.release()) == 0;
    part.reset();
    switch (record::save_recording(keys_path, part_path, part_whole, seed, recording, error)) {
    case record::Saved::Whole:
        std::printf("%s\n", platform::printable(*name, 200).c_str());
        return code;
    case record::Saved::InPart:
        std::fprintf(stderr, "kestrel-record: %s; the game is kept in %s (kestrel-headless --keys %s --frames %ld replays it)\n",
                     error.c_str(), platform::printable(part_path, 200).c_str(), platform::printable(part_path, 200).c_str(),
                     recording.frames());
        break;
    case record::Saved::Lost:
        std::fprintf(stderr, "kestrel-record: %s; the game could not be saved\n", error.c_str());
        break;
    }
    return code == 0 ? 1 : code;
}

} // namespace

int main(int argc, char** argv) { return cli::guarded_main("kestrel-record", run_program, argc, argv); }
