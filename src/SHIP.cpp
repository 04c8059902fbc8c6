// SHIP -- the player's ship, its options and shots.
#include "src/SHIP.h"

#include <algorithm>
#include <cmath>

#include "platform/image.h"
#include "platform/system.h"
#include "src/SCREEN.h"
#include "src/SOUNDS.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

// The box the ship must stay in under key control (its top-left corner).
constexpr double BOX_RIGHT = 292.0;
constexpr double BOX_BOTTOM = 185.0;
constexpr double FLY_IN_END = 100.0;   // key control from the frame after x exceeds this
constexpr double SHOT_END = 320.0;     // a shot is freed once it reaches the page's right edge

constexpr std::int32_t FULL_ENERGY = 128;
constexpr std::int32_t INVULNERABLE_FRAMES = 180;
constexpr std::int32_t DRAW_BLINKING = 4;

// Image n of a store at a float position, colour 0 transparent. A store without that image,
// or a page not set up yet, draws nothing.
void put(const IMAGETYPE& store, std::int32_t n, double x, double y) {
    if (n < 0 || SCREEN_BUFFER == nullptr) return;
    const std::uint8_t* image = store.IMAGE(static_cast<std::uint32_t>(n));
    if (image == nullptr) return;
    platform::put_image(SCREEN_BUFFER, num::f32(x), num::f32(y), image, platform::Put::Transparent);
}

bool key_held(int scancode) { return platform::sys().key_down(scancode); }

// A fire countdown, one frame on: true when it has run out, and then it starts again from
// its full delay.
bool fire_due(std::int32_t& delay, std::int32_t max_delay) {
    delay = delay - 1;
    if (delay >= 0) return false;
    delay = max_delay;
    return true;
}

// The first slot of [first, first + SHIP_SHOT_GROUP) that is not flying, or -1.
int free_shot(const std::vector<SHOTTYPE>& shots, int first) {
    const int last = first + SHIP_SHOT_GROUP;
    if (static_cast<int>(shots.size()) < last) return -1;
    for (int i = first; i < last; ++i)
        if (shots[static_cast<std::size_t>(i)].M_ACTIVE != -1) return i;
    return -1;
}

// The fields every placed shot gets; the others keep what the slot held before.
void place_shot(SHOTTYPE& shot, double x, double y, std::int32_t speed, std::int32_t image_n,
                std::int32_t energy) {
    shot.M_ACTIVE = -1;
    shot.M_X = num::f32(x);
    shot.M_Y = num::f32(y);
    shot.M_XV = static_cast<float>(speed);
    shot.M_YV = 0.0f;
    shot.M_START_FRAME = image_n;
    shot.M_FRAME = 0;
    shot.M_ENERGY = energy;
    shot.M_DEATH_ID = 1;
}

} // namespace

