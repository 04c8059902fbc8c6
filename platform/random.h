// platform/random.h -- the game's one random source. Seeded once; every draw is uniform in
// [0, 1) with 15-bit resolution. The order of draws is part of the game: never draw twice
// in one expression.
#pragma once
#include <cstdint>

namespace platform {

// Also sets the count of draws back to 0.
void random_seed(std::uint32_t seed);
// k / 32768 for a whole k in 0..32767.
double random_draw();
// Draws taken since the last seed (since the start, when never seeded): the replays record
// it, so that a change in the number or order of draws shows at the frame it happens.
std::uint64_t random_draws();

} // namespace platform
