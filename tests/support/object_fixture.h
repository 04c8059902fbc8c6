// tests/support/object_fixture.h -- object-manager set-ups for the enemy and collision tests
// and benchmarks: stores of block images in known colours, a level record that has nothing but
// an object map, and a hand-made main enemy with real cannons.
#pragma once
#include <cstdint>
#include <vector>

#include "src/IMAGE.h"
#include "src/LEVEL.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "support/page_fixture.h"

namespace object_fixture {

inline std::uint8_t colour_of(int n) { return static_cast<std::uint8_t>(1 + n % 255); }

// `count` images, image n a w x h block of colour 1 + n % 255, so a drawn pixel tells which
// image it came from.
inline void fill_blocks(IMAGETYPE& store, int count, int w, int h) {
    fixture::fill_store(store, count, w, h, [](int k, int, int) { return colour_of(k); });
}

// The object manager started with block images: enemies `enemy` pixels square, explosions
// 3x3, bullets `bullet` square.
inline void init_objects(OBJECTTYPE& obj, int enemy, int bullet) {
    obj.INIT();
    fill_blocks(obj.S_IMAGE, 200, enemy, enemy);
    fill_blocks(obj.S_IMAGE_EXPLODE, 40, 3, 3);
    fill_blocks(obj.S_IMAGE_BULLET, 20, bullet, bullet);
}

// The ship started with block images: shots and missiles 4x2, its silhouette 10x6.
inline void init_ship(SHIPTYPE& ship) {
    ship.INIT();
    fill_blocks(ship.S_IMAGE, 24, 4, 2);
    fill_blocks(ship.S_IMAGE_COLLIDE, 1, 10, 6);
}

// A level with only what the placers read: a 320-pixel view of 20-pixel tiles, the camera
// at column `left`, and an empty object map `width` columns wide (plus its two spare cells).
inline LEVELTYPE map_level(int width, int left = 0) {
    LEVELTYPE l;
    l.M_SCREEN_W = 320;
    l.M_SCREEN_H = 200;
    l.M_TILE_SIZEX = l.M_TILE_SIZEY = 20;
    l.M_BAS_TILEX = left;
    l.M_BAS_MAX_X = width;
    l.M_BAS_MAX_Y = 10;
    l.P_OBJ_MAP.assign(static_cast<std::size_t>(width) * 10 + 2, 0);
    return l;
}
inline std::int32_t& cell(LEVELTYPE& l, int x, int y) {
    return l.P_OBJ_MAP[static_cast<std::size_t>(y) * l.M_BAS_MAX_X + x];
}

// A live main enemy at (x, y) made by hand: two real cannons (each with its pool of 64), no
// flight routine, and, when `followers`, a trail of followers laid out behind it.
inline void make_main_enemy(MAINENEMYTYPE& m, float x, float y, bool followers) {
    m.P_CANNONS.clear();
    m.P_CANNONS.resize(MAIN_ENEMY_CANNONS);
    for (NBARRAGE::TURRET_TYPE& c : m.P_CANNONS) {
        c.INIT();
        c.MAXBULLET = NBARRAGE::TURRET_POOL_SIZE;
    }
    m.M_NUM_CANNONS = MAIN_ENEMY_CANNONS;
    m.M_ACTIVE = -1;
    m.M_ACTION = 1024;
    m.M_X = x;
    m.M_Y = y;
    m.M_XV = -0.5f;
    m.M_YV = 0.25f;
    m.M_ENERGY = m.M_MAX_ENERGY = 30;
    m.M_START_FRAME = 10;
    m.M_FRAME = 0;
    m.M_MAX_FRAME = 1;
    m.M_DEATH_ID = 5;
    m.M_HAS_FOLLOWERS = followers ? -1 : 0;
    m.M_F_START_FRAME = 20;
    m.M_F_MAX_FRAME = 2;
    m.INIT_FOLLOWERS();
    if (followers)
        for (std::size_t i = 0; i < m.PS_FOLLOWERS.size(); ++i) {
            m.PS_FOLLOWERS[i].M_X = x + 16.0f + static_cast<float>(i);
            m.PS_FOLLOWERS[i].M_Y = y + 8.0f;
        }
}

// Puts cannon bullet k of cannon j of `m` in flight at (x, y).
inline NBARRAGE::BULLET_TYPE& fly_cannon_bullet(MAINENEMYTYPE& m, int j, int k, float x, float y) {
    NBARRAGE::BULLET_TYPE& b = m.P_CANNONS[static_cast<std::size_t>(j)].P_BULLETS[static_cast<std::size_t>(k)];
    b.ACTIVE = -1;
    b.X = x;
    b.Y = y;
    b.XV = -2.0f;
    b.YV = 1.0f;
    b.MINFRAME = 8;
    b.FRAME = 1;
    b.MAXFRAME = 4;
    b.ANIM = 0;
    b.ENERGY = 15;
    b.DEATH_ID = 1;
    return b;
}

} // namespace object_fixture
