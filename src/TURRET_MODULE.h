// TURRET_MODULE -- the turret engine: cannons that own a pool of 64 bullets and a list of
// timed parameter sets, and fire single bullets, fans and waves of volleys from them.
// Reads nothing of other modules (no drawing, no random numbers, no tables); the object
// manager draws and the collision code tests the bullet pools, which this module only moves.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace NBARRAGE {

constexpr std::int32_t TURRET_POOL_SIZE = 64;  // bullets per cannon, fixed by INIT

// One phase of a cannon's behaviour. Zero-filled when created; a set is appended to a cannon
// by LIST_ADD and becomes the cannon's behaviour when LIST_MANAGE applies it.
class TURRET_PARAM_TYPE {
public:
    std::int32_t INDEX = 0;               // phase label, copied to the cannon, read by nobody
    std::int32_t DELAY = 0;               // applied on the (DELAY+1)-th LIST_MANAGE that finds it
                                          // pending; counted down in place
    std::int32_t TARGETING = 0;           // 0 rotating, non-zero aimed at TARGETX,TARGETY
    float X = 0.0f;                       // cannon position, page pixels
    float Y = 0.0f;
    float XV = 0.0f;                      // cannon velocity, pixels per frame
    float YV = 0.0f;
    float TARGETX = 0.0f;                 // aim point of an aimed cannon
    float TARGETY = 0.0f;
    std::int32_t ACTIVE = 0;              // 0: the cannon does nothing at all
    float RADIUS = 0.0f;                  // distance from X,Y at which bullets appear
    std::int32_t ROTATION = 0;            // firing direction, degrees
    std::int32_t MINROTATION = 0;
    std::int32_t MAXROTATION = 0;
    std::int32_t ROTSPEED = 0;            // degrees per frame
    std::int32_t ROTDIR = 0;              // +1 / -1: sense of rotation and of a fan's layout
    std::int32_t SPAWNDELAY = 0;          // frames to the first volley
    std::int32_t MAXSPAWNDELAY = 0;       // pause between volleys (rotating) or waves (aimed)
    std::int32_t MAXBULLET = 0;           // bullet slots used, from slot 0 (at most the pool)
    std::int32_t BULLET_ENERGY = 0;
    std::int32_t BULLET_DEATH_ID = 0;
    std::int32_t BULLETS_PER_SHOT = 0;    // 1 single, n > 1 fan, 0 none
    std::int32_t SPREAD_ROTATION = 0;     // degrees between the bullets of a fan
    std::int32_t BULLETSPEED = 0;         // pixels per frame
    float BULLETSPEED_DELTA = 0.0f;       // added from one volley of a wave to the next
    float BULLETOFFSET = 0.0f;            // fan-width factor on alternate volleys in WAVEMODE 3
    std::int32_t WAVEMODE = 0;
    std::int32_t BULLETCOUNTER = 0;       // start value of the volley counter
    std::int32_t BULLETWAVEMAX = 0;       // a wave has BULLETWAVEMAX+1 volleys
    std::int32_t BULLETWAVEMAXDELAY = 0;  // frames between the volleys of a wave, less one
    std::int32_t BULLETSHOOT = 0;         // kept in the list only
    std::int32_t ROTATION_AI = 0;         // 1 back and forth, anything else wrap-around
    std::int32_t BULLET_MODE_AI = 0;      // kept in the list only
    std::int32_t BULLET_MIN_FRAME = 0;    // first image of the bullet animation
    std::int32_t BULLET_NUM_FRAME = 0;    // images in the bullet animation
};
static_assert(sizeof(TURRET_PARAM_TYPE) == 35 * 4, "a parameter set is 35 fields of 32 bits");

// One node of a cannon's list. The list always ends in an empty node (DATA and NEXT null);
// appending fills that end node and hangs a new one behind it, so the head never changes.
class TURRET_PARAM_LIST {
public:
    std::unique_ptr<TURRET_PARAM_TYPE> DATA;  // the set, owned; null in the end node
    std::unique_ptr<TURRET_PARAM_LIST> NEXT;  // null in the end node
};

