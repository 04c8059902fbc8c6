// SHIP -- the player's ship: fly-in and key control inside its box, firing, tilt, jet and
// blinking; the two options that circle it and the pool of 48 shots; the missile pool.
// Reads the keys through platform::sys() and draws onto SCREEN_BUFFER with its own image
// store, and the status area's energy bar; it never touches the level or the enemies.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/IMAGE.h"

class LEVELTYPE;

constexpr int SHIP_OPTION_COUNT = 2;
constexpr int SHIP_SHOT_COUNT = 48;
constexpr int SHIP_SHOT_GROUP = 16;     // slots 0-15 the ship's, 16-31 option 0's, 32-47 option 1's
constexpr int SHIP_HOMING_COUNT = 17;   // the pool's size; only slots 0-15 are ever launched
constexpr int SHIP_HOMING_USED = 16;

// One option: rides an ellipse 90 x 50 round (ship x + 4, ship y) and fires with the ship.
class OPTIONTYPE {
public:
    float M_X = 0.0f;             // left edge on the page
    float M_Y = 0.0f;             // top edge on the page
    float M_XV = 0.0f;            // offset from the orbit's centre: 45 * cos(angle)
    float M_YV = 0.0f;            // 25 * sin(angle)
    std::int32_t M_ANGLE = 0;     // whole degrees 0..359, clockwise on the page
    std::int32_t M_ACTIVE = 0;    // not used: options are always there
    std::int32_t M_START_FRAME = 0;  // first image of the animation (10)
    std::int32_t M_FRAME = 0;     // animation step 0..M_MAX_FRAME-1
    std::int32_t M_MAX_FRAME = 0; // animation steps (4)
    std::int32_t M_SHOT_SPEED = 0;  // speed of this option's shots (11)
    std::int32_t M_ID = 0;
    std::int32_t M_DEATH_ID = 0;
    std::int32_t M_ANIM_FLAG = 0;
};

// One shot: flies straight right until it reaches x >= 320 or hits something.
class SHOTTYPE {
public:
    float M_X = 0.0f;
    float M_Y = 0.0f;
    float M_XV = 0.0f;            // pixels per frame
    float M_YV = 0.0f;            // always 0
    std::int32_t M_ACTIVE = 0;    // -1 flying, 0 free
    std::int32_t M_ENERGY = 0;    // damage: 2 the ship's shots, 1 the options'
    std::int32_t M_START_FRAME = 0;  // image 16, 17 or 18 of the ship's store
    std::int32_t M_FRAME = 0;     // always 0
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_ID = 0;
    std::int32_t M_DEATH_ID = 0;  // kind of death effect: 1
    std::int32_t M_ANIM_FLAG = 0;
};

// One homing missile: launched backwards by START_HOMING, then moved, steered toward its
// aim point and drawn once per frame by the frame loop (SHIP_DO_HOMING in main).
class HOMINGTYPE {
public:
    float M_X = 0.0f;
    float M_Y = 0.0f;
    float M_XV = 0.0f;            // velocity of the last move
    float M_YV = 0.0f;
    float M_TX = 0.0f;            // aim point
    float M_TY = 0.0f;
    std::int32_t M_ANGLE = 0;     // heading, whole degrees 0..359
    std::int32_t M_ACTIVE = 0;    // -1 flying, 0 free
    std::int32_t M_ACTION = 0;
    std::int32_t M_ENERGY = 0;    // damage dealt on a hit
    float M_SPEED = 0.0f;         // pixels per frame
    std::int32_t M_START_FRAME = 0;
    std::int32_t M_FRAME = 0;
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_COUNTER = 0;
    std::int32_t M_TARGET_TYPE = 0;  // 6 small enemy, 7 main enemy, 0 none
    std::int32_t M_TARGET_NEW = 0;   // -1 while it needs a target
    std::int32_t M_TARGET_IDX = 0;
    std::int32_t M_ID = 0;
    std::int32_t M_DEATH_ID = 0;
    std::int32_t M_ANIM_FLAG = 0;
};

