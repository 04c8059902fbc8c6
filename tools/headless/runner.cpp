#include "tools/headless/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/quote.h"
#include "platform/whole_file.h"
#include "src/main.h"
#include "tools/common/png_out.h"
#include "tools/headless/audio.h"
#include "tools/common/replay.h"
#include "tools/headless/state.h"

namespace headless {
namespace {

// Held keys that change at random every few frames, for soak runs. Its own generator, so the
// game's random source sees exactly the draws it would see with scripted keys.
class RandomKeys {
public:
    explicit RandomKeys(std::uint64_t seed) : state_(seed) {}
    std::bitset<platform::KEY_COUNT> keys_at(long frame) {
        if (frame >= next_change_) {
            static constexpr int KEYS[] = {platform::KEY_SPACE, platform::KEY_UP, platform::KEY_DOWN,
                                           platform::KEY_LEFT, platform::KEY_RIGHT};
            held_.reset();
            const std::uint64_t r = next();
            for (int i = 0; i < 5; ++i)
                if (r >> (i * 3) & 1) held_.set(static_cast<std::size_t>(KEYS[i]));
            // Space is held more often than not: firing is what players do.
            if ((r >> 20) % 4 != 0) held_.set(platform::KEY_SPACE);
            next_change_ = frame + 1 + static_cast<long>((r >> 32) % 30);
        }
        return held_;
    }
private:
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
    std::bitset<platform::KEY_COUNT> held_;
    long next_change_ = 0;
};

// Resident memory of this process in kB (Linux), or -1 where it cannot be read: the
// anonymous part (heap, stacks, pools), which is what grows when memory leaks; the program's
// own code counts in the file-backed part and is paged in as new routines first run.
long resident_kb() {
    // Read into a fixed buffer: an allocation here would itself be the growth it measures
    // (under the address sanitizer freed blocks are held back, so each would be new memory).
    static char text[8192];
    // Touched before the reading, or its first use would count its own pages in the next one.
    std::memset(text, 0, sizeof text);
    const int fd = ::open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* at = std::strstr(text, "RssAnon:");
    return at ? std::atol(at + 8) : -1;
}

class Observer : public FRAME_OBSERVER {
public:
    Observer(const Options& o, platform::HeadlessSystem& sys, platform::WholeFile* state, platform::WholeFile* objmap,
             AudioTrack& audio, WavFile* wav)
        : options_(o), sys_(sys), state_(state), objmap_(objmap), audio_(audio), wav_(wav) {}
    void set_script(platform::KeyScript s) { script_ = std::move(s); has_script_ = true; }
    void set_random(std::uint64_t seed) { random_ = std::make_unique<RandomKeys>(seed); }

    // The object map before the first frame has placed anything from it: its width, then one
    // line of that many codes per row.
    void STARTED(const GAMETYPE& game) override {
        if (!objmap_) return;
        const LEVELTYPE& level = game.LEVEL;
        std::string text = std::to_string(level.M_BAS_MAX_X) + '\n';
        for (std::int32_t y = 0; y < level.M_BAS_MAX_Y; ++y) {
            for (std::int32_t x = 0; x < level.M_BAS_MAX_X; ++x) {
                if (x > 0) text += ' ';
                text += std::to_string(level.P_OBJ_MAP[static_cast<std::size_t>(y) * level.M_BAS_MAX_X + x]);
            }
            text += '\n';
        }
        if (!objmap_->write(text)) fail(objmap_->error());
    }

    void FRAME_BEGIN(long frame) override {
        std::bitset<platform::KEY_COUNT> keys;
        if (random_) keys = random_->keys_at(frame);
        else if (has_script_) keys = script_.keys_at(frame);
        if (options_.hold_fire) keys.set(platform::KEY_SPACE);
        sys_.hold_keys(keys);
    }

