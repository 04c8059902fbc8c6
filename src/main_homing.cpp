// main_homing -- the homing missiles' frame: letting go of targets that have left play, the
// target search, the move with its 10-degree turn, the animation and the drawing.
#include <cstddef>
#include <cstdint>

#include "platform/image.h"
#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/main.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

// Where a missile aims while there is no enemy to aim at: far beyond the right edge, 32
// pixels below (even slots) or above (odd slots) itself, so that it loops round and drifts.
constexpr float DEFAULT_AIM_X = 420.0f;
constexpr std::int32_t HOME_ROT_EVEN = 32;
constexpr std::int32_t HOME_ROT_ODD = -32;
constexpr std::int32_t TURN = 10;  // degrees a frame, never less: a missile never flies straight

// A missile is ended once outside this box (its top-left corner, page pixels).
constexpr float BOX_LEFT = -50.0f;
constexpr float BOX_RIGHT = 370.0f;
constexpr float BOX_TOP = -50.0f;
constexpr float BOX_BOTTOM = 290.0f;

// M_TARGET_TYPE names what a missile aims at with the object manager's tags: TAG_ENEMY a small
// enemy, TAG_MAIN_ENEMY a main enemy, 0 nothing yet.

// Whether slot idx of a pool holds an object out of play. An index that names no slot at all
// is not "gone": such a target is kept. The release tests M_ACTIVE against -1, the search
// below against 0; the pools hold only those two values.
template <class POOL>
bool gone(const POOL& pool, std::int32_t idx) {
    const std::size_t at = static_cast<std::size_t>(idx);
    return idx >= 0 && at < pool.size() && pool[at].M_ACTIVE != -1;
}

// A missile aiming into `pool` (any target type but `other`, the other pool's tag) lets go of
// its target once the target's slot is out of play, and needs a new one.
template <class POOL>
void let_go_if_gone(HOMINGTYPE& homing, const POOL& pool, std::int32_t other) {
    if (homing.M_TARGET_TYPE == other || homing.M_TARGET_NEW == -1 || !gone(pool, homing.M_TARGET_IDX)) return;
    homing.M_TARGET_NEW = -1;
    homing.M_TARGET_TYPE = 0;
}

// The lowest live slot of a pool, or -1.
template <class POOL>
std::int32_t first_live(const POOL& pool) {
    for (std::size_t j = 0; j < pool.size(); ++j)
        if (pool[j].M_ACTIVE != 0) return static_cast<std::int32_t>(j);
    return -1;
}

// Aims a missile at slot idx of a pool, where that object is now; false (and nothing changed)
// when idx is -1, no live slot.
template <class POOL>
bool aim_at(HOMINGTYPE& homing, const POOL& pool, std::int32_t idx) {
    if (idx < 0) return false;
    const auto& target = pool[static_cast<std::size_t>(idx)];
    homing.M_TX = target.M_X;
    homing.M_TY = target.M_Y;
    homing.M_TARGET_IDX = idx;
    return true;
}

}  // namespace

void SHIP_DO_HOMING(SHIPTYPE& SHIP, OBJECTTYPE& OBJ) {
    const std::size_t used = SHIP_MISSILES_USED(SHIP);

    // A missile whose target has left play needs a new one. Whether a missile aiming at a
    // small enemy (any type but 7) is let go depends only on that enemy's slot, and one aiming
    // at a main enemy (any type but 6) only on that slot, with the small enemies first: so
    // each missile is looked at once instead of once per enemy slot. Missiles that are not
    // flying are let go the same way.
    for (std::size_t i = 0; i < used; ++i) {
        HOMINGTYPE& homing = SHIP.PS_HOMING[i];
        let_go_if_gone(homing, OBJ.PS_ENEMIES, TAG_MAIN_ENEMY);
        let_go_if_gone(homing, OBJ.PS_MAIN_ENEMIES, TAG_ENEMY);
    }

    for (std::size_t i = 0; i < used; ++i) {
        HOMINGTYPE& homing = SHIP.PS_HOMING[i];
        if (homing.M_ACTIVE == 0) continue;
        if (homing.M_TARGET_NEW != 0)
            SHIP_DO_HOMING_CHECKOBJECT2HOME(homing, OBJ, i % 2 == 0 ? HOME_ROT_EVEN : HOME_ROT_ODD);
        SHIP_MOVE_HOMING(SHIP, static_cast<std::int32_t>(i));
        motion::animate(homing.M_ANIM_FLAG, motion::MISSILE_PACE, homing.M_FRAME, homing.M_MAX_FRAME);
        // Drawn even when the move has just ended it.
        const std::int32_t image = homing.M_START_FRAME + homing.M_FRAME;
        const std::uint8_t* sprite =
            image >= 0 ? SHIP.S_IMAGE.IMAGE(static_cast<std::uint32_t>(image)) : nullptr;
        if (sprite != nullptr && SCREEN_BUFFER != nullptr)
            platform::put_image(SCREEN_BUFFER, homing.M_X, homing.M_Y, sprite, platform::Put::Transparent);
    }
}

