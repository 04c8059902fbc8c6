// main -- the game's entry routine as a record the programs drive: start-up and asset
// loading in their fixed order, the object map's random placement, one frame of the loop,
// and the end. Owns the page and the game's records for the whole run; reaches the machine
// only through platform/ (the program installs a backend before MAIN_RUN).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/FONT.h"
#include "src/LEVEL.h"
#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "src/SOUNDS.h"

// Prefix of the data file names: empty, so files come from the current folder.
extern std::string PATH;

class GAMETYPE {
public:
    alignas(16) std::array<std::uint8_t, PAGE_BYTES> MYPAGE{};
    FONTTYPE FONT;
    LEVELTYPE LEVEL;
    SHIPTYPE SHIP;
    OBJECTTYPE OBJECTS;
    SOUND_EVENTS SOUNDS;  // what the frame raised for the ears; nothing in the game reads it
    std::int32_t SCORE = 0;
    std::int32_t FRAMES = 0;  // frames counted since the frame-rate window began
    std::int32_t FPS = 0;     // last measured frame rate, shown on screen
    std::int32_t T = 0;       // whole seconds elapsed in the current window
    std::int32_t STIME = 0;   // start of the current window, whole seconds of the timer
    float TIME_START = 0.0f;  // timer when the previous frame's wait ended; kept 32-bit
};

// Start-up: seeds the random source, creates the page, loads font, level, maps, palette, ship
// and object manager (whose start-up draws from the random source before the object map
// does), fills the object map and sets the counters. Throws platform::DataError (or IMAGE_FATAL)
// for a data file that cannot be used.
void MAIN_START(GAMETYPE& game, std::uint32_t seed);
// Fills LEVEL.P_OBJ_MAP with the run's random enemy placement (draws from the random source).
void MAIN_GENERATE_OBJECT_MAP(LEVELTYPE& LEVEL);
// The frame's level steps. First the camera advances and the base layer alone is drawn on a
// cleared page, for the scenery tests; then the scene proper on a cleared view: parallax,
// floor, and the base layer again over them.
void MAIN_LEVEL_BASE_ONLY(LEVELTYPE& LEVEL);
void MAIN_LEVEL_SCENE(LEVELTYPE& LEVEL);
// One pass of the loop, up to and including the 1 ms pause after the page is shown.
void MAIN_FRAME(GAMETYPE& game);
// The loop's last step: whether Escape is held.
bool MAIN_ESCAPE();
// Destroys every record, in the game's order.
void MAIN_END(GAMETYPE& game);

// Lets a program look in at each frame (keys before it, state and frames after): the headless
// runner, the recorder, the page, the window's statistics.
class FRAME_OBSERVER {
public:
    virtual ~FRAME_OBSERVER() = default;
    // Called once after start-up, before the first frame: the object map as generated.
    virtual void STARTED(const GAMETYPE&) {}
    virtual void FRAME_BEGIN(long) {}
    // Called after the page has been shown and before Escape is read.
    virtual void FRAME_END(long, const GAMETYPE&) {}
};

// One game, as every driver steps it: the window's loop (MAIN_RUN, which the headless runner
// and the recorder run too) and the page's driver, which cannot loop itself and is called
// once per animation frame. The calls, in this order:
//   START once; FRAME while it returns true; END once, after FRAME has returned false (a
//   driver that stops early, for an error of its own, calls END as well).
// The observer, when given, is told of the start and of every frame.
class GAME_LOOP {
public:
    explicit GAME_LOOP(FRAME_OBSERVER* observer = nullptr);
    // Start-up (MAIN_START) with this seed, or the wall clock's whole seconds when empty.
    // Throws what MAIN_START throws; each driver reports it in its own way.
    void START(std::optional<std::uint32_t> seed);
    // The game ends after this frame as if Escape were held then (a replay's or a test run's
    // length); none: only Escape ends it.
    void END_AFTER(std::optional<long> frames) { END_AFTER_ = frames; }
    // One frame: FRAME_BEGIN, MAIN_FRAME, FRAME_END, then the Escape reading. False once the
    // game has ended.
    bool FRAME();
    // The game's end (MAIN_END); returns the exit code of a normal end, 0.
    int END();

    GAMETYPE& GAME() { return *GAME_; }
    std::uint32_t SEED() const { return SEED_; }
    // Frames begun so far.
    long FRAME_NUMBER() const { return FRAME_; }

private:
    FRAME_OBSERVER* OBSERVER_;
    std::unique_ptr<GAMETYPE> GAME_;
    std::uint32_t SEED_ = 0;
    long FRAME_ = 0;
    std::optional<long> END_AFTER_;
};

// The whole program on the installed backend, through GAME_LOOP: start-up, frames until
// Escape (or until frame `frames`, when given), the end. seed: the random seed; when empty,
// the wall clock's whole seconds. Returns the exit code: 0 after a normal end, 1 (with one
// line on stderr) when a data file cannot be used, 3 (with one line "internal error: ...")
// when a std::logic_error shows a fault of the program itself.
// find_data: what the user can do when a data file cannot be opened at all (the program
// knows how it finds its data folder); it ends that line, after the folder searched.
int MAIN_RUN(std::optional<std::uint32_t> seed, FRAME_OBSERVER* observer, const char* program,
             const char* find_data, std::optional<long> frames = std::nullopt);

// ---- homing missiles -----------------------------------------------------------------------
// The frame loop's missile step, in src/main_homing.cpp. Reads the object manager's small and
// main enemies (only their M_ACTIVE, M_X, M_Y) and draws with the ship's image store.
// Once per frame while the ship is in play, after its shots: releases the targets that have
// left play, then for every flying missile (slots 0..15) searches a target if it needs one,
// moves and steers it, animates it and draws it, even if the move has just ended it.
void SHIP_DO_HOMING(SHIPTYPE& SHIP, OBJECTTYPE& OBJ);
// A new aim point for one missile: the first live main enemy, else the first live small
// enemy, else (420, its y + HOME_ROT), searched again next frame. HOME_ROT is 32 for even
// slots and -32 for odd ones.
void SHIP_DO_HOMING_CHECKOBJECT2HOME(HOMINGTYPE& HOMING, OBJECTTYPE& OBJ, std::int32_t HOME_ROT);
// One move of missile I along its heading at its speed, the end of it outside (-50..370,
// -50..290), then a turn of 10 degrees toward its aim point.
void SHIP_MOVE_HOMING(SHIPTYPE& SHIP, std::int32_t I);
