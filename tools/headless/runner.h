// The headless runner: the game's own start-up and frame loop on the headless backend, with
// a seed, held keys from a script (or at random), PNG frames and a JSON state line per frame.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace headless {

struct Options {
    std::string data = ".";                 // folder of the data files
    std::optional<std::uint32_t> seed;      // random seed; default: from the clock, as the game
    std::optional<long> frames;             // Escape reads as down at the end of this frame
    std::string keys;                       // key script file
    std::optional<std::uint64_t> random_keys;  // seed of random held keys (never Escape)
    bool hold_fire = false;                 // space held on every frame, over the keys
    long memory_every = 0;                  // report resident memory every N frames (soak runs)
    std::string png_dir;                    // write frames here
    long png_every = 60;
    bool page_png = false;                  // also the 320x240 page
    std::string state_file;                 // JSON Lines, one object per frame
    std::string wav_file;                   // the whole run's sound, 800 sample frames per frame
    std::string objmap_file;                // the object map as start-up made it
};

// Runs the game; returns the exit code (0 normal end, 1 a data file or output problem, 3 an
// internal error of the game).
int run(const Options& options);

} // namespace headless