void SHIP_DO_HOMING_CHECKOBJECT2HOME(HOMINGTYPE& HOMING, OBJECTTYPE& OBJ, std::int32_t HOME_ROT) {
    HOMING.M_TX = DEFAULT_AIM_X;
    HOMING.M_TY = num::f32(static_cast<double>(HOMING.M_Y) + HOME_ROT);

    // Main enemies come first. With no enemy in play the type stays what it was.
    const std::int32_t small = first_live(OBJ.PS_ENEMIES);
    const std::int32_t main = first_live(OBJ.PS_MAIN_ENEMIES);
    if (small >= 0) HOMING.M_TARGET_TYPE = TAG_ENEMY;
    if (main >= 0) HOMING.M_TARGET_TYPE = TAG_MAIN_ENEMY;

    // The aim point is where the target is now; it is not followed until the next search.
    const bool aimed = HOMING.M_TARGET_TYPE == TAG_MAIN_ENEMY ? aim_at(HOMING, OBJ.PS_MAIN_ENEMIES, main)
                                                               : aim_at(HOMING, OBJ.PS_ENEMIES, small);
    if (aimed) HOMING.M_TARGET_NEW = 0;
}

void SHIP_MOVE_HOMING(SHIPTYPE& SHIP, std::int32_t I) {
    if (I < 0 || static_cast<std::size_t>(I) >= SHIP.PS_HOMING.size()) return;
    HOMINGTYPE& homing = SHIP.PS_HOMING[static_cast<std::size_t>(I)];
    // The heading is kept in 0..359 by the turn below; a slot written otherwise is read
    // wrapped rather than outside the tables.
    const std::int32_t a = motion::wrap_degree(homing.M_ANGLE);
    const double speed = static_cast<double>(homing.M_SPEED);
    homing.M_XV = num::f32(speed * static_cast<double>(motion::at_degree(SHIP.PM_COS.data(), a)));
    homing.M_YV = num::f32(speed * static_cast<double>(motion::at_degree(SHIP.PM_SIN.data(), a)));
    motion::drift(homing.M_X, homing.M_Y, homing.M_XV, homing.M_YV);
    if (homing.M_X < BOX_LEFT || homing.M_X > BOX_RIGHT || homing.M_Y < BOX_TOP || homing.M_Y > BOX_BOTTOM) {
        homing.M_TARGET_NEW = -1;
        homing.M_ACTIVE = 0;
    }

    // Which side of the line of flight the aim point lies on, from the new position and
    // this frame's velocity: positive turns the heading back 10 degrees, anything else
    // (the other side, dead ahead, dead behind) on by 10. Used from the next frame on.
    const double to_x = static_cast<double>(homing.M_TX) - static_cast<double>(homing.M_X);
    const double to_y = static_cast<double>(homing.M_TY) - static_cast<double>(homing.M_Y);
    const double dot = to_x * static_cast<double>(homing.M_YV) - to_y * static_cast<double>(homing.M_XV);
    homing.M_ANGLE = motion::wrap_degree(dot > 0.0 ? a - TURN : a + TURN);
}
