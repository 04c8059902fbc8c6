// OBJECTS_EFFECT -- explosions and enemy bullets: the elements' own routines and the object
// manager's operations that start, move and copy them.
#include <algorithm>
#include <cmath>

#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/SOUNDS.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

template <class Pool>
bool in_pool(const Pool& pool, std::int32_t idx) {
    return idx >= 0 && static_cast<std::size_t>(idx) < pool.size();
}

// Images and frames of the six explosion kinds (kind n at n - 1).
struct ExplosionKind {
    std::int32_t start_frame, max_frame;
};
constexpr ExplosionKind EXPLOSION_KINDS[] = {{24, 5}, {11, 8}, {1, 4}, {5, 6}, {29, 4}, {19, 5}};

} // namespace

// ---- explosions ---------------------------------------------------------------------------

void EXPLOSIONTYPE::INIT(float TX, float TY, std::int32_t ACTION) {
    if (ACTION < 1 || ACTION > 6) return;  // no such kind: the slot stays free
    const ExplosionKind& k = EXPLOSION_KINDS[ACTION - 1];
    M_X = TX;
    M_Y = TY;
    M_START_FRAME = k.start_frame;
    M_MAX_FRAME = k.max_frame;
    M_FRAME = 0;
    M_ACTIVE = -1;
    M_COUNTER = 0;
    M_ACTION = ACTION;
    // M_ANIM_FLAG is 0 on every free slot: a slot is only freed as its counter wraps to 0.
}

void EXPLOSIONTYPE::CLEARED() {
    M_START_FRAME = 1;
    M_FRAME = 0;
    M_MAX_FRAME = 1;
    M_ACTIVE = 0;
    M_COUNTER = 0;
    M_ACTION = 0;
}

void OBJECTTYPE::DO_EXPLOSIONS(SHIPTYPE&) {
    for (EXPLOSIONTYPE& ex : PS_EXPLOSIONS) {
        if (ex.M_ACTIVE == 0) continue;
        motion::drift(ex.M_X, ex.M_Y, ex.M_XV, ex.M_YV);
        // Played once: the images run on past the last, and the explosion ends there.
        ex.M_ANIM_FLAG = motion::count_round(ex.M_ANIM_FLAG, motion::OBJECT_PACE);
        if (ex.M_ANIM_FLAG == 0) ex.M_FRAME = ex.M_FRAME + 1;
        if (ex.M_FRAME >= ex.M_MAX_FRAME) ex.CLEARED();
    }
}

void OBJECTTYPE::START_EXPLOSION(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EX) {
    std::int32_t from = 0;
    START_EXPLOSION(SHIP, IDX, TAG_EX, from);
}

void OBJECTTYPE::START_TURRET_BEXPLOSION(std::int32_t IDX, std::int32_t JDX, std::int32_t KDX) {
    std::int32_t from = 0;
    START_TURRET_BEXPLOSION(IDX, JDX, KDX, from);
}

// The first free explosion slot at or after first_free, which is moved to it (to the pool's
// end when there is none, so that the rest of the run finds the pool full at once).
std::int32_t OBJECTTYPE::explosion_slot(std::int32_t& first_free) const {
    const std::size_t from = static_cast<std::size_t>(std::max(first_free, 0));
    const std::int32_t slot = OBJECT_FREE_SLOT(PS_EXPLOSIONS, from);
    first_free = slot >= 0 ? slot : static_cast<std::int32_t>(PS_EXPLOSIONS.size());
    return slot;
}

