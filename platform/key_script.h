// platform/key_script.h -- the key scripts that drive the headless machine and that the
// recorder writes: their format, read and written in one place.
#pragma once
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

// A key script: lines "FRAME KEY..." (keys separated by blanks or commas, "-" for none;
// names escape, space, up, down, left, right in any case, or a scan code number 0..127);
// from that frame on those keys are held, until the next line. "#" starts a comment; blank
// lines are skipped. Frames start at 1 and must rise from line to line. A step names each
// key at most once, so it holds at most KEY_SCRIPT_MOST_WORDS words.
// A comment line before the first step that begins with "seed" or "frames" is the script's
// header, "# seed 2027 frames 700": the seed and the frame count of the replay the script
// describes (each key once, the count within 32 bits as --frames). Such a line after the
// first step is refused, so that a header is never silently a comment; a comment before the
// first step that only looks like one ("# Seed 5", "# frame 10") is kept as a warning.
class KeyScript {
public:
    struct Step { long frame; std::bitset<KEY_COUNT> keys; };
    // Throws DataError naming the file and line for a malformed script or header.
    static KeyScript load(const std::string& path);
    static KeyScript parse(const std::string& text, const std::string& name);
    // Keys held during `frame` (frames count from 1).
    std::bitset<KEY_COUNT> keys_at(long frame) const;
    const std::vector<Step>& steps() const { return steps_; }
    // What the header gives, if it gives it.
    std::optional<std::uint32_t> seed() const { return seed_; }
    std::optional<long> frames() const { return frames_; }
    // One line per comment that looks like a header but was not read as one, "FILE: line N:
    // ...", for the program to show before it runs.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // A script that parse reads back as `steps` with this seed and length: the header, the
    // `note` as a comment line (when not empty), then one line per step, keys by name where
    // they have one, else by scan code. Steps must rise from frame 1 on.
    static std::string format(std::uint32_t seed, long frames, const std::vector<Step>& steps,
                              const std::string& note);
    // The first line of a script being recorded, before its length is known ("# seed N"):
    // what is streamed while the game is played replays with --frames.
    static std::string format_start(std::uint32_t seed);
    // One step's line, as format writes it.
    static std::string format_step(const Step& step);
private:
    template <class Fail>
    void read_header(const std::vector<std::string>& words, Fail& fail);
    std::vector<Step> steps_;
    std::optional<std::uint32_t> seed_;
    std::optional<long> frames_;
    std::vector<std::string> warnings_;
};

// A frame and each of the keys once.
constexpr std::size_t KEY_SCRIPT_MOST_WORDS = 1 + KEY_COUNT;
// The most frames a header (or --frames) may ask for: more than a year of play at 60 a second.
constexpr long MOST_FRAMES = 2147483647;

} // namespace platform
