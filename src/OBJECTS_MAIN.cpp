// OBJECTS_MAIN -- main enemies and their followers: the end of a main enemy (which releases
// its cannons), its flight through the bound routine, and the chain of followers.
#include "src/OBJECTS.h"
#include "src/numbers.h"

namespace {

float at_degree(const float* table, std::int32_t angle) {
    const std::int32_t a = angle % 360;
    return table[a < 0 ? a + 360 : a];
}

// The ring arrangement: followers 1..127 six degrees apart on an ellipse about the body,
// turning with its phase angle.
void ring(MAINENEMYTYPE& m, const float* PM_SIN, const float* PM_COS, double rx, double cx, double ry,
          double cy) {
    std::vector<FOLLOWERTYPE>& f = m.PS_FOLLOWERS;
    for (std::size_t i = 1; i < f.size(); ++i) {
        std::int32_t angle = static_cast<std::int32_t>(i) * 6 + m.M_ANGLE;
        while (angle > 359) angle = angle - 360;
        f[i].M_X = num::f32(rx * at_degree(PM_COS, angle) + m.M_X + cx);
        f[i].M_Y = num::f32(ry * at_degree(PM_SIN, angle) + m.M_Y + cy);
    }
    for (std::size_t i = 1; i < f.size(); ++i) f[i].M_FRAME = f[0].M_FRAME;
}

} // namespace

void MAINENEMYTYPE::CLEARED() {
    M_ACTIVE = 0;
    M_TARGETING = 0;
    M_ACTION = OBJECT_CODE_NONE;
    M_ENERGY = 0;
    M_COUNTER = 0;
    for (std::size_t i = 0; i < OBJECT_CANNONS_USED(*this); ++i) P_CANNONS[i].DESTROY();
    std::vector<NBARRAGE::TURRET_TYPE>().swap(P_CANNONS);
    // The followers belong to the object manager and stay as they are.
}

void MAINENEMYTYPE::AI(SHIPTYPE& SHIP, const float* PM_SIN, const float* PM_COS) {
    if (AI_ROUTINE != nullptr) (this->*AI_ROUTINE)(SHIP, PM_SIN, PM_COS);
}

void MAINENEMYTYPE::INIT_FOLLOWERS() {
    for (FOLLOWERTYPE& f : PS_FOLLOWERS) {
        f.M_X = M_X;
        f.M_Y = M_Y;
        f.M_START_FRAME = M_F_START_FRAME;
        f.M_FRAME = 0;
        f.M_MAX_FRAME = M_F_MAX_FRAME;
        // The head's M_ANIM_FLAG goes on from the slot's previous main enemy.
    }
}

void MAINENEMYTYPE::DO_FOLLOWERS(SHIPTYPE&, const float* PM_SIN, const float* PM_COS) {
    std::vector<FOLLOWERTYPE>& f = PS_FOLLOWERS;
    if (f.empty()) return;
    FOLLOWERTYPE& head = f[0];
    head.M_ANIM_FLAG = (head.M_ANIM_FLAG + 1) & 7;
    if (head.M_ANIM_FLAG == 0 && head.M_MAX_FRAME > 0) head.M_FRAME = (head.M_FRAME + 1) % head.M_MAX_FRAME;
    if (M_ACTION == 1026) {
        ring(*this, PM_SIN, PM_COS, 50.0, 26.0, 40.0, 8.0);
    } else if (M_ACTION == 1028) {
        ring(*this, PM_SIN, PM_COS, 90.0, 24.0, 80.0, 28.0);
    } else {
        // The trail: the head follows the body and each follower takes the place of the one
        // before it, so follower k shows where the head was k - 1 frames ago.
        head.M_X = num::f32(static_cast<double>(M_X) + 16.0);
        head.M_Y = num::f32(static_cast<double>(M_Y) + 8.0);
        for (std::size_t i = f.size() - 1; i >= 1; --i) f[i] = f[i - 1];
    }
}
