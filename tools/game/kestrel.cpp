// kestrel: the game in its SDL2 window, with its sound.
//   kestrel            plays
//   kestrel --stats    plays, and prints one line of the window's figures at the end
//   kestrel --help     the keys, where the data files are found, the version
//   kestrel --version
// None of them changes the game. KESTREL_RENDERER=software|accelerated forces the way the
// window shows its pictures (platform/sdl_system.h).
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/quote.h"
#include "platform/sdl_clock.h"
#include "platform/sdl_system.h"
#include "src/main.h"
#include "tools/common/version.h"
#include "tools/game/window_sound.h"

namespace {

constexpr const char* HELP = R"(kestrel: a retro shoot-'em-up in a 640x480 window.

usage: kestrel [--stats | --help | --version]

  --stats    play, and at the end print one line: the renderer chosen, the frames played,
             the time to the first picture, the frame intervals and the processor time used
  --help     print this and exit
  --version  print the version and exit

keys (keyboard, or game controller):
  arrow keys   d-pad or left stick   steer the ship
  space        south or west button  fire (hold it)
  P or Pause   Start                 pause and resume (losing the focus pauses too;
                                     then P, Pause, Start or a click resumes)
  M                                  music off, and on again
  N                                  sound effects off, and on again
  Escape       Back                  end the game (also while paused)

The game reads its data files from the folder it is started in: start it there
(cd build/data && ../kestrel), or run ./play, which builds everything and starts it.
KESTREL_RENDERER=software or accelerated forces the way the window draws.
Without an audio device (or SDL_AUDIODRIVER=dummy) the game says so and plays silently.
)";

// Processor time of the whole process so far, user and system, in seconds.
double cpu_seconds() {
    rusage use{};
    if (getrusage(RUSAGE_SELF, &use) != 0) return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The window's look in at each frame: its sound, and the frames played for --stats.
class WindowObserver final : public FRAME_OBSERVER {
public:
    explicit WindowObserver(window_sound::WindowSound& sound) : sound_(sound) {}
    void STARTED(const GAMETYPE&) override { sound_.start(); }
    void FRAME_END(long frame, const GAMETYPE& game) override {
        frames = frame;
        sound_.frame(game, platform::sys());
    }
    long frames = 0;

private:
    window_sound::WindowSound& sound_;
};

void print_stats(const platform::SdlSystem& window, long frames, double started) {
    const platform::FrameStats& s = window.frame_stats();
    const double first = window.first_picture_at();
    std::printf("kestrel: stats: renderer %s, frames %ld, first_picture_ms %.1f, interval_ms mean %.3f sd %.3f "
                "p99 %.3f worst %.3f, cpu_s %.2f\n",
                window.renderer_name().c_str(), frames, first < 0 ? -1.0 : (first - started) * 1000.0, s.mean_ms(),
                s.sd_ms(), s.p99_ms(), s.worst_ms(), cpu_seconds());
}

} // namespace

int main(int argc, char** argv) {
    // The start of the process as near as the program can see it, for first_picture_ms.
    const double started = platform::clock_seconds();
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HELP, stdout);
            std::printf("\n%s\n", cli::VERSION_LINE);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", cli::VERSION_LINE);
            return 0;
        }
        if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
            continue;
        }
        std::fprintf(stderr, "kestrel: unknown option %s (try kestrel --help)\n", platform::quote(argv[i]).c_str());
        return 2;
    }
    std::string error;
    const auto renderer = platform::renderer_from_environment(error);
    if (!renderer) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        return 2;
    }
    auto system = platform::make_sdl_system(error, false, *renderer);
    if (!system) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        return 1;
    }
    platform::set_system(system.get());
    window_sound::WindowSound sound("kestrel");
    WindowObserver observer(sound);
    // The game takes its files from the folder it is started in.
    const int code = MAIN_RUN(std::nullopt, &observer, "kestrel", "start the game from the data folder, or run ./play");
    platform::set_system(nullptr);
    sound.stop();  // before the window, whose end closes all of SDL
    if (stats) print_stats(*system, observer.frames, started);
    return code;
}
