// sound/data.h -- the sound's data: effect patches (one effect per sound event kind, each of
// one to three layers) and the music's score (instruments, patterns per channel, sections of
// steps), with the binary form of both that kestrel-assets writes and the mixer reads. Every
// field is a whole number in the units named, so the form holds no float and reads the same
// everywhere.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {

enum Wave : std::uint8_t { WAVE_PULSE, WAVE_TRIANGLE, WAVE_SAW, WAVE_NOISE, WAVE_COUNT };

// One voice's sound. Pitches are in sixteenths of a semitone on the MIDI scale (note 69, the
// A of 440 Hz, is 1104); times in milliseconds.
struct Patch {
    std::uint8_t wave = WAVE_PULSE;
    std::uint8_t duty = 128;       // pulse: high part of the cycle in 256ths; noise: 128 and up is the short, metallic register
    std::int16_t duty_sweep = 0;   // pulse: duty change per 100 ms, in 256ths
    std::int16_t pitch = 69 * 16;  // an effect's starting pitch; an instrument's offset from the note played
    std::int16_t sweep = 0;        // pitch change per 10 ms, in sixteenths of a semitone
    std::int16_t sweep_ms = 0;     // the sweep stops after this long (0: never)
    std::uint8_t vib_depth = 0;    // vibrato, sixteenths of a semitone either way
    std::uint8_t vib_rate = 0;     // vibrato, tenths of a hertz
    std::uint16_t vib_delay = 0;   // vibrato starts after this long
    std::int8_t arp = 0;           // semitones added every other arp_ms (a two-tone warble)
    std::uint16_t arp_ms = 0;
    std::uint16_t attack = 1, decay = 0, release = 10;
    std::uint8_t sustain = 255;    // level held after the decay, in 256ths
    std::uint16_t hold = 100;      // an effect's release starts after this long (instruments: at the note's end)
    std::uint16_t repeat = 0;      // envelope and pitch start again every this long until the release (0: never)
    std::uint8_t volume = 128;
};

constexpr std::size_t MAX_LAYERS = 3;
struct Effect {
    std::uint8_t priority = 100;  // a busy pool steals the voice of the lowest first
    std::uint8_t voices = 1;      // most voices this effect holds at once; another start retriggers its oldest
    std::uint8_t layer_count = 1;
    std::array<Patch, MAX_LAYERS> layers{};
};

// The patch file: one effect per sound event kind, in the kinds' order.
struct Effects {
    std::vector<Effect> effects;
};

// ---- the score ---------------------------------------------------------------------------------

constexpr std::uint8_t NOTE_HOLD = 0;  // a row that lets the note ring on
constexpr std::uint8_t NOTE_OFF = 1;   // a row that releases it
constexpr std::uint8_t NOTE_BASE = 2;  // rows from here play MIDI note (value - NOTE_BASE)
constexpr int MAX_NOTE = 127;

struct Row {
    std::uint8_t note = NOTE_HOLD;
    std::uint8_t instrument = 0;  // index into the score's instruments
};
struct Pattern {
    std::vector<Row> rows;
};

constexpr std::size_t MAX_CHANNELS = 8;
constexpr std::uint16_t NO_PATTERN = 0xFFFF;
// One step of a section: the pattern each channel plays (NO_PATTERN: silent), transposed.
struct Step {
    std::array<std::uint16_t, MAX_CHANNELS> pattern{};
    std::array<std::int8_t, MAX_CHANNELS> transpose{};
};

// The music's sections, played as the game asks: the level's music, looped; the main enemy's,
// looped while one is in play; the closing phrase at the dock, once; then the quiet loop.
enum Section : std::uint8_t { SECTION_LEVEL, SECTION_BATTLE, SECTION_DOCK, SECTION_QUIET, SECTION_COUNT };
inline constexpr std::array<const char*, SECTION_COUNT> SECTION_NAMES = {"level", "battle", "dock", "quiet"};

struct Score {
    std::uint8_t frames_per_row = 7;  // game frames a row lasts
    std::uint8_t channels = 4;
    std::vector<Patch> instruments;
    std::vector<Pattern> patterns;
    std::array<std::vector<Step>, SECTION_COUNT> sections;
};

// Limits the readers hold every file to, far above what the game's own sound needs.
constexpr std::size_t MAX_INSTRUMENTS = 64;
constexpr std::size_t MAX_PATTERNS = 1024;
constexpr std::size_t MAX_ROWS = 256;
constexpr std::size_t MAX_STEPS = 1024;
constexpr std::uint64_t MAX_SOUND_FILE_BYTES = std::uint64_t{4} << 20;

// The binary forms: a magic word, a version, then the fields little-endian in a fixed order.
std::string encode_effects(const Effects& e);
std::string encode_score(const Score& s);
// From the bytes of file `file`; throw platform::DataError(file, what is wrong) for anything
// short, out of range or of the wrong kind. `kinds` is the number of effects the game expects.
Effects decode_effects(const std::string& bytes, const std::string& file, std::size_t kinds);
Score decode_score(const std::string& bytes, const std::string& file);

} // namespace sound