// Beside the ship rather than in it: one set for the whole program, which neither the ship's
// return nor its INIT resets (see SHIP.h).
SHIP_PERSISTENT& SHIP_STATE() {
    static SHIP_PERSISTENT state;
    return state;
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

    num::fill_degree_tables(PM_SIN, PM_COS);

    PS_OPTIONS.assign(SHIP_OPTION_COUNT, OPTIONTYPE{});
    for (int i = 0; i < SHIP_OPTION_COUNT; ++i) {
        OPTIONTYPE& option = PS_OPTIONS[static_cast<std::size_t>(i)];
        option.M_ANGLE = i * 180;
        option.M_START_FRAME = 10;
        option.M_MAX_FRAME = 4;
        option.M_FRAME = 0;
        option.M_SHOT_SPEED = 11;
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
    SHIP_PERSISTENT::DRAW_STATE& state = SHIP_STATE().DRAW;

    // The tilt moves half a step every fourth frame, toward the way the ship last moved
    // vertically, or back toward level flight.
    state.ANIM = (state.ANIM & 3) + 1;
    if (state.ANIM == 1) {
        state.TF = 0.5f;
        state.YV = static_cast<std::int32_t>(M_YV);  // truncated toward zero
        if (state.YV < 0) {
            state.TFV = num::f32(static_cast<double>(state.TFV) + state.TF);
        } else if (state.YV > 0) {
            state.TFV = num::f32(static_cast<double>(state.TFV) - state.TF);
        } else if (state.TFV < 0.0f) {
            state.TFV = num::f32(static_cast<double>(state.TFV) + 0.5);
        } else if (state.TFV > 0.0f) {
            state.TFV = num::f32(static_cast<double>(state.TFV) - 0.5);
        }
        if (state.TFV < -2.0f) state.TFV = -2.0f;
        if (state.TFV > 2.0f) state.TFV = 2.0f;
    }
    // The body image follows the tilt rounded down: -0.5 already shows the first dive image
    // (2) and -1.5 the full dive (1), just as 0.5 still shows level flight and 1.5 the first
    // climb image.
    state.TFRAME = 3 + static_cast<std::int32_t>(std::floor(state.TFV));
    M_FRAME = state.TFRAME;

    // The flame shows in every mode, also on the frames a blinking body is left out.
    state.JETANIM = (state.JETANIM & 3) + 1;
    put(S_IMAGE, state.JETANIM + 5, static_cast<double>(M_X) - 1.0, static_cast<double>(M_Y) + 5.0);

    bool body = true;
    if (M_DRAW_MODE == DRAW_BLINKING) {
        state.FLICKER = ~state.FLICKER;
        body = state.FLICKER == -1;
    }
    if (body) put(S_IMAGE, state.TFRAME, M_X, M_Y);
}

void SHIPTYPE::CONTROL() {
    M_XV = 0.0f;
    M_YV = 0.0f;
    const std::int32_t OX = num::round_even(M_X);
    const std::int32_t OY = num::round_even(M_Y);

    // The fly-in owns the ship completely: no keys, no box, no countdown.
    if (M_CONTROL_MODE == 1) {
        M_X = num::f32(static_cast<double>(M_X) + 1.0);
        if (M_X > FLY_IN_END) M_CONTROL_MODE = 0;
        return;
    }

    if (key_held(platform::KEY_SPACE)) {
        if (fire_due(M_SHOT_DELAY, M_SHOT_MAX_DELAY)) START_SHOTS();
        if (fire_due(M_HOMING_DELAY, M_HOMING_MAX_DELAY)) START_HOMING();
    }

    // Each key held applies its own move, so opposite keys cancel; the vertical keys come
    // last and leave their velocity for the tilt.
    auto move = [this](float xv, float yv) {
        M_XV = xv;
        M_YV = yv;
        motion::drift(M_X, M_Y, M_XV, M_YV);
    };
    if (key_held(platform::KEY_RIGHT)) move(M_SPEEDX, 0.0f);
    if (key_held(platform::KEY_LEFT)) move(-M_SPEEDX, 0.0f);
    if (key_held(platform::KEY_DOWN)) move(0.0f, M_SPEEDY);
    if (key_held(platform::KEY_UP)) move(0.0f, -M_SPEEDY);

    // Outside the box the ship goes back to where it was, rounded to whole pixels.
    if (M_X < 0.0f || M_X > BOX_RIGHT) M_X = static_cast<float>(OX);
    if (M_Y < 0.0f || M_Y > BOX_BOTTOM) M_Y = static_cast<float>(OY);

    if (M_COUNTER > 0) M_COUNTER = M_COUNTER - 1;
    if (M_COUNTER <= 0) M_DRAW_MODE = 0;
}

void SHIPTYPE::DO_OPTIONS() {
    SHIP_PERSISTENT::OPTIONS_STATE& state = SHIP_STATE().OPTIONS;
    // Both options step their images together, on the second frame of every round of 8.
    state.ANIMATE = motion::count_round(state.ANIMATE, motion::OBJECT_PACE);
    state.JETANIM = motion::count_round(state.JETANIM, 4);
    if (PM_SIN.size() < num::TABLE_DEGREES || PM_COS.size() < num::TABLE_DEGREES) return;

    for (OPTIONTYPE& option : PS_OPTIONS) {
        // The angle only ever comes from INIT and this step, so it stays in 0..359.
        option.M_ANGLE = motion::wrap_degree(option.M_ANGLE + 3);
        option.M_XV = num::f32(45.0 * motion::at_degree(PM_COS.data(), option.M_ANGLE));
        option.M_YV = num::f32(25.0 * motion::at_degree(PM_SIN.data(), option.M_ANGLE));
        option.M_X = num::f32(static_cast<double>(option.M_XV) + M_X + 4.0);
        option.M_Y = num::f32(static_cast<double>(option.M_YV) + M_Y);
        if (state.ANIMATE == 1) option.M_FRAME = motion::next_frame(option.M_FRAME, option.M_MAX_FRAME);
        put(S_IMAGE, state.JETANIM + 6, static_cast<double>(option.M_X) - 7.0, static_cast<double>(option.M_Y) + 5.0);
        put(S_IMAGE, option.M_START_FRAME + option.M_FRAME, option.M_X, option.M_Y);
    }
}

void SHIPTYPE::START_SHOTS() {
    SHIP_PERSISTENT::SHOTS_STATE& state = SHIP_STATE().SHOTS;
    // SF flips with every shot placed in this event; a full group places nothing and leaves
    // it as it was, which shifts the images of the groups after it.
    std::int32_t SF = 0;

    int i = free_shot(PS_SHOTS, 0);
    if (i >= 0) {
        SF ^= 1;
        state.ANIM = ~state.ANIM;
        place_shot(PS_SHOTS[static_cast<std::size_t>(i)], static_cast<double>(M_X) + 15.0,
                   static_cast<double>(M_Y) + 4.0, M_SHOT_SPEED, 16 + SF - state.ANIM, 2);
        SOUND_RAISE(SOUND_SHOT, PS_SHOTS[static_cast<std::size_t>(i)].M_X);
    }
    for (int o = 0; o < SHIP_OPTION_COUNT && o < static_cast<int>(PS_OPTIONS.size()); ++o) {
        const OPTIONTYPE& option = PS_OPTIONS[static_cast<std::size_t>(o)];
        i = free_shot(PS_SHOTS, SHIP_SHOT_GROUP * (o + 1));
        if (i < 0) continue;
        SF ^= 1;
        place_shot(PS_SHOTS[static_cast<std::size_t>(i)], static_cast<double>(option.M_X) + 16.0,
                   static_cast<double>(option.M_Y) + 4.0, option.M_SHOT_SPEED, 16 + SF, 1);
        SOUND_RAISE(SOUND_OPTION, PS_SHOTS[static_cast<std::size_t>(i)].M_X);
    }
}

void SHIPTYPE::DO_SHOTS() {
    // All moves first, then all draws: a new shot is moved once before it is first drawn.
    for (SHOTTYPE& shot : PS_SHOTS) {
        if (shot.M_ACTIVE == 0) continue;
        motion::drift(shot.M_X, shot.M_Y, shot.M_XV, shot.M_YV);
        if (shot.M_X >= SHOT_END) shot.M_ACTIVE = 0;
    }
    for (const SHOTTYPE& shot : PS_SHOTS)
        if (shot.M_ACTIVE != 0) put(S_IMAGE, shot.M_START_FRAME + shot.M_FRAME, shot.M_X, shot.M_Y);
}

// One missile from the first of slots 0..15 that is not flying, leaving backwards from
// just behind the ship. Its target and aim point are left for the frame loop's missile
// step to find; what the slot's last missile left in the other fields stays.
void SHIPTYPE::START_HOMING() {
    const std::size_t used = SHIP_MISSILES_USED(*this);
    for (std::size_t i = 0; i < used; ++i) {
        HOMINGTYPE& homing = PS_HOMING[i];
        if (homing.M_ACTIVE == -1) continue;
        homing.M_ACTIVE = -1;
        homing.M_X = num::f32(static_cast<double>(M_X) - 5.0);
        homing.M_Y = num::f32(static_cast<double>(M_Y) + 2.0);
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
        SOUND_RAISE(SOUND_MISSILE, homing.M_X);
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

void SHIP_HIT(SHIPTYPE& SHIP, std::int32_t DAMAGE) {
    SHIP.M_DRAW_MODE = DRAW_BLINKING;
    SHIP.M_COUNTER = INVULNERABLE_FRAMES;
    SHIP.M_ENERGY = SHIP.M_ENERGY - DAMAGE;
}

void SHIP_DRAW_ENERGY(SHIPTYPE& SHIP) {
    if (SCREEN_BUFFER == nullptr) return;
    platform::fill_box(SCREEN_BUFFER, 0, 200, PAGE_W - 1, PAGE_H - 1, 2);
    // FULL_ENERGY is a full bar 121 pixels wide. The right edge is a float corner, rounded
    // halves away from zero; below 0 the box runs leftward and clips to column 0.
    const float ENERGY = num::f32(static_cast<double>(SHIP.M_ENERGY) / FULL_ENERGY);
    platform::fill_box(SCREEN_BUFFER, 0.0f, 230.0f, num::f32(120.0 * ENERGY), 239.0f, 14);
}
