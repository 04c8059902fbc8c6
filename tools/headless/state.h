// The per-frame JSON state of the headless runner: one line per frame, stable field names,
// floats written so that they read back as the same float32.
#pragma once
#include <string>

class GAMETYPE;

namespace headless {

// Replaces `out` with the state line of `game` at the end of frame `frame` (no newline).
void state_line(long frame, const GAMETYPE& game, std::string& out);

} // namespace headless
