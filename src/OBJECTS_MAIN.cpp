// OBJECTS_MAIN -- the main enemies and their followers: the start of a main enemy by kind,
// its end, the four flights that move it and run its two cannons, and the trail or ring of
// followers it drags. The object manager calls INIT when it places one, AI and then
// DO_FOLLOWERS every frame while it lives, and CLEARED when it is destroyed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "src/OBJECTS.h"
#include "src/OBJECTS_BARRAGE.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

using Flight = void (MAINENEMYTYPE::*)(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);

// How a kind's followers are laid out: none; a trail behind the body; or a ring about it, an
// ellipse whose radii and centre (its offset from the body's corner) the kind gives.
enum class Followers { NONE, TRAIL, RING };
struct RingShape {
    double rx, cx, ry, cy;
};
constexpr RingShape NO_RING = {0.0, 0.0, 0.0, 0.0};
constexpr RingShape SMALL_RING = {50.0, 26.0, 40.0, 8.0};
constexpr RingShape WIDE_RING = {90.0, 24.0, 80.0, 28.0};

// One kind of main enemy: everything INIT sets by kind.
struct MainKind {
    std::int32_t action;             // M_ACTION, the object-map code
    Flight ai;
    std::int32_t start_frame;        // body images in S_IMAGE
    std::int32_t max_frame;
    std::int32_t y_offset;           // M_Y = TY * 20 + y_offset
    std::optional<float> xv;         // a fixed M_XV, or none to keep the drawn one
    std::int32_t energy;             // M_ENERGY and M_MAX_ENERGY
    std::int32_t death_id;
    Followers followers;
    RingShape ring;                  // for a ring
    std::int32_t f_start_frame;      // followers' images in S_IMAGE
    std::int32_t f_max_frame;
    void (*barrage)(MAINENEMYTYPE& MAINENEMY);
};

// The five kinds. The object map places 1024, 1025, 1026 and 1028; 1027 is complete but
// never placed.
using M = MAINENEMYTYPE;
constexpr std::optional<float> DRAWN = std::nullopt;  // M_XV stays the drawn value
using F = Followers;
constexpr MainKind MAIN_KINDS[] = {
    // kind  flight                    body    M_Y  M_XV   energy death  followers             images barrage
    {1024, &M::MAIN_ENEMY_AI_WAVE,       138, 1, -20, DRAWN, 30, 4,  F::TRAIL, NO_RING,     128, 6, SET_WAVE_BARRAGE},
    {1025, &M::MAIN_ENEMY_AI_STRAIGHT,    78, 1,   0, -1.0f, 60, 4,  F::NONE,  NO_RING,      91, 4, SET_STRAIGHT_BARRAGE},
    {1026, &M::MAIN_ENEMY_AI_ROLL,        77, 1, -40, DRAWN, 10, 5,  F::RING,  SMALL_RING,  156, 6, SET_ROLL_BARRAGE},
    {1027, &M::MAIN_ENEMY_AI_WAVE,        73, 3, -40, DRAWN, 10, 3,  F::NONE,  NO_RING,     128, 6, SET_STAY_RIGHT_BARRAGE},
    {1028, &M::MAIN_ENEMY_AI_STAY_RIGHT,  76, 1, -40, DRAWN, 50, 5,  F::RING,  WIDE_RING,   128, 6, SET_STAY_RIGHT_BARRAGE},
};

const MainKind* kind_of(std::int32_t action) {
    for (const MainKind& k : MAIN_KINDS)
        if (k.action == action) return &k;
    return nullptr;
}

constexpr std::int32_t MAIN_ENEMY_ROTATION = 2;  // degrees of phase per frame

// Retirement: a main enemy is cleared once its x is at or left of this (the stay-right
// flight never is).
constexpr float WAVE_LEFT_BOUND = -200.0f;
constexpr float ROLL_LEFT_BOUND = -130.0f;
constexpr float STRAIGHT_LEFT_BOUND = -130.0f;
// The stay-right flight stops moving sideways once its x is at or left of this.
constexpr float STAY_RIGHT_COLUMN = 250.0f;
// The straight flight flies in for 150 frames, stands and shakes up to frame 399, flies on.
constexpr std::int32_t STRAIGHT_STOP = 150;
constexpr std::int32_t STRAIGHT_GO = 400;

constexpr std::int32_t RING_SPACING = 6;  // degrees between the followers of a ring
// The head of a trail rides this far from the body's corner.
constexpr double TRAIL_X = 16.0;
constexpr double TRAIL_Y = 8.0;

}  // namespace