class SHIPTYPE {
public:
    float M_X = 0.0f;             // left edge on the page
    float M_Y = 0.0f;             // top edge on the page
    float M_XV = 0.0f;            // velocity of the last move (the tilt reads M_YV)
    float M_YV = 0.0f;
    float M_SPEEDX = 0.0f;        // speeds under key control
    float M_SPEEDY = 0.0f;
    std::int32_t M_ACTIVE = 0;    // -1 in play, 0 destroyed
    std::int32_t M_ENERGY = 0;    // destroyed when below 0; 128 is full
    std::int32_t M_FRAME = 0;     // body image drawn last, 1 (dive) .. 5 (climb)
    std::int32_t M_START_FRAME = 0;
    std::int32_t M_MAX_FRAME = 0;
    std::int32_t M_SHOT_SPEED = 0;
    std::int32_t M_SHOT_DELAY = 0;       // fire countdowns: run only while space is held
    std::int32_t M_SHOT_MAX_DELAY = 0;
    std::int32_t M_HOMING_DELAY = 0;
    std::int32_t M_HOMING_MAX_DELAY = 0;
    std::int32_t M_ID = 0;
    std::int32_t M_DEATH_ID = 0;
    std::int32_t M_ANIM_FLAG = 0;
    std::int32_t M_DRAW_MODE = 0;        // 0 normal, 4 blinking
    std::int32_t M_CONTROL_MODE = 0;     // 1 automatic fly-in, 0 keys
    std::int32_t M_COUNTER = 0;          // frames of invulnerability left
    IMAGETYPE S_IMAGE;                   // ship 1-5, jet 6-9, option 10-13, shots 16-18, missiles 20-23
    IMAGETYPE S_IMAGE_COLLIDE;           // collision masks
    // Pools and tables: sized once by INIT, emptied by DESTROY, never resized in between.
    std::vector<OPTIONTYPE> PS_OPTIONS;  // 2
    std::vector<SHOTTYPE> PS_SHOTS;      // 48
    std::vector<HOMINGTYPE> PS_HOMING;   // 17
    std::vector<float> PM_SIN;           // sin(i * num::PI / 180), i = 0..359
    std::vector<float> PM_COS;

    // Defaults, tables, pools and options. The operations are the methods below; nothing
    // rebinds them while the game runs.
    void INIT();
    // Loads S_IMAGE and S_IMAGE_COLLIDE from the M_FILENAME the caller set after INIT.
    // Throws platform::DataError for a missing or malformed image file.
    void LOAD_IMAGE();
    // Jet flame, then the body (on alternate frames while blinking).
    void DRAW();
    // One frame of flying, firing and the invulnerability countdown.
    void CONTROL();
    // Moves, animates and draws both options (after CONTROL, before DO_SHOTS).
    void DO_OPTIONS();
    // One fire event: at most one shot from the ship and one from each option.
    void START_SHOTS();
    // Moves every flying shot, frees those at x >= 320, draws the rest.
    void DO_SHOTS();
    // Launches one missile from the first free slot of 0..15; with all 16 flying, nothing.
    void START_HOMING();
    // Does nothing; the frame loop calls it once per frame.
    void SET_VALUES(LEVELTYPE& LEVEL);
    // Releases both stores, the pools and the tables, leaving them empty.
    void DESTROY();
};

// The ship's return after it was destroyed: back in play at (-30, 85) with full energy,
// flying in and blinking for 180 frames once it has keys. Options, shots and missiles keep
// their state, and so do the drawing and firing counters.
void SHIP_REENTER(SHIPTYPE& SHIP);
// A hit that costs the ship DAMAGE energy: blinking and untouchable for the next 180 frames,
// as after its return. The collision code calls it for every contact.
void SHIP_HIT(SHIPTYPE& SHIP, std::int32_t DAMAGE);
// Status area background (rows 200-239, colour 2) and the energy bar (colour 14). It lives
// with the ship, which owns the energy, so that the page's module needs nothing of the ship.
void SHIP_DRAW_ENERGY(SHIPTYPE& SHIP);

// How many shots and missiles the passes over them look at: the pool's slots that can fly
// (every shot slot, missile slots 0..15), never more than the pool holds.
inline std::size_t SHIP_SHOTS_USED(const SHIPTYPE& SHIP) {
    return std::min(SHIP.PS_SHOTS.size(), static_cast<std::size_t>(SHIP_SHOT_COUNT));
}
inline std::size_t SHIP_MISSILES_USED(const SHIPTYPE& SHIP) {
    return std::min(SHIP.PS_HOMING.size(), static_cast<std::size_t>(SHIP_HOMING_USED));
}

// The few counters that DRAW, DO_OPTIONS and START_SHOTS carry from one call to the next.
// They live here, beside the ship and not in it, so that there is one set for the program
// that nothing resets: not the ship's return, not even a second INIT. All start at 0.
struct SHIP_PERSISTENT {
    struct DRAW_STATE {
        std::int32_t ANIM = 0;     // tilt update phase 1, 2, 3, 4, 1, ...
        std::int32_t YV = 0;       // vertical direction at the last tilt update
        float TF = 0.0f;           // tilt step, 0.5
        float TFV = 0.0f;          // tilt, -2.0 .. 2.0
        std::int32_t TFRAME = 0;   // body image
        std::int32_t JETANIM = 0;  // jet phase 1, 2, 3, 4, 1, ...
        std::int32_t FLICKER = 0;  // blink phase, 0 / -1
    } DRAW;
    struct OPTIONS_STATE {
        std::int32_t ANIMATE = 0;  // option animation phase 0..7
        std::int32_t JETANIM = 0;  // option jet phase 0..3
    } OPTIONS;
    struct SHOTS_STATE {
        std::int32_t ANIM = 0;     // flips 0 / -1 with each shot of the ship's own
    } SHOTS;
};
// The program's one set, for the ship's routines and for tests that need a known start.
SHIP_PERSISTENT& SHIP_STATE();