// A new, empty list: one end node.
std::unique_ptr<TURRET_PARAM_LIST> PARAM_CREATE();
// Frees every node and set from PARAM on and leaves PARAM null; a null list is left alone.
void PARAM_DESTROY(std::unique_ptr<TURRET_PARAM_LIST>& PARAM);
// Appends a zero-filled set at the end of the list and returns it (owned by the list).
// A null list gets nothing and the result is null: there would be no one to own the set.
TURRET_PARAM_TYPE* PARAM_ADD(TURRET_PARAM_LIST* PARAM);
// The node itself (null for a null list).
TURRET_PARAM_LIST* PARAM_GETFIRST(TURRET_PARAM_LIST* PARAM);
// The following node (null for a null node or the end node).
TURRET_PARAM_LIST* PARAM_GETNEXT(TURRET_PARAM_LIST* PARAM);
// The end node of the list that PARAM belongs to (null for a null list).
TURRET_PARAM_LIST* PARAM_GETLAST(TURRET_PARAM_LIST* PARAM);
// The node's set (null for a null node or the end node).
TURRET_PARAM_TYPE* PARAM_GETDATA(TURRET_PARAM_LIST* PARAM);

// One bullet slot of a cannon's pool.
class BULLET_TYPE {
public:
    float X = 0.0f;               // page pixels
    float Y = 0.0f;
    float XV = 0.0f;              // pixels per frame
    float YV = 0.0f;
    std::int32_t ACTIVE = 0;      // -1 in flight, 0 free
    std::int32_t ROTATION = 0;    // spare
    std::int32_t FRAME = 0;       // animation step 0..MAXFRAME-1
    std::int32_t MINFRAME = 0;    // image shown: MINFRAME+FRAME of the bullet store
    std::int32_t MAXFRAME = 0;    // animation steps, at least 1
    std::int32_t ANIM = 0;        // frame counter; FRAME steps when it reaches a multiple of 8
    std::int32_t ENERGY = 0;      // damage done to the ship on a hit
    std::int32_t DEATH_ID = 0;    // explosion kind where it hits
};
static_assert(sizeof(BULLET_TYPE) == 12 * 4, "a bullet slot is 12 fields of 32 bits");

