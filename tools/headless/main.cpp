// kestrel-headless: the game without a window, for tests, reviews and bug reports.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>

#include "platform/key_script.h"
#include "tools/common/cli.h"
#include "tools/headless/runner.h"

namespace {

// Binds the options to `o`, parses, and returns what headless::run returns as the exit code. A
// missing frame count is not refused here, because a key script's header may still supply it;
// run() checks once it has read the script.
int run_program(int argc, char** argv) {
    CLI::App app{"kestrel-headless: runs the game on the headless backend"};
    headless::Options o;
    // Counts of frames stay within 32 bits: more than a year of play at 60 frames a second.
    constexpr long MOST_FRAMES = platform::MOST_FRAMES;
    // Options holds these two as plain numbers with defaults, so they are parsed apart and copied
    // only when given: without --png-every the interval stays 60, and without --memory-every it
    // stays 0, which turns the report off.
    std::optional<long> png_every, memory_every;
    app.add_option("--data", o.data, "folder of the data files")->capture_default_str();
    cli::number<std::uint32_t>(app, "--seed", o.seed, 0, std::numeric_limits<std::uint32_t>::max(),
                               "seed of the random source (default: the key script's header, else from the clock)");
    cli::number<long>(app, "--frames", o.frames, 1, MOST_FRAMES,
                      "run N frames, then end as if Escape were held (default: the key script's header)");
    auto* keys_opt = app.add_option("--keys", o.keys, "key script: lines 'FRAME KEY...', header '# seed N frames N'");
    // Zero is a usable seed, since run() tests whether the option was given, not its value. With
    // --keys as well, the random keys would replace the script's on every frame while its header
    // was still read for the seed and frame count.
    cli::number<std::uint64_t>(app, "--random-keys", o.random_keys, 0, std::numeric_limits<std::uint64_t>::max(),
                               "hold random keys (seeded by N), never Escape")
        ->excludes(keys_opt);
    app.add_flag("--hold-fire", o.hold_fire, "hold fire (space) on every frame, over the keys");
    cli::number<long>(app, "--memory-every", memory_every, 1, MOST_FRAMES,
                      "report resident memory every N frames (soak runs)");
    app.add_option("--png", o.png_dir, "write the 640x480 screen as DIR/frame-NNNNNN.png");
    // The runner takes the frame number modulo this value, so the minimum of 1 prevents a division
    // by zero. With 25, frames 25, 50 and 75 are written.
    cli::number<long>(app, "--png-every", png_every, 1, MOST_FRAMES, "write a PNG every K frames (default: 60)");
    app.add_flag("--page-png", o.page_png, "also write the 320x240 page as DIR/page-NNNNNN.png");
    app.add_option("--state", o.state_file, "JSON Lines state, one object per frame");
    app.add_option("--wav", o.wav_file, "the run's sound as a 16-bit stereo 48,000 Hz WAV, 800 sample frames per frame");
    app.add_option("--objmap", o.objmap_file, "the object map as start-up made it: the width, then 10 lines of codes");
    // Run with nothing it would run for ever with no keys; show what it takes instead.
    if (argc <= 1) {
        // Only an empty command line ends here; --seed 5 alone gets past and is refused by run(),
        // also with 2.
        std::fputs(app.help().c_str(), stderr);
        std::fputs("kestrel-headless: give --frames N or a key script with a header \"# seed N frames N\"\n", stderr);
        return 2;
    }
    if (const auto code = cli::parse(app, argc, argv, "kestrel-headless")) return *code;
    if (png_every) o.png_every = *png_every;
    if (memory_every) o.memory_every = *memory_every;
    return headless::run(o);
}

} // namespace

int main(int argc, char** argv) { return cli::guarded_main("kestrel-headless", run_program, argc, argv); }
