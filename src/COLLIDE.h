// COLLIDE -- every contact of a frame, pixel by pixel: two overlap tests (an image against an
// image, an image against what the page holds) and the rules of damage built on them.
// Reads and changes the ship's energy and hit state, its shots and missiles, and the object
// manager's pools (through its START_EXPLOSION, START_TURRET_BEXPLOSION and COPY_BULLETS);
// draws nothing and keeps no state between calls.
#pragma once
#include <cstdint>

class SHIPTYPE;
class OBJECTTYPE;
class LEVELTYPE;

// ---- overlap tests (COLLIDE_OVERLAP.cpp) ----------------------------------------------------

// The overlap of a W1 x H1 rectangle at (X, Y) with a W2 x H2 rectangle at (0, 0), in the
// second one's coordinates: columns [left, right), rows [top, bottom). 64-bit, so positions
// anywhere in the int32 range cannot overflow.
struct OverlapRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};
inline OverlapRect COLLIDE_OVERLAP(std::int64_t X, std::int64_t Y, std::int64_t W1, std::int64_t H1,
                                    std::int64_t W2, std::int64_t H2) {
    OverlapRect r;
    r.left = X > 0 ? X : 0;
    r.top = Y > 0 ? Y : 0;
    r.right = X + W1 < W2 ? X + W1 : W2;
    r.bottom = Y + H1 < H2 ? Y + H1 : H2;
    return r;
}

// Image IMAGE1 at (SX1, SY1) against IMAGE2 at (SX2, SY2), both 8-bit image buffers (header
// first), colour 0 empty. Returns 0 when no position is solid in both, else the colour of
// IMAGE2's pixel at the first such position, row by row from the top. A null image touches
// nothing.
std::int32_t COLLIDE_SPR(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE1,
                         std::int32_t SX2, std::int32_t SY2, const std::uint8_t* IMAGE2);
// IMAGE at (SX1, SY1) against the page (320 x 240 through SCREEN_BUFFER_PTR, whatever it holds
// now). Returns 0 or the colour of the page's pixel at the first touching position.
std::int32_t COLLIDE_LAYER(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE);

// ---- collision resolution (COLLIDE.cpp) -----------------------------------------------------

// After the objects and the ship have moved: the ship against small enemies, main enemies,
// followers, cannon bullets and enemy bullets (only when its M_COUNTER is 0 or less at the
// start of the call), then the shots and the missiles against small enemies, main enemies
// and followers. LVL is not used.
void COLLIDE_DO_COLLISION(SHIPTYPE& SHIP, OBJECTTYPE& OBJ, LEVELTYPE& LVL);
// While the page holds the base layer alone: the ship (when its M_COUNTER is 0 or less), its
// shots, the cannon bullets and the enemy bullets against the scenery. LVL is not used.
void COLLIDE_DO_COLLISION_LAYER(SHIPTYPE& SHIP, OBJECTTYPE& OBJ, LEVELTYPE& LVL);
