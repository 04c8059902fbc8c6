// OBJECTS_ENEMY -- the small enemies: their start, their end, and the four movement routines
// (straight, sine wave, rolling loops, kamikaze) that DO_ENEMIES calls once a frame.
#include <cmath>

#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/numbers.h"

namespace {

// The tables are indexed by whole degrees 0..359; an angle outside is wrapped first, so no
// value can read outside them (every angle the routines make is in range already).
float at_degree(const float* table, std::int32_t angle) {
    const std::int32_t a = angle % 360;
    return table[a < 0 ? a + 360 : a];
}

// The phase step of the wave and the roll.
void turn(ENEMYTYPE& e) {
    e.M_ANGLE = e.M_ANGLE + e.M_ROTATION;
    if (e.M_ANGLE > 359) e.M_ANGLE = e.M_ANGLE - 360;
}

// One image every 8 frames, looping.
void animate(ENEMYTYPE& e) {
    e.M_ANIM_FLAG = (e.M_ANIM_FLAG + 1) & 7;
    if (e.M_ANIM_FLAG == 0 && e.M_MAX_FRAME > 0) e.M_FRAME = (e.M_FRAME + 1) % e.M_MAX_FRAME;
}

// What ENEMY_INIT sets by kind.
struct Kind {
    void (ENEMYTYPE::*ai)(SHIPTYPE&, const float*, const float*);
    std::int32_t start_frame, max_frame, y_offset, energy, death_id, bullet_mode;
};
constexpr Kind KINDS[] = {
    {&ENEMYTYPE::ENEMY_AI_WAVE, 144, 3, -20, 20, 3, 1},
    {&ENEMYTYPE::ENEMY_AI_STRAIGHT, 120, 4, 0, 10, 2, 0},
    {&ENEMYTYPE::ENEMY_AI_ROLL, 147, 2, -40, 20, 4, 0},
    {&ENEMYTYPE::ENEMY_AI_KAMIKAZE, 73, 3, 0, 5, 3, 0},
};

} // namespace

void ENEMYTYPE::INIT(std::int32_t TX, std::int32_t TY) {
    M_ACTIVE = -1;
    // Four draws in this order, whatever the kind: drift speed, phase, bullet delay, frame.
    M_XV = num::f32(-0.3 - platform::random_draw());
    M_YV = 0.0f;
    M_ANGLE = num::draw_int(360);
    M_ROTATION = 2;
    M_FRAME = 0;
    M_COUNTER = 0;
    M_TARGETING = 0;
    M_DRAW_MODE = 0;
    M_BULLET_TYPE = 1;
    M_BULLET_SPEED = 1.5f;
    M_BULLET_DELAY = num::round_even(platform::random_draw() * 156) + 100;
    if (M_ACTION >= 1 && M_ACTION <= 4) {
        const Kind& k = KINDS[M_ACTION - 1];
        AI_ROUTINE = k.ai;
        M_START_FRAME = k.start_frame;
        M_MAX_FRAME = k.max_frame;
        M_X = static_cast<float>(TX * 20);
        M_Y = static_cast<float>(TY * 20 + k.y_offset);
        M_ENERGY = k.energy;
        M_MAX_ENERGY = k.energy;
        M_DEATH_ID = k.death_id;
        M_BULLET_MODE = k.bullet_mode;
        if (M_ACTION == 4) M_SHOT_SPEED = 3.5f;
    } else {
        M_ACTIVE = 0;  // no such kind: the slot stays free
    }
    M_FRAME = num::draw_int(M_MAX_FRAME);
    // M_ANIM_FLAG goes on from the slot's previous enemy.
}

void ENEMYTYPE::CLEARED() {
    M_ACTIVE = 0;
    M_TARGETING = 0;
    M_ACTION = 0;
    M_COUNTER = 0;
    M_ENERGY = 0;
    M_DEATH_ID = 0;
    M_DRAW_MODE = 0;
    M_BULLET_MODE = 0;
}

void ENEMYTYPE::AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    if (AI_ROUTINE != nullptr) (this->*AI_ROUTINE)(SHIP, PM_SIN, PM_COS);
}

void ENEMYTYPE::ENEMY_AI_STRAIGHT(SHIPTYPE&, const float*, const float*) {
    M_X = num::f32(static_cast<double>(M_X) + M_XV);
    M_Y = num::f32(static_cast<double>(M_Y) + M_YV);
    animate(*this);
    if (M_X <= -30.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_WAVE(SHIPTYPE&, const float* PM_SIN, const float*) {
    turn(*this);
    const float dy = num::f32(2.0 * at_degree(PM_SIN, M_ANGLE));
    M_X = num::f32(static_cast<double>(M_X) + M_XV);
    M_Y = num::f32(static_cast<double>(M_Y) + dy);
    animate(*this);
    // Wave flyers live, and fire, until well past the left edge.
    if (M_X <= -130.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_ROLL(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    turn(*this);
    const float dx = num::f32(2.0 * at_degree(PM_COS, M_ANGLE));
    const float dy = num::f32(2.0 * at_degree(PM_SIN, M_ANGLE));
    M_X = num::f32(static_cast<double>(M_X) + M_XV + dx);
    M_Y = num::f32(static_cast<double>(M_Y) + dy);
    animate(*this);
    if (M_X <= -30.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_KAMIKAZE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    M_COUNTER = M_COUNTER + 1;
    // In its 100th frame it turns once on where the ship is now, and dives.
    if (M_COUNTER == 100 && M_TARGETING != -1) {
        const double a = num::atan2(static_cast<double>(SHIP.M_Y) - M_Y, static_cast<double>(SHIP.M_X) - M_X);
        M_ANGLE = num::round_even(a * 180.0 / num::PI);
        if (M_ANGLE > 359) M_ANGLE = M_ANGLE - 360;
        if (M_ANGLE < 0) M_ANGLE = M_ANGLE + 360;
        M_XV = num::f32(static_cast<double>(M_SHOT_SPEED) * at_degree(PM_COS, M_ANGLE));
        M_YV = num::f32(static_cast<double>(M_SHOT_SPEED) * at_degree(PM_SIN, M_ANGLE));
        M_TARGETING = -1;
    }
    M_X = num::f32(static_cast<double>(M_X) + M_XV);
    M_Y = num::f32(static_cast<double>(M_Y) + M_YV);
    animate(*this);
    // Both axes are tested on their own: one outside on both is cleared twice, to no effect.
    if (M_X <= -30.0f) {
        CLEARED();
    } else if (M_X >= 350.0f) {
        CLEARED();
    }
    if (M_Y <= -30.0f) {
        CLEARED();
    } else if (M_Y >= 270.0f) {
        CLEARED();
    }
}
