// OBJECTS -- the object manager: every object that is not the player's. It owns the pools of
// small enemies, main enemies (with their follower arrays), explosions and enemy bullets, the
// three image stores they are drawn from and its own whole-degree sine and cosine tables.
// Reads the level's object map (and clears the cells it places), the ship's position, shots
// and missiles, and the main enemies' cannons; draws onto the page. It never moves the ship.
//
// Where things live: the manager (start-up, placement, passes, drawing, the end) in
// OBJECTS.cpp, the four small-enemy routines in OBJECTS_ENEMY.cpp, explosions and enemy
// bullets in OBJECTS_EFFECT.cpp, main enemies and their followers in OBJECTS_MAIN.cpp.
//
// Slots: every element carries M_ACTIVE, -1 live and 0 free. A search for a free slot takes
// the first slot from 0 up whose M_ACTIVE is not -1; a pass that moves, draws or tests takes
// every slot whose M_ACTIVE is not 0. A full pool is no error: the object is not started.
// A freed slot keeps what its last object left in it; each element's INIT sets what a new
// one needs.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "src/IMAGE.h"
#include "src/TURRET_MODULE.h"

class SHIPTYPE;
class LEVELTYPE;

// Pool sizes, fixed at start-up.
constexpr std::int32_t OBJECT_ENEMY_COUNT = 128;
constexpr std::int32_t OBJECT_MAIN_ENEMY_COUNT = 7;
constexpr std::int32_t OBJECT_EXPLOSION_COUNT = 1303;
constexpr std::int32_t OBJECT_BULLET_COUNT = 256;
constexpr std::int32_t OBJECT_FOLLOWER_COUNT = 128;  // per main-enemy slot
// Only every eighth follower (0, 8, ..., 120) is drawn, tested and bursts at the end.
constexpr std::int32_t OBJECT_FOLLOWER_STEP = 8;
constexpr std::int32_t MAIN_ENEMY_CANNONS = 2;
// Object-map cells are tiles of this many pixels square: a cell's column and row times this
// are where its enemy enters.
constexpr std::int32_t OBJECT_TILE = 20;

// What START_EXPLOSION is asked to blow up (its TAG_EX); any other tag starts nothing.
constexpr std::int32_t TAG_SHIP = 1;
constexpr std::int32_t TAG_SHOT = 2;
constexpr std::int32_t TAG_HOMING = 3;
constexpr std::int32_t TAG_BULLET = 4;
constexpr std::int32_t TAG_ENEMY = 6;
constexpr std::int32_t TAG_MAIN_ENEMY = 7;

// Object map codes: 1..1022 small enemies (kinds 1..4 exist, the rest are used up and give
// nothing), 1023 nothing that either placer takes, 1024 and up main enemies; 0 and below empty.
constexpr std::int32_t OBJECT_CODE_NONE = 1023;
constexpr std::int32_t OBJECT_CODE_MAIN = 1024;

// One small enemy: enters at the right edge and flies its kind's pattern to the left.
class ENEMYTYPE {
public:
    float M_X = 0.0f;                   // image's left edge on the page
    float M_Y = 0.0f;                   // image's top edge
    float M_XV = 0.0f;                  // pixels per frame
    float M_YV = 0.0f;
    float M_TX = 0.0f;                  // not read
    float M_TY = 0.0f;                  // not read
    std::int32_t M_ENERGY = 0;          // hits subtract from it; 0 or less destroys
    std::int32_t M_MAX_ENERGY = 0;      // start energy; also what touching it costs the ship
    std::int32_t M_ANGLE = 0;           // phase (wave, roll) or dive direction (kamikaze), degrees
    std::int32_t M_ROTATION = 0;        // degrees added to M_ANGLE per frame
    std::int32_t M_ACTIVE = 0;          // -1 live, 0 free
    std::int32_t M_COUNTER = 0;         // frames lived (the kamikaze counts them)
    std::int32_t M_ACTION = 0;          // the kind: the map code that placed it
    std::int32_t M_BULLET_TYPE = 0;     // handed to the bullet's INIT
    std::int32_t M_BULLET_MODE = 0;     // 1 fires aimed bullets, 0 never fires
    float M_BULLET_SPEED = 0.0f;
    std::int32_t M_BULLET_DELAY = 0;    // frames to the next firing attempt
    std::int32_t M_BULLET_COUNTER = 0;  // not read
    std::int32_t M_BULLET_MAX = 0;      // not read
    std::int32_t M_START_FRAME = 0;     // first image of the kind in S_IMAGE
    std::int32_t M_FRAME = 0;           // animation step 0..M_MAX_FRAME-1
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_TARGETING = 0;       // kamikaze: -1 once it has turned on the ship
    std::int32_t M_TARGET_INDEX = 0;    // not read
    float M_SHOT_SPEED = 0.0f;          // kamikaze: dive speed
    std::int32_t M_SHOT_DELAY = 0;      // not read
    std::int32_t M_SHOT_MAX_DELAY = 0;  // not read
    std::int32_t M_ID = 0;              // not read
    std::int32_t M_DEATH_ID = 0;        // explosion kind when destroyed
    std::int32_t M_ANIM_FLAG = 0;       // sub-frame counter 0..7
    std::int32_t M_DRAW_MODE = 0;       // 1: hit since last drawn, shown once as a silhouette
    // The AI slot: the movement routine INIT chose by kind (null until then).
    void (ENEMYTYPE::*AI_ROUTINE)(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) = nullptr;

