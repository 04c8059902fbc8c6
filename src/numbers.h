// numbers -- the game's number rules, written once for every module: how a float becomes a
// whole number, how a double result is stored in a float32 field, the game's pi and its
// degree/radian conversion, the INT(r * N) random draw and the 360-entry degree tables.
// Header only; depends on nothing of the game (the turret engine may include it).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/random.h"

namespace num {

// The game's pi, in every table and every conversion between degrees and radians. Every
// whole-degree angle gives the same float radian value with this quotient as with the
// decimal 0.01745329444444444.
constexpr double PI = 3.141593;
constexpr double DEG_TO_RAD = PI / 180.0;
constexpr double RAD_TO_DEG = 180.0 / PI;

// A float32 field is worked in double and stored back as float.
inline float f32(double v) { return static_cast<float>(v); }

// round(): nearest whole number, halves to the even neighbour (the default rounding mode).
inline std::int32_t round_even(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// A fresh draw of the random source as INT(r * n): rounds down. One draw per call, so the
// order of draws is the order of the calls; never put two in one expression.
inline std::int32_t draw_int(std::int32_t n) {
    return static_cast<std::int32_t>(std::floor(platform::random_draw() * n));
}

// Whole-degree tables: entry i is sin / cos of i * PI / 180, worked in double and stored as
// float32. The ship and the object manager each own an identical pair.
constexpr std::size_t TABLE_DEGREES = 360;
inline void fill_degree_tables(std::vector<float>& sin_table, std::vector<float>& cos_table) {
    sin_table.assign(TABLE_DEGREES, 0.0f);
    cos_table.assign(TABLE_DEGREES, 0.0f);
    for (std::size_t i = 0; i < TABLE_DEGREES; ++i) {
        const double a = static_cast<double>(i) * PI / 180.0;
        sin_table[i] = f32(std::sin(a));
        cos_table[i] = f32(std::cos(a));
    }
}

}  // namespace num