void MAINENEMYTYPE::INIT(std::int32_t TX, std::int32_t TY) {
    // The cannons first: made and started before anything else, so that the preset finds
    // them ready.
    M_NUM_CANNONS = MAIN_ENEMY_CANNONS;
    P_CANNONS.clear();
    P_CANNONS.resize(static_cast<std::size_t>(MAIN_ENEMY_CANNONS));
    for (NBARRAGE::TURRET_TYPE& cannon : P_CANNONS) cannon.INIT();
    M_ACTIVE = -1;

    // Three draws from the random source, in this order, whatever the kind: every object
    // placed later depends on them.
    M_XV = num::f32(-platform::random_draw() - 0.3);
    M_YV = 0.0f;
    M_ANGLE = num::draw_int(360);

    M_ROTATION = MAIN_ENEMY_ROTATION;
    M_FRAME = 0;
    M_COUNTER = 0;
    M_DRAW_MODE = 0;
    M_HAS_FOLLOWERS = 0;

    const MainKind* kind = kind_of(M_ACTION);
    if (kind != nullptr) {
        AI_ROUTINE = kind->ai;
        M_START_FRAME = kind->start_frame;
        M_MAX_FRAME = kind->max_frame;
        M_X = num::f32(static_cast<double>(TX) * OBJECT_TILE);
        M_Y = num::f32(static_cast<double>(TY) * OBJECT_TILE + kind->y_offset);
        if (kind->xv) M_XV = *kind->xv;
        M_F_START_FRAME = kind->f_start_frame;
        M_F_MAX_FRAME = kind->f_max_frame;
        M_F_FRAME = 0;
        M_ENERGY = kind->energy;
        M_MAX_ENERGY = M_ENERGY;
        M_DEATH_ID = kind->death_id;
        if (kind->followers != Followers::NONE) M_HAS_FOLLOWERS = -1;
        kind->barrage(*this);
    }

    M_FRAME = num::draw_int(M_MAX_FRAME);  // a random start step (always 0 for one-step bodies)

    if (kind == nullptr) {
        // A code that names no kind: the draws above are made, as for every main enemy,
        // but nothing is started. The cannons go again at once and the slot stays free with
        // no flight bound, so no pass ever runs it; the placer still uses up the cell.
        AI_ROUTINE = nullptr;
        CLEARED();
        return;
    }
    if (M_HAS_FOLLOWERS == -1) INIT_FOLLOWERS();
}

void MAINENEMYTYPE::CLEARED() {
    M_ACTIVE = 0;
    M_TARGETING = 0;
    M_ACTION = OBJECT_CODE_NONE;
    M_ENERGY = 0;
    M_COUNTER = 0;
    const std::size_t cannons = OBJECT_CANNONS_USED(*this);
    for (std::size_t i = 0; i < cannons; ++i) P_CANNONS[i].DESTROY();
    // The cannon array itself goes too; the followers belong to the object manager.
    std::vector<NBARRAGE::TURRET_TYPE>().swap(P_CANNONS);
}

void MAINENEMYTYPE::AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    if (AI_ROUTINE != nullptr) (this->*AI_ROUTINE)(SHIP, PM_SIN, PM_COS);
}

// ---- what every flight shares --------------------------------------------------------------

namespace {

void animate_body(MAINENEMYTYPE& m) { motion::animate(m.M_ANIM_FLAG, motion::OBJECT_PACE, m.M_FRAME, m.M_MAX_FRAME); }

// The cannons of the wave, roll and stay-right flights: both stand on the body's corner, and
// the frame a new phase is applied puts them at its rounded position.
void run_cannons_on_body(MAINENEMYTYPE& m) {
    const std::int32_t x = num::round_even(m.M_X);
    const std::int32_t y = num::round_even(m.M_Y);
    const std::size_t cannons = OBJECT_CANNONS_USED(m);
    for (std::size_t i = 0; i < cannons; ++i) {
        NBARRAGE::TURRET_TYPE& cannon = m.P_CANNONS[i];
        cannon.X = m.M_X;
        cannon.Y = m.M_Y;
        cannon.SHOOT(cannon.LIST_MANAGE(x, y));
    }
}

}  // namespace

// ---- the four flights ------------------------------------------------------------------------

void MAINENEMYTYPE::MAIN_ENEMY_AI_WAVE(SHIPTYPE&, const float* PM_SIN, const float*) {
    motion::wave(*this, PM_SIN);
    animate_body(*this);
    run_cannons_on_body(*this);
    if (M_X <= WAVE_LEFT_BOUND) CLEARED();
}

