// The per-frame JSON state of the headless runner: one line per frame, stable field names,
// one small function per record, floats written so that they read back as the same float32.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

class GAMETYPE;

namespace headless {

// Bumped on every change that an old reader of the lines would misread (a field renamed,
// moved or given another meaning); adding a record's fields is no such change.
// 1: the first, hand-written lines; 2: adds "version", "page_crc" and "draws"; 3: adds
// "sounds" and "audio_crc".
constexpr int STATE_VERSION = 3;

// Replaces `out` with the state line of `game` at the end of frame `frame` (no newline):
// "version", the frame, score and frame rate, the level, the ship, its options, the shots and
// missiles in flight, the live small enemies, main enemies (with their cannons' bullets and
// drawn followers), enemy bullets and explosions, the frame's sound events ("sounds", each
// {"kind", "x"}), then "page_crc" (page_crc below), "audio_crc" (the running CRC-32 of the
// sound's samples up to this frame, given by the caller's AudioTrack) and "draws"
// (platform::random_draws()), so that a replay that drifts shows the first frame where the
// drawing, the sound or the order of draws changed.
void state_line(long frame, const GAMETYPE& game, std::uint32_t audio_crc, std::string& out);

// A float32 field as the state writes it: reads back as the same float32.
nlohmann::ordered_json float_value(float v);

// zlib's CRC-32 of the page's 320 x 240 pixels as they are after the frame.
std::uint32_t page_crc(const GAMETYPE& game);

} // namespace headless
