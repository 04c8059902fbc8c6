// SOUNDS -- what a player should hear from a frame: a fixed list of sound events, raised with
// one call where each thing happens, cleared when the frame starts, read by the sound library
// (sound/) after the frame. A side channel: nothing in the game reads it back, so the game's
// state is the same with or without anyone listening.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/image.h"

// What happened. The order is fixed: the patch file holds one effect per kind in this order,
// and the state lines name each kind by SOUND_NAMES.
enum SOUND_KIND : std::uint8_t {
    SOUND_SHOT,     // the ship fired
    SOUND_OPTION,   // an option fired
    SOUND_MISSILE,  // a homing missile left
    SOUND_HIT,      // a small enemy hit and flashing, still alive
    SOUND_POP,      // a small enemy destroyed, the smallest explosion (death kind 2)
    SOUND_BURST,    // ... the middle one (death kind 3)
    SOUND_BOOM,     // ... the largest (death kind 4 and any other)
    SOUND_CLANG,    // a main enemy hit
    SOUND_STRIKE,   // a follower struck, shielding its main enemy
    SOUND_WRECK,    // a main enemy destroyed, its chain bursting
    SOUND_BULLET,   // a wave flyer fired
    SOUND_VOLLEY,   // a main enemy's cannon fired
    SOUND_SPARK,    // a shot ended on the scenery
    SOUND_SCRAPE,   // the ship scraped the scenery and starts blinking
    SOUND_DAMAGE,   // the ship was hit by an enemy or a bullet and starts blinking
    SOUND_LOST,     // the ship destroyed
    SOUND_ENTER,    // the ship flies in again
    SOUND_DOCK,     // the view reached the end of the level
    SOUND_KIND_COUNT
};

constexpr std::array<const char*, SOUND_KIND_COUNT> SOUND_NAMES = {
    "shot", "option", "missile", "hit", "pop", "burst", "boom", "clang", "strike",
    "wreck", "bullet", "volley", "spark", "scrape", "damage", "lost", "enter", "dock"};

// A small enemy's end, by the explosion kind it dies with: bigger explosions sound bigger.
constexpr SOUND_KIND SOUND_DESTROYED(std::int32_t death_id) {
    return death_id <= 2 ? SOUND_POP : death_id == 3 ? SOUND_BURST : SOUND_BOOM;
}

// The view's width: an event's x is clamped to the drawn page, 0..319.
constexpr std::int32_t SOUND_X_MAX = 319;

struct SOUND_EVENT {
    SOUND_KIND KIND = SOUND_SHOT;
    std::int16_t X = 0;  // drawn x (the drawing rounding), clamped to 0..SOUND_X_MAX
};

// One frame's events in the order raised. A frame that raises more than MAX keeps the first
// MAX and counts the rest in LOST (a full screen raises a few dozen at most).
class SOUND_EVENTS {
public:
    static constexpr std::size_t MAX = 128;
    std::array<SOUND_EVENT, MAX> LIST{};
    std::size_t COUNT = 0;
    std::int32_t LOST = 0;
    // Main enemies after the frame that have taken their stand at the right (the stay-right
    // flight, which only their destruction ends): the music changes its mood while one is in
    // play. The other kinds fly through and are on the screen nearly all the time.
    std::int32_t BATTLE = 0;

    void CLEAR() {
        COUNT = 0;
        LOST = 0;
        BATTLE = 0;
    }
    void RAISE(SOUND_KIND kind, float x) {
        if (COUNT >= MAX) {
            ++LOST;
            return;
        }
        const std::int32_t drawn = std::clamp(platform::round_position(x), 0, SOUND_X_MAX);
        LIST[COUNT++] = {kind, static_cast<std::int16_t>(drawn)};
    }
};

// The list the running game raises into: the game's own (MAIN_START sets it), or none, as in
// a test that drives one module alone.
inline SOUND_EVENTS* SOUND_LIST = nullptr;

inline void SOUND_RAISE(SOUND_KIND kind, float x) {
    if (SOUND_LIST != nullptr) SOUND_LIST->RAISE(kind, x);
}
