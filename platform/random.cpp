// platform/random.cpp -- the game's one random source.
// A 32-bit linear congruential generator (multiplier 1664525, increment 1013904223, modulo
// 2^32: full period) of our own; a draw is its top 15 bits over 32768. Only integer
// arithmetic on fixed-width types, so every machine draws the same sequence from a seed.
#include "platform/random.h"

namespace platform {

namespace {
std::uint32_t state = 1;   // a run that never seeds still draws a fixed sequence
std::uint64_t draws = 0;
}

void random_seed(std::uint32_t seed) {
    state = seed;
    draws = 0;
}

std::uint64_t random_draws() { return draws; }

double random_draw() {
    ++draws;
    state = state * 1664525u + 1013904223u;
    const std::uint32_t k = state >> 17;   // the high bits: the low ones of an LCG are weak
    return static_cast<double>(k) / 32768.0;
}

} // namespace platform
