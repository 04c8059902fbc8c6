// kestrel-web: the game in a web page. The page passes its address's options as arguments:
//   --seed N      random seed (default: the key script's header, else the clock's whole
//                 seconds, as the game)
//   --keys FILE   a key script of the headless runner's format: a replay, the page's keys unused
//   --keys-unloaded WHY  the page could not fetch FILE: said in the tools' words, and the end
//   Every value comes percent-escaped (encodeURIComponent), so that any byte reaches the checks.
//   --frames N    end as if Escape were held after frame N (default: the script's header)
//   --pace P      live (the default without --keys), replay (one frame per 1/60 s on the
//                 headless runner's clock, the default with --keys) or fast (the same clock,
//                 frames back to back)
// It tells the page what happens through messages: "started", "state" (the headless runner's
// JSON state line of each frame of a replay), "frame", "replay" (at the end of a game played
// on the page, its key script), "ended" and "failed".
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <bitset>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/quote.h"
#include "platform/web_system.h"
#include "src/main.h"
#include "tools/common/number_text.h"
#include "tools/common/replay.h"
#include "tools/headless/audio.h"
#include "tools/headless/state.h"

namespace {

using platform::WebSystem;

struct Options {
    std::optional<std::uint32_t> seed;
    std::string keys;
    std::optional<std::string> unloaded;  // why the page could not fetch the key script
    std::optional<long> frames;
    WebSystem::Pace pace = WebSystem::Pace::Live;
};

// The page passes each value percent-escaped (encodeURIComponent), so that every byte of the
// address reaches the checks, a NUL byte too; a "%" not followed by two hex digits stays as
// it is.
std::string unescaped(const std::string& text) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Returns an empty string, or one line saying what is wrong: the numbers by the tools' own
// rule and words, every piece of the address quoted and cut as the tools quote input.
std::string parse_options(int argc, char** argv, Options& o) {
    bool pace_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = unescaped(argv[i]);
        if (i + 1 >= argc) return platform::quote(name) + ": needs a value";
        const std::string value = unescaped(argv[++i]);
        if (name == "--seed") {
            std::uint32_t seed = 0;
            if (auto refused = cli::read_number<std::uint32_t>("seed", value, 0, 4294967295u, seed); !refused.empty())
                return refused;
            o.seed = seed;
        } else if (name == "--keys") {
            o.keys = value;
        } else if (name == "--keys-unloaded") {
            o.unloaded = value;
        } else if (name == "--frames") {
            long frames = 0;
            if (auto refused = cli::read_number<long>("frames", value, 1, platform::MOST_FRAMES, frames); !refused.empty())
                return refused;
            o.frames = frames;
        } else if (name == "--pace") {
            if (value == "live") o.pace = WebSystem::Pace::Live;
            else if (value == "replay") o.pace = WebSystem::Pace::Replay;
            else if (value == "fast") o.pace = WebSystem::Pace::Fast;
            else return "pace: " + platform::quote(value) + " is none of live, replay, fast";
            pace_given = true;
        } else {
            return "unknown option " + platform::quote(name);
        }
    }
    if (!pace_given && !o.keys.empty()) o.pace = WebSystem::Pace::Replay;
    if (o.pace == WebSystem::Pace::Live && !o.keys.empty()) return "a key script is replayed at pace replay or fast, not live";
    return {};
}

// The running game: everything lives here, since the page keeps calling after main returns.
// The page steps the game through GAME_LOOP, one FRAME per animation frame that runs one,
// and looks in at each frame as its observer.
class Session final : public FRAME_OBSERVER {
public:
    Session(const Options& o, std::optional<platform::KeyScript> script)
        : options_(o), script_(std::move(script)), system_("#screen", o.pace), loop_(this) {}

    WebSystem& system() { return system_; }

    // Start-up: throws what MAIN_START throws for a data file that cannot be used. As for
    // the headless runner, what the address gives wins over the key script's header.
    void start() {
        if (script_) cli::take_header(*script_, options_.seed, options_.frames);
        loop_.END_AFTER(options_.frames);
        loop_.START(options_.seed);
        if (!script_) system_.allow_pause();
        // Bad sound data leaves the page silent, never unplayable: one line, and the game goes on.
        try {
            audio_.load();
        } catch (const platform::DataError& e) {
            std::fprintf(stderr, "kestrel: %s; playing without sound\n", e.what());
        }
        // The key script's name as messages show it, for the page's own lines.
        nlohmann::json started = {{"seed", loop_.SEED()}};
        if (!options_.keys.empty()) started["keys"] = platform::printable(options_.keys, 200);
        WebSystem::post("started", started.dump());
    }