    // Starts an enemy of the kind already in M_ACTION at screen tile column TX, row TY. Draws
    // from the random source (speed, phase, bullet delay, start frame) whatever the kind; a
    // kind outside 1..4 leaves the slot free.
    void INIT(std::int32_t TX, std::int32_t TY);
    // Frees the slot (the enemy left the screen).
    void CLEARED();
    // One frame of movement through the bound routine; may free the slot.
    void AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);

    // The routines the AI slot can hold. Only the kamikaze reads SHIP (its position).
    void ENEMY_AI_STRAIGHT(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void ENEMY_AI_WAVE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void ENEMY_AI_ROLL(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void ENEMY_AI_KAMIKAZE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
};

// One explosion: drifts, plays its kind's images once (8 frames each) and frees itself.
class EXPLOSIONTYPE {
public:
    float M_X = 0.0f;
    float M_Y = 0.0f;
    float M_XV = 0.0f;
    float M_YV = 0.0f;
    std::int32_t M_ACTIVE = 0;
    std::int32_t M_COUNTER = 0;      // not read
    std::int32_t M_ACTION = 0;       // the kind, 1..6
    std::int32_t M_START_FRAME = 0;  // first image in S_IMAGE_EXPLODE
    std::int32_t M_FRAME = 0;        // images played so far
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_ANIM_FLAG = 0;    // sub-frame counter 0..7

    // Starts an explosion of kind ACTION at (TX, TY); a kind outside 1..6 changes nothing.
    void INIT(float TX, float TY, std::int32_t ACTION);
    void CLEARED();
};

// One enemy bullet: flies straight until it leaves x in (-30, 350), y in (-30, 260).
class BULLETTYPE {
public:
    float M_X = 0.0f;
    float M_Y = 0.0f;
    float M_XV = 0.0f;
    float M_YV = 0.0f;
    float M_TX = 0.0f;               // not read
    float M_TY = 0.0f;               // not read
    std::int32_t M_MAX_ENERGY = 0;   // what a hit costs the ship
    std::int32_t M_ANGLE = 0;        // not read
    std::int32_t M_ROTATION = 0;     // not read
    std::int32_t M_ACTIVE = 0;
    std::int32_t M_COUNTER = 0;      // not read
    std::int32_t M_ACTION = 0;       // not read
    std::int32_t M_START_FRAME = 0;  // first image in S_IMAGE_BULLET
    std::int32_t M_FRAME = 0;
    std::int32_t M_MAX_FRAME = 0;
    float M_SPEED = 0.0f;            // not read
    std::int32_t M_ID = 0;           // not read
    std::int32_t M_DEATH_ID = 0;     // explosion kind where it ends on the ship or the scenery
    std::int32_t M_ANIM_FLAG = 0;
    std::int32_t M_DRAW_MODE = 0;    // not read
    // The AI slot: BULLET_AI_TRACE once INIT or COPY_BULLETS has started the bullet.
    void (BULLETTYPE::*AI_ROUTINE)(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) = nullptr;

    // Starts a bullet at (TX, TY); ACTION is accepted and ignored; the caller sets the velocity.
    void INIT(std::int32_t TX, std::int32_t TY, std::int32_t ACTION);
    void CLEARED();
    void AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);

    // Straight flight; the ship and the tables are not used.
    void BULLET_AI_TRACE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
};