    void FRAME_END(long frame, const GAMETYPE& game) override {
        const auto held = sys_.held_keys();
        audio_.frame(game, held.test(platform::KEY_M), held.test(platform::KEY_N));
        if (wav_ && failed_.empty() && !wav_->write(audio_.bytes(), AudioTrack::FRAME_BYTES)) fail(wav_->error());
        if (state_ && failed_.empty()) {
            state_line(frame, game, audio_.crc(), line_);
            line_ += '\n';
            if (!state_->write(line_)) fail(state_->error());
        }
        if (!options_.png_dir.empty() && frame % options_.png_every == 0 && failed_.empty()) write_pngs(frame, game);
        if (options_.memory_every > 0 && frame % options_.memory_every == 0)
            std::fprintf(stderr, "kestrel-headless: frame %ld: %ld kB resident (heap and stacks)\n", frame, resident_kb());
        // A run that cannot be written ends through the game's own path: Escape reads as down
        // after the first frame that failed (the rest would be lost too).
        if (!failed_.empty()) {
            auto keys = sys_.held_keys();
            keys.set(platform::KEY_ESCAPE);
            sys_.hold_keys(keys);
        }
    }
    const std::string& failed() const { return failed_; }

private:
    void write_pngs(long frame, const GAMETYPE& game) {
        for (int i = 0; i < 256; ++i) palette_[i] = {sys_.palette()[i].r, sys_.palette()[i].g, sys_.palette()[i].b};
        char name[32];
        std::string error;
        std::snprintf(name, sizeof name, "/frame-%06ld.png", frame);
        if (!pngout::write_indexed(options_.png_dir + name, platform::SCREEN_W, platform::SCREEN_H,
                                   sys_.screen().data(), sys_.pitch(), palette_, error)) {
            fail(error);
            return;
        }
        if (options_.page_png) {
            std::snprintf(name, sizeof name, "/page-%06ld.png", frame);
            if (!pngout::write_indexed(options_.png_dir + name, PAGE_W, PAGE_H, game.MYPAGE.data() + 4, PAGE_W,
                                       palette_, error))
                fail(error);
        }
    }
    void fail(const std::string& why) {
        if (failed_.empty()) failed_ = why;
    }

    const Options& options_;
    platform::HeadlessSystem& sys_;
    platform::WholeFile* state_;
    platform::WholeFile* objmap_;
    AudioTrack& audio_;
    WavFile* wav_;
    platform::KeyScript script_;
    bool has_script_ = false;
    std::unique_ptr<RandomKeys> random_;
    std::array<pngout::Rgb8, 256> palette_{};
    std::string line_;
    std::string failed_;
};

// Where the game finds its files, or the one line that says why it cannot be used.
std::string data_folder_problem(const std::string& data) {
    if (data.empty()) return "--data: the data folder's name is empty";
    const std::string name = platform::printable(data, 200);
    std::error_code ec;
    const auto st = std::filesystem::status(data, ec);
    if (ec && ec.value() == ELOOP) return name + ": a loop of symbolic links, not a data folder";
    if (!std::filesystem::exists(st)) return name + ": no such data folder";
    if (!std::filesystem::is_directory(st)) return name + ": not a folder (--data names the folder of the data files)";
    if (::access(data.c_str(), R_OK | X_OK) != 0)
        return name + ": the data folder cannot be read (" + std::strerror(errno) + ")";
    return "";
}

int refuse(int code, const std::string& line) {
    std::fprintf(stderr, "kestrel-headless: %s\n", line.c_str());
    return code;
}

} // namespace

int run(const Options& given) {
    // Output paths are taken relative to where the runner was started, not the data folder.
    Options options = given;
    if (!options.png_dir.empty()) options.png_dir = std::filesystem::absolute(options.png_dir).string();
    if (const std::string problem = data_folder_problem(options.data); !problem.empty()) return refuse(1, problem);

    // Every input is read and checked before any output is opened, and no output is one of
    // them: nothing of the user's is lost to a typo or a failed start.
    platform::KeyScript script;
    if (!options.keys.empty()) {
        try {
            script = platform::KeyScript::load(options.keys);
        } catch (const std::exception& e) {
            return refuse(1, e.what());
        }
        for (const std::string& warning : script.warnings()) std::fprintf(stderr, "kestrel-headless: %s\n", warning.c_str());
        // The script's header makes it a replay.
        cli::take_header(script, options.seed, options.frames);
    }
    // A run with no end would print nothing and never stop.
    if (!options.frames)
        return refuse(2, "how many frames? give --frames N, or a key script whose header says \"# seed N frames N\"");
    std::vector<platform::NamedFile> inputs, outputs;
    if (!options.keys.empty()) inputs.push_back({options.keys, "the key script (--keys)"});
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(options.data, ec))
        inputs.push_back({entry.path().string(), "a data file"});
    if (!options.state_file.empty()) outputs.push_back({options.state_file, "--state"});
    if (!options.objmap_file.empty()) outputs.push_back({options.objmap_file, "--objmap"});
    if (!options.wav_file.empty()) outputs.push_back({options.wav_file, "--wav"});
    if (const std::string clash = platform::file_clash(inputs, outputs); !clash.empty()) return refuse(2, clash);