// A cannon. Its owner (a main enemy) holds the record, calls INIT once, appends the phases
// with LIST_ADD, then every frame calls LIST_MANAGE and at once SHOOT with its result.
// The cannon owns its pool and list; DESTROY releases them.
class TURRET_TYPE {
public:
    std::int32_t INDEX = 0;               // label of the applied set; read by nobody
    std::int32_t TARGETING = 0;           // 0 rotating, non-zero aimed
    float X = 0.0f;                       // position, page pixels
    float Y = 0.0f;
    float XV = 0.0f;                      // added by MOVE each frame
    float YV = 0.0f;
    float TARGETX = 0.0f;                 // aim point of an aimed cannon
    float TARGETY = 0.0f;
    std::int32_t ACTIVE = 0;              // 0: SHOOT does nothing at all
    float RADIUS = 0.0f;                  // distance from X,Y at which bullets appear
    std::int32_t ROTATION = 0;            // current firing direction, degrees (0 right, 90 down)
    std::int32_t MINROTATION = 0;
    std::int32_t MAXROTATION = 0;         // also the period of the wrap-around rotation
    std::int32_t ROTSPEED = 0;
    std::int32_t ROTDIR = 0;
    std::int32_t SPAWNDELAY = 0;          // countdown to the next volley, frames
    std::int32_t MAXSPAWNDELAY = 0;       // its reload value: between volleys, or between waves
    std::int32_t MAXBULLET = 0;           // slots in use from slot 0; never above the pool size
    std::int32_t BULLET_ENERGY = 0;
    std::int32_t BULLET_DEATH_ID = 0;
    std::int32_t BULLETS_PER_SHOT = 0;
    std::int32_t SPREAD_ROTATION = 0;
    std::int32_t BULLETSPEED = 0;
    float BULLETSPEED_DELTA = 0.0f;
    float BULLETOFFSET = 0.0f;
    std::int32_t WAVEMODE = 0;
    std::int32_t BULLETCOUNTER = 0;       // volleys fired in this wave; 0: the next one starts a wave
    std::int32_t BULLETWAVEMAX = 0;
    std::int32_t BULLETWAVEMAXDELAY = 0;
    std::int32_t BULLETSHOOT = 0;         // stays 0
    std::int32_t CURRENT_MIN_FRAME = 0;   // look given to bullets as they become free
    std::int32_t CURRENT_NUM_FRAME = 0;
    std::vector<BULLET_TYPE> P_BULLETS;   // the pool: sized once by INIT, emptied by DESTROY
    std::unique_ptr<TURRET_PARAM_LIST> P_PARAMETERS;  // head of the list
    TURRET_PARAM_LIST* P_NODE = nullptr;  // cursor: the node of the pending set
    // The routine behind the ROTATE slot: ROTATE1 (wrap-around) or ROTATE2 (back and forth),
    // chosen by each applied set through CHANGE_ROTATION_AI; null after DESTROY.
    void (TURRET_TYPE::*ROTATION_AI)() = nullptr;

    // Defaults, a pool of 64 free bullets, an empty list with the cursor on it. Called on a
    // fresh record (or after DESTROY).
    void INIT();
    void SET_DEFAULTS();
    // Frees the pool and the list and unbinds the rotation routine; INIT may follow again.
    void DESTROY();
    // One rotation step through the bound routine (none while unbound).
    void ROTATE();
    void MOVE();
    // Moves and animates every slot in use, in flight or not, and frees those that have left
    // the field (x outside -20..340, y outside -70..270).
    void MOVE_BULLETS();
    // The cannon's frame: refresh of idle bullets (when LIST_CHANGED is 0), firing timer,
    // aim or rotation, volleys, then MOVE and MOVE_BULLETS. LIST_CHANGED is LIST_MANAGE's
    // result on the same frame.
    void SHOOT(std::int32_t LIST_CHANGED);
    // 1 binds ROTATE2, any other value ROTATE1.
    void CHANGE_ROTATION_AI(std::int32_t ROT_ID);
    // Appends a copy of the set; the caller may change and reuse its record afterwards.
    void LIST_ADD(const TURRET_PARAM_TYPE& XPARAMETERS);
    // Counts down the pending set and applies it when due; returns -1 on the call that applied
    // a set, else 0. pos_x, pos_y (the owner's position rounded, or 0) replace the set's X, Y
    // on that call where they are not 0.
    std::int32_t LIST_MANAGE(std::int32_t pos_x, std::int32_t pos_y);

    // The two routines ROTATE can hold. ROTATE1 adds ROTDIR * ROTSPEED and wraps by
    // MAXROTATION; ROTATE2 adds it and reverses ROTDIR once past either end (not clamped).
    void ROTATE1();
    void ROTATE2();
};

// Slots 0..n-1 of a cannon's pool are in use: MAXBULLET, never more than the pool. MAXBULLET is
// clamped when a set is applied; bounding by the pool here as well keeps a hand-written
// MAXBULLET (or one left over after DESTROY) from reaching outside it. The bound of every walk
// over a cannon's bullets, here and in the object manager.
inline std::size_t USED_SLOTS(const TURRET_TYPE& T) {
    if (T.MAXBULLET <= 0) return 0;
    return std::min(static_cast<std::size_t>(T.MAXBULLET), T.P_BULLETS.size());
}

}  // namespace NBARRAGE