    // One frame, as the headless runner drives it: keys before it, its state after it, then
    // the Escape test. False once the game has ended.
    bool frame() { return loop_.FRAME(); }

    // Keys before the frame, as the script or the page holds them.
    void FRAME_BEGIN(long frame) override {
        // The frame draws the score before it counts itself: this is the score on the screen.
        shown_score_ = loop_.GAME().SCORE;
        const auto keys = script_ ? script_->keys_at(frame) : system_.live_keys();
        system_.hold_keys(keys);
        if (!script_ && (played_.empty() || played_.back().keys != keys)) played_.push_back({frame, keys});
    }

    void FRAME_END(long frame, const GAMETYPE& game) override {
        const auto held = system_.held_keys();
        audio_.frame(game, held.test(platform::KEY_M), held.test(platform::KEY_N));
        WebSystem::play_sound(audio_.samples(), sound::FRAME_VALUES);
        if (script_) {
            headless::state_line(frame, game, audio_.crc(), line_);
            WebSystem::post("state", line_);
        } else {
            WebSystem::post("frame", std::to_string(frame));
        }
    }

    // After the frame that saw Escape, or at once when Escape ended a paused game.
    void ended() {
        loop_.END();
        const long frames = loop_.FRAME_NUMBER();
        // A game played on the page, as a key script that replays it here or in the headless
        // runner (all but the frame rate, which followed the browser's clock).
        if (!script_)
            WebSystem::post("replay", platform::KeyScript::format(loop_.SEED(), frames, played_, "played in the browser"));
        char text[160];
        std::snprintf(text, sizeof text, "{\"frames\":%ld,\"score\":%d,\"busy_ms\":%.3f}", frames,
                      static_cast<int>(shown_score_), system_.busy_seconds() * 1000.0);
        WebSystem::post("ended", text);
    }

    static void fail(const std::string& line) {
        std::fprintf(stderr, "kestrel: %s\n", line.c_str());
        WebSystem::post("failed", line);
    }

private:
    Options options_;
    std::optional<platform::KeyScript> script_;
    WebSystem system_;
    GAME_LOOP loop_;
    headless::AudioTrack audio_;  // mixed every frame: the state lines' audio_crc, the page's sound
    std::int32_t shown_score_ = 0;
    std::vector<platform::KeyScript::Step> played_;  // the keys of a game played here, as steps
    std::string line_;
};

Session* session = nullptr;  // lives as long as the page

} // namespace

// Everything that can throw runs in here, and only here does the page catch: the build lets
// this one routine catch exceptions (EXCEPTION_CATCHING_ALLOWED in tools/web/web.cmake), so
// that every call of the game's frames stays a plain call, not a trip through JavaScript that
// catching would cost. Returns the exit code; 0 with the game running.
extern "C" int kestrel_web_start(int argc, char** argv) {
    Options options;
    if (const std::string error = parse_options(argc, argv, options); !error.empty()) {
        Session::fail(error);
        return 2;
    }
    if (options.unloaded) {
        Session::fail(platform::printable(options.keys, 200) + ": cannot be loaded (" +
                      platform::printable(*options.unloaded, 80) + ")");
        return 1;
    }
    try {
        std::optional<platform::KeyScript> script;
        if (!options.keys.empty()) script = platform::KeyScript::load(options.keys);
        // The page's data folder, preloaded: the game reads its files from the current folder.
        if (chdir("/data") != 0) throw platform::DataError("/data", "the game's data folder is missing from the page");
        session = new Session(options, std::move(script));
        platform::set_system(&session->system());
        session->start();
    } catch (const std::logic_error& e) {
        // A routine called against its contract: the program's fault, not the data's.
        Session::fail(std::string("internal error: ") + e.what());
        return 3;
    } catch (const std::exception& e) {
        // A file the image store could not use has been shown with print_line already.
        Session::fail(e.what());
        return 1;
    }
    session->system().run([] { return session->frame(); }, [] { session->ended(); });
    return 0;
}

int main(int argc, char** argv) { return kestrel_web_start(argc, argv); }