    if (!options.png_dir.empty()) {
        std::filesystem::create_directories(options.png_dir, ec);
        if (ec) return refuse(1, platform::printable(options.png_dir, 200) + ": cannot create the folder (" + ec.message() + ")");
    }
    platform::WholeFile state, objmap;
    if (!options.state_file.empty() && !state.open(options.state_file)) return refuse(1, state.error());
    if (!options.objmap_file.empty() && !objmap.open(options.objmap_file)) return refuse(1, objmap.error());
    WavFile wav;
    if (!options.wav_file.empty() && !wav.open(options.wav_file)) return refuse(1, wav.error());

    platform::HeadlessSystem sys;
    platform::set_system(&sys);
    // The game reads its files from the current folder, as it does when started for real.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(options.data, ec);
    if (ec) {
        platform::set_system(nullptr);
        return refuse(1, platform::printable(options.data, 200) + ": the data folder cannot be entered (" + ec.message() + ")");
    }
    // The sound's data, read where the game reads its own: a bad file ends the run as theirs do.
    const char* find_data = "give the data folder with --data DIR";
    auto audio = std::make_unique<AudioTrack>();
    try {
        audio->load();
    } catch (const platform::DataError& e) {
        std::filesystem::current_path(here, ec);
        platform::set_system(nullptr);
        return refuse(1, e.unopened() ? std::string(e.what()) + "; " + find_data : std::string(e.what()));
    }
    Observer observer(options, sys, state.is_open() ? &state : nullptr, objmap.is_open() ? &objmap : nullptr, *audio,
                      options.wav_file.empty() ? nullptr : &wav);
    if (!options.keys.empty()) observer.set_script(std::move(script));
    if (options.random_keys) observer.set_random(*options.random_keys);
    int code = 0;
    try {
        code = MAIN_RUN(options.seed, &observer, "kestrel-headless", find_data, options.frames);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kestrel-headless: there is not the memory to run the game\n");
        code = 1;
    }
    std::filesystem::current_path(here, ec);
    platform::set_system(nullptr);
    // A run that failed leaves the outputs as they were; a full disk may show only now, when
    // the last buffer is written out.
    std::string failed = observer.failed();
    if (code == 0 && failed.empty()) {
        for (platform::WholeFile* file : {&state, &objmap})
            if (file->is_open() && !file->commit() && failed.empty()) failed = file->error();
        if (!options.wav_file.empty() && failed.empty() && !wav.commit()) failed = wav.error();
    }
    state.discard();
    objmap.discard();
    wav.discard();
    if (code == 0 && !failed.empty()) return refuse(1, failed);
    return code;
}

} // namespace headless
