// The per-frame JSON state of the headless runner: one line per frame, stable field names,
// one small function per record, floats written so that they read back as the same float32.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

class GAMETYPE;

namespace headless {

// Replaces `out` with the state line of `game` at the end of frame `frame` (no newline):
// the frame, score and frame rate, the level, the ship, its options and the shots in flight.
void state_line(long frame, const GAMETYPE& game, std::string& out);

// A float32 field as the state writes it: reads back as the same float32.
nlohmann::ordered_json float_value(float v);

// zlib's CRC-32 of the page's 320 x 240 pixels as they are after the frame.
std::uint32_t page_crc(const GAMETYPE& game);

} // namespace headless