void MAINENEMYTYPE::MAIN_ENEMY_AI_STRAIGHT(SHIPTYPE&, const float*, const float*) {
    M_COUNTER += 1;
    if (M_COUNTER > STRAIGHT_STOP && M_COUNTER < STRAIGHT_GO) {
        // Standing: a jitter of up to a pixel each way, which adds up into a wander.
        const double r = platform::random_draw();
        M_Y = num::f32(static_cast<double>(M_Y) + r * 2.0 - 1.0);
    } else {
        M_X = num::f32(static_cast<double>(M_X) + static_cast<double>(M_XV));
    }
    animate_body(*this);

    // Both cannons sit 15 pixels into the body, 25 apart, and aim straight to the left. The
    // lists get no position: on the frame a phase is applied the phase's own position and
    // aim point hold.
    constexpr double cannon_dy[MAIN_ENEMY_CANNONS] = {0.0, 25.0};
    const std::size_t cannons = OBJECT_CANNONS_USED(*this);
    for (std::size_t i = 0; i < cannons; ++i) {
        NBARRAGE::TURRET_TYPE& cannon = P_CANNONS[i];
        const double dy = i < MAIN_ENEMY_CANNONS ? cannon_dy[i] : 0.0;
        cannon.X = num::f32(static_cast<double>(M_X) + 15.0);
        cannon.Y = num::f32(static_cast<double>(M_Y) + dy);
        cannon.TARGETX = -100.0f;
        cannon.TARGETY = num::f32(static_cast<double>(M_Y) + dy);
        cannon.SHOOT(cannon.LIST_MANAGE(0, 0));
    }
    if (M_X <= STRAIGHT_LEFT_BOUND) CLEARED();
}

void MAINENEMYTYPE::MAIN_ENEMY_AI_ROLL(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    motion::roll(*this, PM_SIN, PM_COS);
    animate_body(*this);
    run_cannons_on_body(*this);
    if (M_X <= ROLL_LEFT_BOUND) CLEARED();
}

void MAINENEMYTYPE::MAIN_ENEMY_AI_STAY_RIGHT(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    motion::turn_phase(*this);
    const double dx = motion::SWING * static_cast<double>(motion::at_degree(PM_COS, M_ANGLE));
    const double dy = motion::SWING * static_cast<double>(motion::at_degree(PM_SIN, M_ANGLE));
    // Circles in from the right, then holds its column for good: it never leaves on its own.
    if (M_X > STAY_RIGHT_COLUMN) M_X = num::f32(static_cast<double>(M_X) + static_cast<double>(M_XV) + dx);
    M_Y = num::f32(static_cast<double>(M_Y) + dy);
    animate_body(*this);
    run_cannons_on_body(*this);
}

// ---- followers ---------------------------------------------------------------------------------

void MAINENEMYTYPE::INIT_FOLLOWERS() {
    // The whole chain starts on the body and unrolls from there. Each follower's animation
    // counter is left as the slot's last main enemy left it.
    for (FOLLOWERTYPE& f : PS_FOLLOWERS) {
        f.M_X = M_X;
        f.M_Y = M_Y;
        f.M_START_FRAME = M_F_START_FRAME;
        f.M_FRAME = 0;
        f.M_MAX_FRAME = M_F_MAX_FRAME;
    }
}

void MAINENEMYTYPE::DO_FOLLOWERS(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    if (PS_FOLLOWERS.empty()) return;
    FOLLOWERTYPE& head = PS_FOLLOWERS[0];
    motion::animate(head.M_ANIM_FLAG, motion::OBJECT_PACE, head.M_FRAME, head.M_MAX_FRAME);

    // A main enemy its flight has just cleared is of kind 1023 now and drags its chain as a
    // trail this last time; nothing reads the chain of a free slot.
    const MainKind* kind = kind_of(M_ACTION);
    const std::size_t count = PS_FOLLOWERS.size();
    if (kind != nullptr && kind->followers == Followers::RING) {
        // A ring about the body, turning with the phase angle; follower 0 is not part of it
        // and stays where INIT_FOLLOWERS put it. Every follower shows the head's step.
        const RingShape& ring = kind->ring;
        for (std::size_t i = 1; i < count; ++i) {
            const std::int32_t a = static_cast<std::int32_t>(i) * RING_SPACING + M_ANGLE;
            const double cos_a = motion::at_degree(PM_COS, a), sin_a = motion::at_degree(PM_SIN, a);
            FOLLOWERTYPE& f = PS_FOLLOWERS[i];
            f.M_X = num::f32(ring.rx * cos_a + static_cast<double>(M_X) + ring.cx);
            f.M_Y = num::f32(ring.ry * sin_a + static_cast<double>(M_Y) + ring.cy);
        }
        for (std::size_t i = 1; i < count; ++i) PS_FOLLOWERS[i].M_FRAME = head.M_FRAME;
        return;
    }
    // A trail: the head rides on the body and every follower takes the place, and the whole
    // record, of the one ahead of it, so follower k shows where the head was k-1 frames ago.
    head.M_X = num::f32(static_cast<double>(M_X) + TRAIL_X);
    head.M_Y = num::f32(static_cast<double>(M_Y) + TRAIL_Y);
    for (std::size_t i = count - 1; i >= 1; --i) PS_FOLLOWERS[i] = PS_FOLLOWERS[i - 1];
}
