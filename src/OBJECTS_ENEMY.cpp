// OBJECTS_ENEMY -- the small enemies: their start, their end, and the four movement routines
// (straight, sine wave, rolling loops, kamikaze) that DO_ENEMIES calls once a frame.
#include <cmath>

#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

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
        M_X = static_cast<float>(TX * OBJECT_TILE);
        M_Y = static_cast<float>(TY * OBJECT_TILE + k.y_offset);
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
    motion::drift(M_X, M_Y, M_XV, M_YV);
    motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME);
    if (M_X <= -30.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_WAVE(SHIPTYPE&, const float* PM_SIN, const float*) {
    motion::wave(*this, PM_SIN);
    motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME);
    // Wave flyers live, and fire, until well past the left edge.
    if (M_X <= -130.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_ROLL(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    motion::roll(*this, PM_SIN, PM_COS);
    motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME);
    if (M_X <= -30.0f) CLEARED();
}

void ENEMYTYPE::ENEMY_AI_KAMIKAZE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    M_COUNTER = M_COUNTER + 1;
    // In its 100th frame it turns once on where the ship is now, and dives.
    if (M_COUNTER == 100 && M_TARGETING != -1) {
        const double a = num::atan2(static_cast<double>(SHIP.M_Y) - M_Y, static_cast<double>(SHIP.M_X) - M_X);
        M_ANGLE = motion::wrap_degree(num::round_even(a * 180.0 / num::PI));
        M_XV = num::f32(static_cast<double>(M_SHOT_SPEED) * motion::at_degree(PM_COS, M_ANGLE));
        M_YV = num::f32(static_cast<double>(M_SHOT_SPEED) * motion::at_degree(PM_SIN, M_ANGLE));
        M_TARGETING = -1;
    }
    motion::drift(M_X, M_Y, M_XV, M_YV);
    motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME);
    // It dives anywhere, so it may leave by any edge.
    if (M_X <= -30.0f || M_X >= 350.0f || M_Y <= -30.0f || M_Y >= 270.0f) CLEARED();
}
