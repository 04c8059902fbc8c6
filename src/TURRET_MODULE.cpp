// TURRET_MODULE -- the turret engine: parameter lists and cannons.
#include "src/TURRET_MODULE.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "src/SOUNDS.h"
#include "src/motion.h"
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

// The animation length given to bullets as they are refreshed. A set with no bullet images
// (BULLET_NUM_FRAME 0 or below) would leave slots that divide by zero in MOVE_BULLETS, and in
// the enemy-bullet pool they are handed over to: such a set gives one image instead.
inline std::int32_t look_frames(const TURRET_TYPE& t) { return std::max(t.CURRENT_NUM_FRAME, 1); }

inline void give_look(const TURRET_TYPE& t, BULLET_TYPE& b) {
    b.MINFRAME = t.CURRENT_MIN_FRAME;
    b.MAXFRAME = look_frames(t);
    b.ENERGY = t.BULLET_ENERGY;
    b.DEATH_ID = t.BULLET_DEATH_ID;
}

// Starts a bullet in slot b at whole-degree angle a, RADIUS out from the cannon, at speed.
// Look, animation and damage stay what the slot's last refresh gave it.
void spawn(const TURRET_TYPE& t, BULLET_TYPE& b, std::int32_t a, float speed) {
    const float ANGLE_RAD = num::f32(static_cast<double>(a) * DEG_TO_RAD);
    const double c = num::cos(static_cast<double>(ANGLE_RAD));
    const double s = num::sin(static_cast<double>(ANGLE_RAD));
    b.X = num::f32(c * static_cast<double>(t.RADIUS) + static_cast<double>(t.X));
    b.Y = num::f32(s * static_cast<double>(t.RADIUS) + static_cast<double>(t.Y));
    b.XV = num::f32(c * static_cast<double>(speed));
    b.YV = num::f32(s * static_cast<double>(speed));
    b.ACTIVE = -1;
}

// The lowest free slot from `from` on among the slots in use, or `used` when there is none.
inline std::size_t free_slot(const TURRET_TYPE& t, std::size_t from, std::size_t used) {
    while (from < used && t.P_BULLETS[from].ACTIVE != 0) ++from;
    return from;
}

// One volley, called by SHOOT only, after it has counted the volley in BULLETCOUNTER: volley
// k of a wave flies at BULLETSPEED + k * BULLETSPEED_DELTA, and in WAVEMODE 3 the volleys
// fired with an odd counter take the fan width times BULLETOFFSET.
void SHOOTER_AI(TURRET_TYPE& T) {
    if (T.BULLETS_PER_SHOT >= 1) SOUND_RAISE(SOUND_VOLLEY, T.X);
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

    const std::size_t used = USED_SLOTS(T);
    if (T.BULLETS_PER_SHOT == 1) {
        const std::size_t I = free_slot(T, 0, used);
        if (I < used) spawn(T, T.P_BULLETS[I], T.ROTATION, B_DELTA);
        return;
    }
    if (T.BULLETS_PER_SHOT < 1) return;

    // A fan. An even count lies symmetrically about ROTATION; an odd one is shifted by half a
    // step in the sense of ROTDIR.
    const double spread = static_cast<double>(T.SPREAD_ROTATION);
    const std::int32_t SPREAD_ROT = num::round_even(spread * static_cast<double>(BULLET_OFFSET));
    const std::int32_t step = T.ROTDIR * SPREAD_ROT;
    const double half_width = (static_cast<double>(ANGLE_FIX) + T.BULLETS_PER_SHOT) / 2.0;
    std::int32_t ANGLE = num::round_even(static_cast<double>(T.ROTATION) - half_width * static_cast<double>(step));
    // Each bullet takes the lowest free slot. Nothing is freed during a volley, so every slot
    // below the last one taken is still busy and the search may go on from there; once the
    // pool is full the remaining bullets of the fan are all skipped, so the loop stops.
    std::size_t I = 0;
    for (std::int32_t J = 1; J <= T.BULLETS_PER_SHOT; ++J) {
        ANGLE += step;
        I = free_slot(T, I, used);
        if (I >= used) break;
        spawn(T, T.P_BULLETS[I], ANGLE, B_DELTA);
        ++I;
    }
}

}  // namespace

// ---- the parameter list --------------------------------------------------------------------

std::unique_ptr<TURRET_PARAM_LIST> PARAM_CREATE() { return std::make_unique<TURRET_PARAM_LIST>(); }

void PARAM_DESTROY(std::unique_ptr<TURRET_PARAM_LIST>& PARAM) {
    // Node by node, so that a long list does not unwind recursively.
    std::unique_ptr<TURRET_PARAM_LIST> node = std::move(PARAM);
    while (node) {
        std::unique_ptr<TURRET_PARAM_LIST> next = std::move(node->NEXT);
        node.reset();
        node = std::move(next);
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
    motion::drift(X, Y, XV, YV);
}

void TURRET_TYPE::MOVE_BULLETS() {
    const std::size_t used = USED_SLOTS(*this);
    for (std::size_t I = 0; I < used; ++I) {
        BULLET_TYPE& B = P_BULLETS[I];
        motion::drift(B.X, B.Y, B.XV, B.YV);
        // The counter runs as long as the cannon lives; let it wrap instead of overflowing.
        B.ANIM = static_cast<std::int32_t>(static_cast<std::uint32_t>(B.ANIM) + 1u);
        if (motion::round_begins(B.ANIM, motion::OBJECT_PACE)) B.FRAME = motion::next_frame(B.FRAME, B.MAXFRAME);
        if (B.X < FIELD_LEFT || B.X > FIELD_RIGHT || B.Y < FIELD_TOP || B.Y > FIELD_BOTTOM) B.ACTIVE = 0;
    }
}

void TURRET_TYPE::SHOOT(std::int32_t LIST_CHANGED) {
    if (ACTIVE == 0) return;  // frozen: not even the bullets move

    const std::size_t used = USED_SLOTS(*this);
    if (LIST_CHANGED == 0) {
        // Bullets that were in flight when the set changed take its look once they are free.
        // (On the frame of the change LIST_MANAGE has refreshed the idle ones already.)
        for (std::size_t I = 0; I < used; ++I) {
            BULLET_TYPE& B = P_BULLETS[I];
            if (B.ACTIVE == 0 && B.MINFRAME != CURRENT_MIN_FRAME) give_look(*this, B);
        }
    }

    SPAWNDELAY -= 1;
    if (TARGETING != 0) {
        if (SPAWNDELAY < 0) {
            if (BULLETCOUNTER == 0) {
                // A wave begins: turn toward the aim point; the rest of the wave keeps it.
                const float ANGLE = num::f32(num::atan2(static_cast<double>(TARGETY) - static_cast<double>(Y),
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

std::int32_t TURRET_TYPE::LIST_MANAGE(std::int32_t pos_x, std::int32_t pos_y) {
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
    const std::size_t used = USED_SLOTS(*this);
    for (std::size_t I = 0; I < used; ++I)
        if (P_BULLETS[I].ACTIVE == 0) give_look(*this, P_BULLETS[I]);

    if (pos_x != 0) X = static_cast<float>(pos_x);
    if (pos_y != 0) Y = static_cast<float>(pos_y);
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