// One part of a main enemy's chain: a trail behind it or a ring around it.
class FOLLOWERTYPE {
public:
    float M_X = 0.0f;
    float M_Y = 0.0f;
    float M_XV = 0.0f;               // not read
    float M_YV = 0.0f;               // not read
    std::int32_t M_ANGLE = 0;        // not read
    std::int32_t M_START_FRAME = 0;  // first image in S_IMAGE
    std::int32_t M_FRAME = 0;
    std::int32_t M_MAX_FRAME = 0;    // at least 1
    std::int32_t M_DEATH_ID = 0;     // not read
    std::int32_t M_ANIM_FLAG = 0;    // paces the head follower's animation
    std::int32_t M_DRAW_MODE = 0;    // not read
};

// One main enemy: a large enemy with two cannons and, for some kinds, a chain of followers.
class MAINENEMYTYPE {
public:
    std::vector<NBARRAGE::TURRET_TYPE> P_CANNONS;  // owned: made by INIT, released by CLEARED
    std::int32_t M_NUM_CANNONS = 0;
    float M_X = 0.0f;                   // body's top-left corner
    float M_Y = 0.0f;
    float M_XV = 0.0f;                  // also the drift of its explosion
    float M_YV = 0.0f;
    float M_TX = 0.0f;                  // not read
    float M_TY = 0.0f;                  // not read
    std::int32_t M_ENERGY = 0;
    std::int32_t M_MAX_ENERGY = 0;      // also what touching it or a follower costs the ship
    std::int32_t M_ANGLE = 0;           // phase of the flight pattern, degrees
    std::int32_t M_ROTATION = 0;
    std::int32_t M_ACTIVE = 0;
    std::int32_t M_COUNTER = 0;
    std::int32_t M_ACTION = 0;          // the kind, 1024..1028; 1023 after CLEARED
    std::int32_t M_START_FRAME = 0;     // first body image in S_IMAGE
    std::int32_t M_FRAME = 0;
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_F_START_FRAME = 0;   // followers' first image
    std::int32_t M_F_FRAME = 0;         // not read
    std::int32_t M_F_MAX_FRAME = 0;
    std::int32_t M_TARGETING = 0;       // not read
    std::int32_t M_TARGET_INDEX = 0;    // not read
    float M_SHOT_SPEED = 0.0f;          // not read
    std::int32_t M_SHOT_DELAY = 0;      // not read
    std::int32_t M_SHOT_MAX_DELAY = 0;  // not read
    std::int32_t M_ID = 0;              // not read
    std::int32_t M_DEATH_ID = 0;        // explosion kind when destroyed
    std::int32_t M_ANIM_FLAG = 0;
    std::int32_t M_DRAW_MODE = 0;       // 1: hit since last drawn, shown once as a silhouette
    std::int32_t M_HAS_FOLLOWERS = 0;   // -1 when the kind drags followers
    // The follower array: 128 records made by the object manager's INIT for this slot and
    // released by its DESTROY; a main enemy only moves them.
    std::vector<FOLLOWERTYPE> PS_FOLLOWERS;
    // The AI slot: the kind's flight routine, chosen by INIT (null until then).
    void (MAINENEMYTYPE::*AI_ROUTINE)(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) = nullptr;

    // Starts the main enemy of the kind in M_ACTION at screen tile column TX, row TY: its
    // cannons, flight routine, barrage and followers.
    void INIT(std::int32_t TX, std::int32_t TY);
    // Frees the slot and releases the cannons; position, velocity, death kind and followers
    // stay as they were (the explosion reads them afterwards).
    void CLEARED();
    // One frame through the bound routine: moves, animates, runs the cannons, may free the slot.
    void AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    // Puts all followers at the body's position with the kind's first image.
    void INIT_FOLLOWERS();
    // One frame of the followers: trail or ring, by kind.
    void DO_FOLLOWERS(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);

