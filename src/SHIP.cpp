// SHIP -- the player's ship, its options and shots.
#include "src/SHIP.h"

#include <algorithm>
#include <cmath>

#include "platform/image.h"
#include "platform/system.h"
#include "src/SCREEN.h"

namespace {

constexpr double PI = 3.141593;  // the game's pi, in every table and conversion

// The box the ship must stay in under key control (its top-left corner).
constexpr double BOX_RIGHT = 292.0;
constexpr double BOX_BOTTOM = 185.0;
constexpr double FLY_IN_END = 100.0;   // key control from the frame after x exceeds this
constexpr double SHOT_END = 320.0;     // a shot is freed once it reaches the page's right edge

constexpr std::int32_t FULL_ENERGY = 128;
constexpr std::int32_t INVULNERABLE_FRAMES = 180;
constexpr std::int32_t DRAW_BLINKING = 4;

// Float32 fields are worked in double and stored back as float.
inline float F(double v) { return static_cast<float>(v); }
// Nearest, halves to even (the default rounding mode).
inline std::int32_t ROUND(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Image n of a store at a float position, colour 0 transparent. A store without that image,
// or a page not set up yet, draws nothing.
void PUT(const IMAGETYPE& STORE, std::int32_t n, double X, double Y) {
    if (n < 0 || SCREEN_BUFFER == nullptr) return;
    const std::uint8_t* image = STORE.IMAGE(static_cast<std::uint32_t>(n));
    if (image == nullptr) return;
    platform::put_image(SCREEN_BUFFER, F(X), F(Y), image, platform::Put::Transparent);
}

bool KEY(int scancode) { return platform::sys().key_down(scancode); }

// The first slot of [FIRST, FIRST + SHIP_SHOT_GROUP) that is not flying, or -1.
int FREE_SHOT(const std::vector<SHOTTYPE>& SHOTS, int FIRST) {
    const int LAST = FIRST + SHIP_SHOT_GROUP;
    if (static_cast<int>(SHOTS.size()) < LAST) return -1;
    for (int i = FIRST; i < LAST; ++i)
        if (SHOTS[static_cast<std::size_t>(i)].M_ACTIVE != -1) return i;
    return -1;
}

// The fields every placed shot gets; the others keep what the slot held before.
void PLACE_SHOT(SHOTTYPE& SHOT, double X, double Y, std::int32_t SPEED, std::int32_t IMAGE,
                std::int32_t ENERGY) {
    SHOT.M_ACTIVE = -1;
    SHOT.M_X = F(X);
    SHOT.M_Y = F(Y);
    SHOT.M_XV = static_cast<float>(SPEED);
    SHOT.M_YV = 0.0f;
    SHOT.M_START_FRAME = IMAGE;
    SHOT.M_FRAME = 0;
    SHOT.M_ENERGY = ENERGY;
    SHOT.M_DEATH_ID = 1;
}

} // namespace

// Beside the ship rather than in it: one set for the whole program, which neither the ship's
// return nor its INIT resets (see SHIP.h).
SHIP_PERSISTENT& SHIP_STATE() {
    static SHIP_PERSISTENT STATE;
    return STATE;
}

void SHIPTYPE::INIT() {
    M_X = -10.0f;
    M_Y = 85.0f;
    M_XV = 1.0f;
    M_YV = 1.0f;
    M_SPEEDX = 2.0f;
    M_SPEEDY = 1.8f;
    M_ACTIVE = -1;
    M_ENERGY = FULL_ENERGY;
    M_FRAME = 0;
    M_START_FRAME = 3;
    M_MAX_FRAME = 3;
    M_SHOT_SPEED = 8;
    M_SHOT_DELAY = 0;
    M_SHOT_MAX_DELAY = 3;
    M_HOMING_DELAY = 0;
    M_HOMING_MAX_DELAY = 6;
    M_ID = 0;
    M_DEATH_ID = 0;
    M_ANIM_FLAG = 0;
    M_DRAW_MODE = DRAW_BLINKING;
    M_CONTROL_MODE = 1;
    M_COUNTER = INVULNERABLE_FRAMES;

    PM_SIN.assign(SHIP_TABLE_DEGREES, 0.0f);
    PM_COS.assign(SHIP_TABLE_DEGREES, 0.0f);
    for (int i = 0; i < SHIP_TABLE_DEGREES; ++i) {
        const double a = i * PI / 180.0;
        PM_SIN[static_cast<std::size_t>(i)] = F(std::sin(a));
        PM_COS[static_cast<std::size_t>(i)] = F(std::cos(a));
    }

    PS_OPTIONS.assign(SHIP_OPTION_COUNT, OPTIONTYPE{});
    for (int i = 0; i < SHIP_OPTION_COUNT; ++i) {
        OPTIONTYPE& O = PS_OPTIONS[static_cast<std::size_t>(i)];
        O.M_ANGLE = i * 180;
        O.M_START_FRAME = 10;
        O.M_MAX_FRAME = 4;
        O.M_FRAME = 0;
        O.M_SHOT_SPEED = 11;
    }
    PS_SHOTS.assign(SHIP_SHOT_COUNT, SHOTTYPE{});
    PS_HOMING.assign(SHIP_HOMING_COUNT, HOMINGTYPE{});
}

void SHIPTYPE::LOAD_IMAGE() {
    S_IMAGE.INIT();
    S_IMAGE.LOAD();
    S_IMAGE_COLLIDE.INIT();
    S_IMAGE_COLLIDE.LOAD();
}

void SHIPTYPE::DRAW() {
    SHIP_PERSISTENT::DRAW_STATE& S = SHIP_STATE().DRAW;

    // The tilt moves half a step every fourth frame, toward the way the ship last moved
    // vertically, or back toward level flight.
    S.ANIM = (S.ANIM & 3) + 1;
    if (S.ANIM == 1) {
        S.TF = 0.5f;
        S.YV = static_cast<std::int32_t>(M_YV);  // truncated toward zero
        if (S.YV < 0) {
            S.TFV = F(static_cast<double>(S.TFV) + S.TF);
        } else if (S.YV > 0) {
            S.TFV = F(static_cast<double>(S.TFV) - S.TF);
        } else if (S.TFV < 0.0f) {
            S.TFV = F(static_cast<double>(S.TFV) + 0.5);
        } else if (S.TFV > 0.0f) {
            S.TFV = F(static_cast<double>(S.TFV) - 0.5);
        }
        if (S.TFV < -2.0f) S.TFV = -2.0f;
        if (S.TFV > 2.0f) S.TFV = 2.0f;
    }
    // The body image follows the tilt rounded down: -0.5 already shows the first dive image
    // (2) and -1.5 the full dive (1), just as 0.5 still shows level flight and 1.5 the first
    // climb image.
    S.TFRAME = 3 + static_cast<std::int32_t>(std::floor(S.TFV));
    M_FRAME = S.TFRAME;

    // The flame shows in every mode, also on the frames a blinking body is left out.
    S.JETANIM = (S.JETANIM & 3) + 1;
    PUT(S_IMAGE, S.JETANIM + 5, static_cast<double>(M_X) - 1.0, static_cast<double>(M_Y) + 5.0);

    bool BODY = true;
    if (M_DRAW_MODE == DRAW_BLINKING) {
        S.FLICKER = ~S.FLICKER;
        BODY = S.FLICKER == -1;
    }
    if (BODY) PUT(S_IMAGE, S.TFRAME, M_X, M_Y);
}

void SHIPTYPE::CONTROL() {
    M_XV = 0.0f;
    M_YV = 0.0f;
    const std::int32_t OX = ROUND(M_X);
    const std::int32_t OY = ROUND(M_Y);

    // The fly-in owns the ship completely: no keys, no box, no countdown.
    if (M_CONTROL_MODE == 1) {
        M_X = F(static_cast<double>(M_X) + 1.0);
        if (M_X > FLY_IN_END) M_CONTROL_MODE = 0;
        return;
    }

    if (KEY(platform::KEY_SPACE)) {
        M_SHOT_DELAY = M_SHOT_DELAY - 1;
        if (M_SHOT_DELAY < 0) {
            M_SHOT_DELAY = M_SHOT_MAX_DELAY;
            START_SHOTS();
        }
        M_HOMING_DELAY = M_HOMING_DELAY - 1;
        if (M_HOMING_DELAY < 0) {
            M_HOMING_DELAY = M_HOMING_MAX_DELAY;
            START_HOMING();
        }
    }

    // Each key held applies its own move, so opposite keys cancel; the vertical keys come
    // last and leave their velocity for the tilt.
    auto MOVE = [this](float XV, float YV) {
        M_XV = XV;
        M_YV = YV;
        M_X = F(static_cast<double>(M_X) + M_XV);
        M_Y = F(static_cast<double>(M_Y) + M_YV);
    };
    if (KEY(platform::KEY_RIGHT)) MOVE(M_SPEEDX, 0.0f);
    if (KEY(platform::KEY_LEFT)) MOVE(-M_SPEEDX, 0.0f);
    if (KEY(platform::KEY_DOWN)) MOVE(0.0f, M_SPEEDY);
    if (KEY(platform::KEY_UP)) MOVE(0.0f, -M_SPEEDY);

    // Outside the box the ship goes back to where it was, rounded to whole pixels.
    if (M_X < 0.0f || M_X > BOX_RIGHT) M_X = static_cast<float>(OX);
    if (M_Y < 0.0f || M_Y > BOX_BOTTOM) M_Y = static_cast<float>(OY);

    if (M_COUNTER > 0) M_COUNTER = M_COUNTER - 1;
    if (M_COUNTER <= 0) M_DRAW_MODE = 0;
}

void SHIPTYPE::DO_OPTIONS() {
    SHIP_PERSISTENT::OPTIONS_STATE& S = SHIP_STATE().OPTIONS;
    S.ANIMATE = (S.ANIMATE + 1) & 7;
    S.JETANIM = (S.JETANIM + 1) & 3;
    if (PM_SIN.size() < SHIP_TABLE_DEGREES || PM_COS.size() < SHIP_TABLE_DEGREES) return;

    for (OPTIONTYPE& O : PS_OPTIONS) {
        O.M_ANGLE = O.M_ANGLE + 3;
        if (O.M_ANGLE > 359) O.M_ANGLE = O.M_ANGLE - 360;
        // The angle only ever comes from INIT and the step above, so it stays in 0..359;
        // anything else brought in is wrapped rather than read past the tables.
        if (O.M_ANGLE < 0 || O.M_ANGLE > 359) O.M_ANGLE = ((O.M_ANGLE % 360) + 360) % 360;
        const std::size_t A = static_cast<std::size_t>(O.M_ANGLE);
        O.M_XV = F(45.0 * PM_COS[A]);
        O.M_YV = F(25.0 * PM_SIN[A]);
        O.M_X = F(static_cast<double>(O.M_XV) + M_X + 4.0);
        O.M_Y = F(static_cast<double>(O.M_YV) + M_Y);
        if (S.ANIMATE == 1) {
            // An option without animation steps (never one INIT made) stays on its first.
            O.M_FRAME = O.M_MAX_FRAME != 0 ? (O.M_FRAME + 1) % O.M_MAX_FRAME : 0;
        }
        PUT(S_IMAGE, S.JETANIM + 6, static_cast<double>(O.M_X) - 7.0, static_cast<double>(O.M_Y) + 5.0);
        PUT(S_IMAGE, O.M_START_FRAME + O.M_FRAME, O.M_X, O.M_Y);
    }
}

void SHIPTYPE::START_SHOTS() {
    SHIP_PERSISTENT::SHOTS_STATE& S = SHIP_STATE().SHOTS;
    // SF flips with every shot placed in this event; a full group places nothing and leaves
    // it as it was, which shifts the images of the groups after it.
    std::int32_t SF = 0;

    int i = FREE_SHOT(PS_SHOTS, 0);
    if (i >= 0) {
        SF = (SF + 1) & 1;
        S.ANIM = ~S.ANIM;
        PLACE_SHOT(PS_SHOTS[static_cast<std::size_t>(i)], static_cast<double>(M_X) + 15.0,
                   static_cast<double>(M_Y) + 4.0, M_SHOT_SPEED, 16 + SF - S.ANIM, 2);
    }
    for (int o = 0; o < SHIP_OPTION_COUNT && o < static_cast<int>(PS_OPTIONS.size()); ++o) {
        const OPTIONTYPE& O = PS_OPTIONS[static_cast<std::size_t>(o)];
        i = FREE_SHOT(PS_SHOTS, SHIP_SHOT_GROUP * (o + 1));
        if (i < 0) continue;
        SF = (SF + 1) & 1;
        PLACE_SHOT(PS_SHOTS[static_cast<std::size_t>(i)], static_cast<double>(O.M_X) + 16.0,
                   static_cast<double>(O.M_Y) + 4.0, O.M_SHOT_SPEED, 16 + SF, 1);
    }
}

void SHIPTYPE::DO_SHOTS() {
    // All moves first, then all draws: a new shot is moved once before it is first drawn.
    for (SHOTTYPE& SHOT : PS_SHOTS) {
        if (SHOT.M_ACTIVE == 0) continue;
        SHOT.M_X = F(static_cast<double>(SHOT.M_X) + SHOT.M_XV);
        SHOT.M_Y = F(static_cast<double>(SHOT.M_Y) + SHOT.M_YV);
        if (SHOT.M_X >= SHOT_END) SHOT.M_ACTIVE = 0;
    }
    for (const SHOTTYPE& SHOT : PS_SHOTS)
        if (SHOT.M_ACTIVE != 0) PUT(S_IMAGE, SHOT.M_START_FRAME + SHOT.M_FRAME, SHOT.M_X, SHOT.M_Y);
}

// One missile from the first of slots 0..15 that is not flying, leaving backwards from
// just behind the ship. Its target and aim point are left for the frame loop's missile
// step to find; what the slot's last missile left in the other fields stays.
void SHIPTYPE::START_HOMING() {
    const std::size_t used = std::min(PS_HOMING.size(), static_cast<std::size_t>(SHIP_HOMING_USED));
    for (std::size_t i = 0; i < used; ++i) {
        HOMINGTYPE& homing = PS_HOMING[i];
        if (homing.M_ACTIVE == -1) continue;
        homing.M_ACTIVE = -1;
        homing.M_X = F(static_cast<double>(M_X) - 5.0);
        homing.M_Y = F(static_cast<double>(M_Y) + 2.0);
        homing.M_START_FRAME = 20;
        homing.M_FRAME = 0;
        homing.M_MAX_FRAME = 4;
        homing.M_SPEED = 6.0f;
        homing.M_COUNTER = 0;
        homing.M_TARGET_NEW = -1;
        homing.M_TARGET_IDX = 6;
        homing.M_ANGLE = 180;
        homing.M_ENERGY = 3;
        homing.M_ACTION = 2;
        homing.M_DEATH_ID = 1;
        return;
    }
}

void SHIPTYPE::SET_VALUES(LEVELTYPE&) {}

void SHIPTYPE::DESTROY() {
    S_IMAGE.DESTROY();
    S_IMAGE_COLLIDE.DESTROY();
    std::vector<OPTIONTYPE>().swap(PS_OPTIONS);
    std::vector<SHOTTYPE>().swap(PS_SHOTS);
    std::vector<HOMINGTYPE>().swap(PS_HOMING);
    std::vector<float>().swap(PM_SIN);
    std::vector<float>().swap(PM_COS);
}

void SHIP_REENTER(SHIPTYPE& SHIP) {
    SHIP.M_ACTIVE = -1;
    SHIP.M_X = -30.0f;
    SHIP.M_Y = 85.0f;
    SHIP.M_COUNTER = INVULNERABLE_FRAMES;
    SHIP.M_ENERGY = FULL_ENERGY;
    SHIP.M_CONTROL_MODE = 1;
    SHIP.M_DRAW_MODE = DRAW_BLINKING;
}
