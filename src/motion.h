// motion -- the small rules every moving thing of the game shares, written once: how a
// whole-degree angle is kept in 0..359, how a degree table is read, and how an animation
// steps on; and the two swinging flights small and main enemies share. Header only; depends on
// nothing of the game but the number rules (the turret engine may include it).
#pragma once
#include <cstdint>

#include "src/numbers.h"

namespace motion {

// The degree tables hold this many entries, one per whole degree.
constexpr std::int32_t DEGREES = static_cast<std::int32_t>(num::TABLE_DEGREES);

// Any whole-degree angle brought into 0..359 (-10 is 350, 370 is 10). Nearly every angle the
// game makes is in range or one turn out (a phase step, a turn, a ring's spacing), and those
// take no division.
constexpr std::int32_t wrap_degree(std::int32_t angle) {
    if (angle >= DEGREES) angle -= DEGREES;
    else if (angle < 0) angle += DEGREES;
    if (angle >= 0 && angle < DEGREES) return angle;
    const std::int32_t a = angle % DEGREES;
    return a < 0 ? a + DEGREES : a;
}

// Entry `angle` of a 360-entry degree table; an angle outside 0..359 is wrapped first, so no
// angle reads outside the table.
inline float at_degree(const float* table, std::int32_t angle) { return table[wrap_degree(angle)]; }

// The image after `frame` in a looping animation of `frames` images; an animation without
// images (0 or fewer) shows its first.
constexpr std::int32_t next_frame(std::int32_t frame, std::int32_t frames) {
    return frames > 0 ? (frame + 1) % frames : 0;
}

// A counter that comes round every `pace` frames (a power of two): 0, 1, ..., pace - 1, 0, ...
// A counter brought in above pace - 1 is brought into step by the mask.
constexpr std::int32_t count_round(std::int32_t counter, std::int32_t pace) { return (counter + 1) & (pace - 1); }

// Whether a counter that is never masked stands at the start of a round of `pace` frames.
constexpr bool round_begins(std::int32_t counter, std::int32_t pace) { return (counter & (pace - 1)) == 0; }

// One frame of a looping animation paced by its own counter: a new image each time the
// counter comes round to 0.
inline void animate(std::int32_t& counter, std::int32_t pace, std::int32_t& frame, std::int32_t frames) {
    counter = count_round(counter, pace);
    if (counter == 0) frame = next_frame(frame, frames);
}

// Every small enemy, main enemy, follower, enemy and cannon bullet and explosion shows a new
// image every eighth frame; a missile every second.
constexpr std::int32_t OBJECT_PACE = 8;
constexpr std::int32_t MISSILE_PACE = 2;

// A straight move of one frame: the position goes on by the velocity, worked in double and
// stored as float32.
inline void drift(float& x, float& y, float xv, float yv) {
    x = num::f32(static_cast<double>(x) + static_cast<double>(xv));
    y = num::f32(static_cast<double>(y) + static_cast<double>(yv));
}

// ---- the swinging flights ------------------------------------------------------------------
// For any body with M_X, M_Y, M_XV (float32), M_ANGLE and M_ROTATION (whole degrees).

// Pixels per frame of the wave's and the roll's swing.
constexpr double SWING = 2.0;

// The flight's phase: M_ROTATION degrees a frame, kept in 0..359.
template <class BODY>
void turn_phase(BODY& body) {
    body.M_ANGLE = wrap_degree(body.M_ANGLE + body.M_ROTATION);
}

// The wave: the phase turns on, the body drifts at M_XV and swings up and down along the sine.
template <class BODY>
void wave(BODY& body, const float* sin_table) {
    turn_phase(body);
    const double dy = SWING * static_cast<double>(at_degree(sin_table, body.M_ANGLE));
    body.M_X = num::f32(static_cast<double>(body.M_X) + static_cast<double>(body.M_XV));
    body.M_Y = num::f32(static_cast<double>(body.M_Y) + dy);
}

// The roll: the phase turns on and the body drifts at M_XV round a circle, which makes loops.
template <class BODY>
void roll(BODY& body, const float* sin_table, const float* cos_table) {
    turn_phase(body);
    const double dx = SWING * static_cast<double>(at_degree(cos_table, body.M_ANGLE));
    const double dy = SWING * static_cast<double>(at_degree(sin_table, body.M_ANGLE));
    body.M_X = num::f32(static_cast<double>(body.M_X) + static_cast<double>(body.M_XV) + dx);
    body.M_Y = num::f32(static_cast<double>(body.M_Y) + dy);
}

}  // namespace motion