    // The routines the AI slot can hold.
    void MAIN_ENEMY_AI_WAVE(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void MAIN_ENEMY_AI_STRAIGHT(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void MAIN_ENEMY_AI_ROLL(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
    void MAIN_ENEMY_AI_STAY_RIGHT(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS);
};

class OBJECTTYPE {
public:
    IMAGETYPE S_IMAGE;           // small enemies, main enemies, followers: "shootene.put"
    IMAGETYPE S_IMAGE_EXPLODE;   // explosions: "shootexp.put"
    IMAGETYPE S_IMAGE_BULLET;    // enemy bullets and cannon bullets: "shootbul.put"
    // Pools and tables: sized once by INIT, emptied by DESTROY, never resized in between.
    std::vector<ENEMYTYPE> PS_ENEMIES;           // 128
    std::vector<MAINENEMYTYPE> PS_MAIN_ENEMIES;  // 7, each with its 128 followers
    std::vector<EXPLOSIONTYPE> PS_EXPLOSIONS;    // 1303
    std::vector<BULLETTYPE> PS_BULLETS;          // 256
    std::vector<float> PM_SIN;                   // sin(i * 3.141593 / 180), i = 0..359
    std::vector<float> PM_COS;

    // Tables, pools (zero-filled), the follower arrays and each slot's defaults. Draws one
    // angle per small-enemy slot from the random source, so it belongs before the object
    // map is made.
    void INIT();
    // Loads the three stores from the M_FILENAME the caller set after INIT, and measures the
    // part of each image that holds pixels, for drawing. Throws platform::DataError for a
    // missing or malformed image file.
    void LOAD_IMAGE();
    // One frame of every live small enemy: its AI, then its bullet delay and, when that runs
    // out, an aimed shot at the ship as it stands now. Draws a new delay (from the random
    // source) for every enemy whose delay ran out, even one that freed itself this frame.
    void DO_ENEMIES(SHIPTYPE& SHIP);
    // One frame of every live main enemy: its AI, then its followers.
    void DO_MAIN_ENEMIES(SHIPTYPE& SHIP);
    // Moves and plays every live explosion; the finished ones free themselves.
    void DO_EXPLOSIONS(SHIPTYPE& SHIP);
    // Moves every live enemy bullet.
    void DO_BULLETS(SHIPTYPE& SHIP);
    // Places small enemies from the map column entering at the right (codes 1..1022); a
    // placed cell becomes 0, a cell that finds the pool full stays for the next frame.
    void START_ENEMY(LEVELTYPE& LVL);
    // Places main enemies from the same column (codes 1024 and up), four columns further right.
    void START_MAIN_ENEMY(LEVELTYPE& LVL);
    // The explosion of object IDX of the kind TAG_EX names (TAG_SHIP ... TAG_MAIN_ENEMY).
    void START_EXPLOSION(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EX);
    // The explosion of bullet KDX of cannon JDX of main enemy IDX.
    void START_TURRET_BEXPLOSION(std::int32_t IDX, std::int32_t JDX, std::int32_t KDX);
    // The same two for a run of starts during which nothing frees an explosion slot (the
    // collision routines): `first_free` is a slot at or below the first free one (0 before the
    // first start of the run) and is left where the search stopped. Each start takes the slot
    // the search from 0 would take, but a full pool is walked once per run, not once per start.
    void START_EXPLOSION(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EX, std::int32_t& first_free);
    void START_TURRET_BEXPLOSION(std::int32_t IDX, std::int32_t JDX, std::int32_t KDX, std::int32_t& first_free);
    // A request to fire from object IDX of the kind TAG_EB names (6: a small enemy).
    // ANGLE in radians.
    void START_BULLET(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t TAG_EB, float ANGLE);
    // Fires from small enemy IDX as BULLET_MODE says (1: one bullet along ANGLE, radians).
    void MODESET_BULLETS(SHIPTYPE& SHIP, std::int32_t IDX, std::int32_t BULLET_MODE, float ANGLE);
    // Hands the bullets a live main enemy's cannons have in flight to the enemy-bullet pool.
    void COPY_BULLETS(MAINENEMYTYPE& MAINENEMY);
    // Draws every live object in six passes: small enemies, followers, main enemies, cannon
    // bullets, explosions, enemy bullets.
    void DRAW_ALL();
    // Releases the stores, tables, pools and follower arrays.
    void DESTROY();

private:
    std::int32_t explosion_slot(std::int32_t& first_free) const;

    // The solid part of every image of S_IMAGE, S_IMAGE_EXPLODE and S_IMAGE_BULLET, as
    // LOAD_IMAGE measured them (the stores do not change after loading), so that drawing puts
    // only the part that holds pixels: a full explosion pool is 1303 puts a frame, and an
    // explosion's images are mostly clear margin round a small burst. Empty for a store filled
    // some other way: its images are put whole.
    std::vector<platform::ImagePart> enemy_parts_, explosion_parts_, bullet_parts_;
};

// The free-slot search every start uses: the first slot from 0 up whose M_ACTIVE is not -1,
// or -1 when the pool is full. Four slots are looked at per step, since a full pool of
// explosions is walked to its end by every start that finds no room. A caller that knows
// every slot below `from` is live may start the walk there.
template <class POOL>
std::int32_t OBJECT_FREE_SLOT(const POOL& pool, std::size_t from = 0) {
    const std::size_t n = pool.size();
    std::size_t i = from;
    for (; i + 4 <= n; i += 4) {
        const bool a = pool[i].M_ACTIVE != -1, b = pool[i + 1].M_ACTIVE != -1;
        const bool c = pool[i + 2].M_ACTIVE != -1, d = pool[i + 3].M_ACTIVE != -1;
        if (a | b | c | d) return static_cast<std::int32_t>(a ? i : b ? i + 1 : c ? i + 2 : i + 3);
    }
    for (; i < n; ++i)
        if (pool[i].M_ACTIVE != -1) return static_cast<std::int32_t>(i);
    return -1;
}

// Image n of a store, or null when the store has no such image (a negative n included): how
// the drawing passes and the collision tests find an object's current image.
inline const std::uint8_t* OBJECT_IMAGE(const IMAGETYPE& store, std::int32_t n) {
    return n < 0 ? nullptr : store.IMAGE(static_cast<std::uint32_t>(n));
}

// How many of a main enemy's cannons exist (M_NUM_CANNONS, never more than it holds): with
// the turret engine's NBARRAGE::USED_SLOTS, the bounds of every walk over cannon bullets.
inline std::size_t OBJECT_CANNONS_USED(const MAINENEMYTYPE& main_enemy) {
    const auto wanted = static_cast<std::size_t>(std::max(main_enemy.M_NUM_CANNONS, 0));
    return std::min(wanted, main_enemy.P_CANNONS.size());
}

// ---- walkers ---------------------------------------------------------------------------------
// The walks every pass over cannon bullets and followers makes, written once. A visitor that
// returns bool stops the walk by returning false (the walker then returns false too); one that
// returns nothing sees everything.

namespace object_walk {
template <class VISIT, class... ARGS>
bool go_on(VISIT& visit, ARGS&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<VISIT&, ARGS...>>) {
        visit(std::forward<ARGS>(args)...);
        return true;
    } else {
        return visit(std::forward<ARGS>(args)...);
    }
}
}  // namespace object_walk

// Every bullet in flight (ACTIVE not 0) of one main enemy's cannons, live or not:
// visit(cannon index j, slot k, bullet).
template <class MAIN, class VISIT>
bool OBJECT_EACH_CANNON_BULLET(MAIN& main_enemy, VISIT visit) {
    for (std::size_t j = 0; j < OBJECT_CANNONS_USED(main_enemy); ++j) {
        auto& cannon = main_enemy.P_CANNONS[j];
        for (std::size_t k = 0; k < NBARRAGE::USED_SLOTS(cannon); ++k) {
            auto& bullet = cannon.P_BULLETS[k];
            if (bullet.ACTIVE != 0 && !object_walk::go_on(visit, j, k, bullet)) return false;
        }
    }
    return true;
}

// Every cannon bullet in flight of every live main enemy: visit(main slot i, j, k, bullet).
template <class OBJECTS, class VISIT>
bool OBJECT_EACH_LIVE_CANNON_BULLET(OBJECTS& objects, VISIT visit) {
    for (std::size_t i = 0; i < objects.PS_MAIN_ENEMIES.size(); ++i) {
        auto& main_enemy = objects.PS_MAIN_ENEMIES[i];
        if (main_enemy.M_ACTIVE == 0) continue;
        const auto on = [&](std::size_t j, std::size_t k, auto& bullet) {
            return object_walk::go_on(visit, i, j, k, bullet);
        };
        const bool more = OBJECT_EACH_CANNON_BULLET(main_enemy, on);
        if (!more) return false;
    }
    return true;
}

// The followers that are drawn, tested and burst at the end (every OBJECT_FOLLOWER_STEP-th
// from 0) of a main enemy whose kind drags followers, live or not: visit(index j, follower).
template <class MAIN, class VISIT>
bool OBJECT_EACH_DRAWN_FOLLOWER(MAIN& main_enemy, VISIT visit) {
    if (main_enemy.M_HAS_FOLLOWERS != -1) return true;
    auto& followers = main_enemy.PS_FOLLOWERS;
    for (std::size_t j = 0; j < followers.size(); j += OBJECT_FOLLOWER_STEP)
        if (!object_walk::go_on(visit, j, followers[j])) return false;
    return true;
}
