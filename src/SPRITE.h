// SPRITE -- the game's own blitters, which write straight into the page's pixels through
// SCREEN_BUFFER_PTR: a one-colour silhouette and a translucent draw. Both clip to 320x240.
#pragma once
#include <cstdint>

// Non-zero source pixels become colour SCOL (its low 8 bits).
void SPRITE_COLOR(std::int32_t SX1, std::int32_t SY1, std::int32_t SCOL, const std::uint8_t* IMAGE);
// Non-zero source pixels s over page pixel d: (s & 0xF0) + ((s & 15) + (d & 15)) / 2.
void SPRITE_TRANS(std::int32_t SX1, std::int32_t SY1, const std::uint8_t* IMAGE);