void OBJECTTYPE::START_EXPLOSION(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EX, std::int32_t& first_free) {
    // What exploded: its position, kind and the velocity the explosion drifts with.
    float x = 0.0f, y = 0.0f, xv = 0.0f, yv = 0.0f;
    std::int32_t kind = 0;
    switch (TAG_EX) {
    case TAG_SHIP:
        x = SHIP.M_X, y = SHIP.M_Y, kind = 6, xv = SHIP.M_XV, yv = SHIP.M_YV;
        break;
    case TAG_SHOT: {
        if (!in_pool(SHIP.PS_SHOTS, IDX)) return;
        const SHOTTYPE& s = SHIP.PS_SHOTS[static_cast<std::size_t>(IDX)];
        x = s.M_X, y = s.M_Y, kind = s.M_DEATH_ID;
        xv = num::f32(s.M_XV / 8.0), yv = num::f32(s.M_YV / 8.0);
        break;
    }
    case TAG_HOMING: {
        if (!in_pool(SHIP.PS_HOMING, IDX)) return;
        const HOMINGTYPE& h = SHIP.PS_HOMING[static_cast<std::size_t>(IDX)];
        x = h.M_X, y = h.M_Y, kind = h.M_DEATH_ID;
        xv = num::f32(h.M_XV / 8.0), yv = num::f32(h.M_YV / 8.0);
        break;
    }
    case TAG_BULLET: {
        if (!in_pool(PS_BULLETS, IDX)) return;
        const BULLETTYPE& b = PS_BULLETS[static_cast<std::size_t>(IDX)];
        x = b.M_X, y = b.M_Y, kind = b.M_DEATH_ID;
        xv = num::f32(b.M_XV / 2.0), yv = num::f32(b.M_YV / 2.0);
        break;
    }
    case TAG_ENEMY: {
        if (!in_pool(PS_ENEMIES, IDX)) return;
        const ENEMYTYPE& e = PS_ENEMIES[static_cast<std::size_t>(IDX)];
        x = e.M_X, y = e.M_Y, kind = e.M_DEATH_ID, xv = e.M_XV, yv = e.M_YV;
        break;
    }
    case TAG_MAIN_ENEMY: {
        if (!in_pool(PS_MAIN_ENEMIES, IDX)) return;
        const MAINENEMYTYPE& m = PS_MAIN_ENEMIES[static_cast<std::size_t>(IDX)];
        x = m.M_X, y = m.M_Y, kind = m.M_DEATH_ID, xv = m.M_XV, yv = m.M_YV;
        break;
    }
    default:
        return;  // nothing of that kind explodes
    }

    // The slot found is live afterwards or, for a kind outside 1..6, still free: either way
    // every slot below it is live, and the follower pieces search on from it.
    const std::int32_t slot = explosion_slot(first_free);
    if (slot >= 0) {
        EXPLOSIONTYPE& ex = PS_EXPLOSIONS[static_cast<std::size_t>(slot)];
        ex.INIT(x, y, kind);
        // Set even when the kind started nothing; the next start overwrites it.
        ex.M_XV = xv;
        ex.M_YV = yv;
    }

    if (TAG_EX != TAG_MAIN_ENEMY) return;
    // The drawn followers burst too, each piece flying on along the chain's own direction.
    const MAINENEMYTYPE& m = PS_MAIN_ENEMIES[static_cast<std::size_t>(IDX)];
    const std::vector<FOLLOWERTYPE>& chain = m.PS_FOLLOWERS;
    OBJECT_EACH_DRAWN_FOLLOWER(m, [&](std::size_t j, const FOLLOWERTYPE& f) {
        const std::int32_t piece = explosion_slot(first_free);
        if (piece < 0) return;
        const FOLLOWERTYPE& behind = chain[(j + 1) % chain.size()];
        EXPLOSIONTYPE& ex = PS_EXPLOSIONS[static_cast<std::size_t>(piece)];
        ex.INIT(static_cast<float>(num::round_even(f.M_X)), static_cast<float>(num::round_even(f.M_Y)), 2);
        ex.M_XV = num::f32(static_cast<double>(f.M_X) - behind.M_X);
        ex.M_YV = num::f32(static_cast<double>(f.M_Y) - behind.M_Y);
    });
}

void OBJECTTYPE::START_TURRET_BEXPLOSION(std::int32_t IDX, std::int32_t JDX, std::int32_t KDX,
                                         std::int32_t& first_free) {
    if (!in_pool(PS_MAIN_ENEMIES, IDX)) return;
    const MAINENEMYTYPE& m = PS_MAIN_ENEMIES[static_cast<std::size_t>(IDX)];
    if (!in_pool(m.P_CANNONS, JDX)) return;
    const NBARRAGE::TURRET_TYPE& cannon = m.P_CANNONS[static_cast<std::size_t>(JDX)];
    if (!in_pool(cannon.P_BULLETS, KDX)) return;
    const NBARRAGE::BULLET_TYPE& b = cannon.P_BULLETS[static_cast<std::size_t>(KDX)];
    const std::int32_t slot = explosion_slot(first_free);
    if (slot < 0) return;
    EXPLOSIONTYPE& ex = PS_EXPLOSIONS[static_cast<std::size_t>(slot)];
    ex.INIT(static_cast<float>(num::round_even(b.X)), static_cast<float>(num::round_even(b.Y)), b.DEATH_ID);
    ex.M_XV = num::f32(b.XV / 2.0);
    ex.M_YV = num::f32(b.YV / 2.0);
}

// ---- enemy bullets --------------------------------------------------------------------------

