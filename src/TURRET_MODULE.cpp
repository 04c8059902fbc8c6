// TURRET_MODULE -- the turret engine: parameter lists and cannons.
#include "src/TURRET_MODULE.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "src/numbers.h"

namespace NBARRAGE {

namespace {

using num::DEG_TO_RAD;
using num::RAD_TO_DEG;

// A bullet in flight is freed once it is outside this box (page pixels; the page is 320x240).
constexpr float FIELD_LEFT = -20.0f;
constexpr float FIELD_RIGHT = 340.0f;
constexpr float FIELD_TOP = -70.0f;
constexpr float FIELD_BOTTOM = 270.0f;

// Slots 0..n-1 of the pool are in use. MAXBULLET is clamped when a set is applied; bounding by
// the pool here as well keeps a hand-written MAXBULLET (or one left over after DESTROY) from
// reaching outside it.
inline std::size_t USED_SLOTS(const TURRET_TYPE& T) {
    if (T.MAXBULLET <= 0) return 0;
    return std::min(static_cast<std::size_t>(T.MAXBULLET), T.P_BULLETS.size());
}

// The animation length given to bullets as they are refreshed. A set with no bullet images
// (BULLET_NUM_FRAME 0 or below) would leave slots that divide by zero in MOVE_BULLETS, and in
// the enemy-bullet pool they are handed over to: such a set gives one image instead.
inline std::int32_t LOOK_FRAMES(const TURRET_TYPE& T) { return std::max(T.CURRENT_NUM_FRAME, 1); }

inline void GIVE_LOOK(const TURRET_TYPE& T, BULLET_TYPE& B) {
    B.MINFRAME = T.CURRENT_MIN_FRAME;
    B.MAXFRAME = LOOK_FRAMES(T);
    B.ENERGY = T.BULLET_ENERGY;
    B.DEATH_ID = T.BULLET_DEATH_ID;
}

// Starts a bullet in slot B at whole-degree angle A, RADIUS out from the cannon, at SPEED.
// Look, animation and damage stay what the slot's last refresh gave it.
void SPAWN(const TURRET_TYPE& T, BULLET_TYPE& B, std::int32_t A, float SPEED) {
    const float ANGLE_RAD = num::f32(static_cast<double>(A) * DEG_TO_RAD);
    const double C = std::cos(static_cast<double>(ANGLE_RAD));
    const double S = std::sin(static_cast<double>(ANGLE_RAD));
    B.X = num::f32(C * static_cast<double>(T.RADIUS) + static_cast<double>(T.X));
    B.Y = num::f32(S * static_cast<double>(T.RADIUS) + static_cast<double>(T.Y));
    B.XV = num::f32(C * static_cast<double>(SPEED));
    B.YV = num::f32(S * static_cast<double>(SPEED));
    B.ACTIVE = -1;
}

// The lowest free slot from FROM on among the slots in use, or USED when there is none.
inline std::size_t FREE_SLOT(const TURRET_TYPE& T, std::size_t FROM, std::size_t USED) {
    while (FROM < USED && T.P_BULLETS[FROM].ACTIVE != 0) ++FROM;
    return FROM;
}

// One volley, called by SHOOT only, after it has counted the volley in BULLETCOUNTER: volley
// k of a wave flies at BULLETSPEED + k * BULLETSPEED_DELTA, and in WAVEMODE 3 the volleys
// fired with an odd counter take the fan width times BULLETOFFSET.
void SHOOTER_AI(TURRET_TYPE& T) {
    float BULLET_OFFSET = 1.0f;
    const std::int32_t ANGLE_FIX = (T.BULLETS_PER_SHOT % 2 == 0) ? 1 : 0;
    if (T.WAVEMODE == 3 && T.BULLETCOUNTER % 2 != 0) BULLET_OFFSET = T.BULLETOFFSET;

    float B_DELTA;
    if (T.BULLETCOUNTER == 0)
        B_DELTA = num::f32(static_cast<double>(T.BULLETSPEED) +
                    static_cast<double>(T.BULLETSPEED_DELTA) * static_cast<double>(T.BULLETWAVEMAX));
    else
        B_DELTA = num::f32(static_cast<double>(T.BULLETSPEED) +
                    (static_cast<double>(T.BULLETCOUNTER) - 1.0) * static_cast<double>(T.BULLETSPEED_DELTA));

    const std::size_t USED = USED_SLOTS(T);
    if (T.BULLETS_PER_SHOT == 1) {
        const std::size_t I = FREE_SLOT(T, 0, USED);
        if (I < USED) SPAWN(T, T.P_BULLETS[I], T.ROTATION, B_DELTA);
        return;
    }
    if (T.BULLETS_PER_SHOT < 1) return;

    // A fan. An even count lies symmetrically about ROTATION; an odd one is shifted by half a
    // step in the sense of ROTDIR.
    const double SPREAD = static_cast<double>(T.SPREAD_ROTATION);
    const std::int32_t SPREAD_ROT = num::round_even(SPREAD * static_cast<double>(BULLET_OFFSET));
    const std::int32_t STEP = T.ROTDIR * SPREAD_ROT;
    const double HALF_WIDTH = (static_cast<double>(ANGLE_FIX) + T.BULLETS_PER_SHOT) / 2.0;
    std::int32_t ANGLE = num::round_even(static_cast<double>(T.ROTATION) - HALF_WIDTH * static_cast<double>(STEP));
    // Each bullet takes the lowest free slot. Nothing is freed during a volley, so every slot
    // below the last one taken is still busy and the search may go on from there; once the
    // pool is full the remaining bullets of the fan are all skipped, so the loop stops.
    std::size_t I = 0;
    for (std::int32_t J = 1; J <= T.BULLETS_PER_SHOT; ++J) {
        ANGLE += STEP;
        I = FREE_SLOT(T, I, USED);
        if (I >= USED) break;
        SPAWN(T, T.P_BULLETS[I], ANGLE, B_DELTA);
        ++I;
    }
}

}  // namespace

// ---- the parameter list --------------------------------------------------------------------

std::unique_ptr<TURRET_PARAM_LIST> PARAM_CREATE() { return std::make_unique<TURRET_PARAM_LIST>(); }

void PARAM_DESTROY(std::unique_ptr<TURRET_PARAM_LIST>& PARAM) {
    // Node by node, so that a long list does not unwind recursively.
    std::unique_ptr<TURRET_PARAM_LIST> NODE = std::move(PARAM);
    while (NODE) {
        std::unique_ptr<TURRET_PARAM_LIST> NEXT = std::move(NODE->NEXT);
        NODE.reset();
        NODE = std::move(NEXT);
    }
    PARAM.reset();
}

TURRET_PARAM_TYPE* PARAM_ADD(TURRET_PARAM_LIST* PARAM) {
    if (PARAM == nullptr) return nullptr;
    TURRET_PARAM_LIST* LAST = PARAM_GETLAST(PARAM);
    LAST->NEXT = std::make_unique<TURRET_PARAM_LIST>();
    LAST->DATA = std::make_unique<TURRET_PARAM_TYPE>();
    return LAST->DATA.get();
}

TURRET_PARAM_LIST* PARAM_GETFIRST(TURRET_PARAM_LIST* PARAM) { return PARAM; }

TURRET_PARAM_LIST* PARAM_GETNEXT(TURRET_PARAM_LIST* PARAM) {
    return PARAM == nullptr ? nullptr : PARAM->NEXT.get();
}

TURRET_PARAM_LIST* PARAM_GETLAST(TURRET_PARAM_LIST* PARAM) {
    if (PARAM == nullptr) return nullptr;
    while (PARAM->NEXT) PARAM = PARAM->NEXT.get();
    return PARAM;
}

TURRET_PARAM_TYPE* PARAM_GETDATA(TURRET_PARAM_LIST* PARAM) {
    return PARAM == nullptr ? nullptr : PARAM->DATA.get();
}

// ---- the cannon ------------------------------------------------------------------------------

void TURRET_TYPE::INIT() {
    ROTATION_AI = &TURRET_TYPE::ROTATE1;
    SET_DEFAULTS();
    // The pool is made once here, at the size the defaults give (64), for the cannon's life.
    P_BULLETS.assign(static_cast<std::size_t>(MAXBULLET), BULLET_TYPE{});
    for (BULLET_TYPE& B : P_BULLETS) {
        B.FRAME = 0;
        B.MINFRAME = 0;
        B.MAXFRAME = 4;
        B.ENERGY = 10;
        B.DEATH_ID = 1;
    }
    P_PARAMETERS = PARAM_CREATE();
    P_NODE = PARAM_GETFIRST(P_PARAMETERS.get());
}

void TURRET_TYPE::SET_DEFAULTS() {
    // BULLETWAVEMAX, BULLETSHOOT, the pool, the list and the rotation routine are left alone.
    INDEX = 0;
    TARGETING = 0;
    X = Y = XV = YV = TARGETX = TARGETY = 0.0f;
    ACTIVE = -1;
    RADIUS = 0.0f;
    ROTATION = 0;
    MAXROTATION = 360;
    MINROTATION = 0;
    ROTSPEED = 3;
    ROTDIR = 1;
    SPAWNDELAY = 0;
    MAXSPAWNDELAY = 3;
    MAXBULLET = TURRET_POOL_SIZE;
    BULLET_ENERGY = 10;
    BULLET_DEATH_ID = 1;
    BULLETS_PER_SHOT = 1;
    SPREAD_ROTATION = ROTSPEED;
    BULLETSPEED = num::round_even(1.5);  // 2
    BULLETSPEED_DELTA = 0.0f;
    BULLETOFFSET = 1.0f;
    WAVEMODE = 0;
    BULLETCOUNTER = 0;
    BULLETWAVEMAXDELAY = 2;
    CURRENT_MIN_FRAME = 0;
    CURRENT_NUM_FRAME = 1;
}

void TURRET_TYPE::DESTROY() {
    P_BULLETS.clear();
    P_BULLETS.shrink_to_fit();
    PARAM_DESTROY(P_PARAMETERS);
    P_NODE = nullptr;
    ROTATION_AI = nullptr;
}

void TURRET_TYPE::ROTATE() {
    if (ROTATION_AI != nullptr) (this->*ROTATION_AI)();
}

void TURRET_TYPE::MOVE() {
    X = num::f32(static_cast<double>(X) + static_cast<double>(XV));
    Y = num::f32(static_cast<double>(Y) + static_cast<double>(YV));
}

void TURRET_TYPE::MOVE_BULLETS() {
    const std::size_t USED = USED_SLOTS(*this);
    for (std::size_t I = 0; I < USED; ++I) {
        BULLET_TYPE& B = P_BULLETS[I];
        B.X = num::f32(static_cast<double>(B.X) + static_cast<double>(B.XV));
        B.Y = num::f32(static_cast<double>(B.Y) + static_cast<double>(B.YV));
        // The counter runs as long as the cannon lives; let it wrap instead of overflowing.
        B.ANIM = static_cast<std::int32_t>(static_cast<std::uint32_t>(B.ANIM) + 1u);
        if ((B.ANIM & 7) == 0) {
            // A slot written with no animation steps shows its first image rather than
            // dividing by zero.
            B.FRAME = B.MAXFRAME > 0 ? (B.FRAME + 1) % B.MAXFRAME : 0;
        }
        if (B.X < FIELD_LEFT || B.X > FIELD_RIGHT || B.Y < FIELD_TOP || B.Y > FIELD_BOTTOM) B.ACTIVE = 0;
    }
}

void TURRET_TYPE::SHOOT(std::int32_t LIST_CHANGED) {
    if (ACTIVE == 0) return;  // frozen: not even the bullets move

    const std::size_t USED = USED_SLOTS(*this);
    if (LIST_CHANGED == 0) {
        // Bullets that were in flight when the set changed take its look once they are free.
        // (On the frame of the change LIST_MANAGE has refreshed the idle ones already.)
        for (std::size_t I = 0; I < USED; ++I) {
            BULLET_TYPE& B = P_BULLETS[I];
            if (B.ACTIVE == 0 && B.MINFRAME != CURRENT_MIN_FRAME) GIVE_LOOK(*this, B);
        }
    }

    SPAWNDELAY -= 1;
    if (TARGETING != 0) {
        if (SPAWNDELAY < 0) {
            if (BULLETCOUNTER == 0) {
                // A wave begins: turn toward the aim point; the rest of the wave keeps it.
                const float ANGLE = num::f32(std::atan2(static_cast<double>(TARGETY) - static_cast<double>(Y),
                                                 static_cast<double>(TARGETX) - static_cast<double>(X)));
                ROTATION = num::round_even(RAD_TO_DEG * static_cast<double>(ANGLE));
            }
            SPAWNDELAY = BULLETWAVEMAXDELAY;
            BULLETCOUNTER += 1;
            if (BULLETCOUNTER > BULLETWAVEMAX) {
                BULLETCOUNTER = 0;  // this volley ends the wave
                SPAWNDELAY = MAXSPAWNDELAY;
            }
            SHOOTER_AI(*this);
        }
    } else if (SPAWNDELAY < 0) {
        SPAWNDELAY = MAXSPAWNDELAY;
        SHOOTER_AI(*this);
    }

    if (TARGETING == 0) ROTATE();
    MOVE();
    MOVE_BULLETS();
}

void TURRET_TYPE::CHANGE_ROTATION_AI(std::int32_t ROT_ID) {
    ROTATION_AI = (ROT_ID == 1) ? &TURRET_TYPE::ROTATE2 : &TURRET_TYPE::ROTATE1;
}

void TURRET_TYPE::LIST_ADD(const TURRET_PARAM_TYPE& XPARAMETERS) {
    TURRET_PARAM_TYPE* PARAMETERS = PARAM_ADD(P_PARAMETERS.get());
    if (PARAMETERS != nullptr) *PARAMETERS = XPARAMETERS;  // all 35 fields
}

std::int32_t TURRET_TYPE::LIST_MANAGE(std::int32_t POS_X, std::int32_t POS_Y) {
    if (P_NODE == nullptr || !P_NODE->NEXT) return 0;  // no list, or every set used
    TURRET_PARAM_TYPE* PARAMETERS = PARAM_GETDATA(P_NODE);
    if (PARAMETERS == nullptr) return 0;
    PARAMETERS->DELAY -= 1;
    if (PARAMETERS->DELAY >= 0) return 0;

    P_NODE = P_NODE->NEXT.get();
    const TURRET_PARAM_TYPE& P = *PARAMETERS;
    INDEX = P.INDEX;
    TARGETING = P.TARGETING;
    X = P.X;
    Y = P.Y;
    XV = P.XV;
    YV = P.YV;
    TARGETX = P.TARGETX;
    TARGETY = P.TARGETY;
    ACTIVE = P.ACTIVE;
    RADIUS = P.RADIUS;
    ROTATION = P.ROTATION;
    MAXROTATION = P.MAXROTATION;
    MINROTATION = P.MINROTATION;
    ROTSPEED = P.ROTSPEED;
    ROTDIR = P.ROTDIR;
    SPAWNDELAY = P.SPAWNDELAY;
    MAXSPAWNDELAY = P.MAXSPAWNDELAY;
    // A set asking for more slots than the pool has (or fewer than none) gets what there is:
    // everyone who walks the pool (drawing, collisions, the hand-over) stops at MAXBULLET.
    MAXBULLET = std::clamp(P.MAXBULLET, 0, static_cast<std::int32_t>(P_BULLETS.size()));
    BULLET_ENERGY = P.BULLET_ENERGY;
    BULLET_DEATH_ID = P.BULLET_DEATH_ID;
    BULLETS_PER_SHOT = P.BULLETS_PER_SHOT;
    SPREAD_ROTATION = P.SPREAD_ROTATION;
    BULLETSPEED = P.BULLETSPEED;
    BULLETSPEED_DELTA = P.BULLETSPEED_DELTA;
    BULLETOFFSET = P.BULLETOFFSET;
    WAVEMODE = P.WAVEMODE;
    BULLETCOUNTER = P.BULLETCOUNTER;
    BULLETWAVEMAX = P.BULLETWAVEMAX;
    BULLETWAVEMAXDELAY = P.BULLETWAVEMAXDELAY;

    CHANGE_ROTATION_AI(P.ROTATION_AI);
    CURRENT_MIN_FRAME = P.BULLET_MIN_FRAME;
    CURRENT_NUM_FRAME = P.BULLET_NUM_FRAME;

    // Idle slots take the new look and damage at once; bullets in flight keep theirs until
    // they are free again (SHOOT catches them then).
    const std::size_t USED = USED_SLOTS(*this);
    for (std::size_t I = 0; I < USED; ++I)
        if (P_BULLETS[I].ACTIVE == 0) GIVE_LOOK(*this, P_BULLETS[I]);

    if (POS_X != 0) X = static_cast<float>(POS_X);
    if (POS_Y != 0) Y = static_cast<float>(POS_Y);
    return -1;
}

void TURRET_TYPE::ROTATE1() {
    ROTATION += ROTDIR * ROTSPEED;
    if (ROTATION > MAXROTATION) ROTATION -= MAXROTATION;
    if (ROTATION < MINROTATION) ROTATION += MAXROTATION;
}

void TURRET_TYPE::ROTATE2() {
    ROTATION += ROTDIR * ROTSPEED;
    if (ROTATION > MAXROTATION) ROTDIR = -ROTDIR;
    if (ROTATION < MINROTATION) ROTDIR = -ROTDIR;
}

}  // namespace NBARRAGE