void BULLETTYPE::INIT(std::int32_t TX, std::int32_t TY, std::int32_t) {
    M_X = static_cast<float>(TX);
    M_Y = static_cast<float>(TY);
    M_START_FRAME = 4;
    M_FRAME = 0;
    M_MAX_FRAME = 4;
    M_ACTIVE = -1;
    M_COUNTER = 0;
    M_MAX_ENERGY = 10;
    M_DEATH_ID = 1;
    AI_ROUTINE = &BULLETTYPE::BULLET_AI_TRACE;
}

void BULLETTYPE::CLEARED() {
    M_START_FRAME = 1;
    M_FRAME = 0;
    M_MAX_FRAME = 3;
    M_ACTIVE = 0;
    M_COUNTER = 0;
}

void BULLETTYPE::AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    if (AI_ROUTINE != nullptr) (this->*AI_ROUTINE)(SHIP, PM_SIN, PM_COS);
}

void BULLETTYPE::BULLET_AI_TRACE(SHIPTYPE&, const float*, const float*) {
    motion::drift(M_X, M_Y, M_XV, M_YV);
    // A copied cannon bullet may bring a counter above 7; the mask brings it into step.
    motion::animate(M_ANIM_FLAG, motion::OBJECT_PACE, M_FRAME, M_MAX_FRAME);
    if (M_X <= -30.0f || M_X >= 350.0f) CLEARED();
    if (M_Y <= -30.0f || M_Y >= 260.0f) CLEARED();
}

void OBJECTTYPE::DO_BULLETS(SHIPTYPE& SHIP) {
    for (BULLETTYPE& b : PS_BULLETS)
        if (b.M_ACTIVE != 0) b.AI(SHIP, PM_SIN.data(), PM_COS.data());
}

void OBJECTTYPE::START_BULLET(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EB, float ANGLE) {
    if (TAG_EB != TAG_ENEMY || !in_pool(PS_ENEMIES, IDX)) return;
    MODESET_BULLETS(SHIP, IDX, PS_ENEMIES[static_cast<std::size_t>(IDX)].M_BULLET_MODE, ANGLE);
}

void OBJECTTYPE::MODESET_BULLETS(SHIPTYPE&, std::int32_t IDX, std::int32_t BULLET_MODE, float ANGLE) {
    if (BULLET_MODE != 1 || !in_pool(PS_ENEMIES, IDX)) return;
    const ENEMYTYPE& e = PS_ENEMIES[static_cast<std::size_t>(IDX)];
    const std::int32_t slot = OBJECT_FREE_SLOT(PS_BULLETS);
    if (slot < 0) return;
    BULLETTYPE& b = PS_BULLETS[static_cast<std::size_t>(slot)];
    b.INIT(num::round_even(e.M_X), num::round_even(e.M_Y), e.M_BULLET_TYPE);
    SOUND_RAISE(SOUND_BULLET, e.M_X);
    // Exact sine and cosine of the radian angle, not the degree tables.
    b.M_XV = num::f32(num::cos(static_cast<double>(ANGLE)) * e.M_BULLET_SPEED);
    b.M_YV = num::f32(num::sin(static_cast<double>(ANGLE)) * e.M_BULLET_SPEED);
}

void OBJECTTYPE::COPY_BULLETS(MAINENEMYTYPE& MAINENEMY) {
    if (MAINENEMY.M_ACTIVE == 0) return;
    OBJECT_EACH_CANNON_BULLET(MAINENEMY, [this](std::size_t, std::size_t, const NBARRAGE::BULLET_TYPE& from) {
        const std::int32_t slot = OBJECT_FREE_SLOT(PS_BULLETS);
        if (slot < 0) return false;  // no room left: the rest are not copied
        // The bullet keeps its flight, look and animation phase; INIT is not called.
        BULLETTYPE& to = PS_BULLETS[static_cast<std::size_t>(slot)];
        to.M_X = from.X;
        to.M_Y = from.Y;
        to.M_START_FRAME = from.MINFRAME;
        to.M_FRAME = from.FRAME;
        to.M_MAX_FRAME = from.MAXFRAME;
        to.M_ANIM_FLAG = from.ANIM;
        to.M_ACTIVE = -1;
        to.M_MAX_ENERGY = from.ENERGY;
        to.M_DEATH_ID = from.DEATH_ID;
        to.AI_ROUTINE = &BULLETTYPE::BULLET_AI_TRACE;
        to.M_XV = from.XV;
        to.M_YV = from.YV;
        return true;
    });
}
