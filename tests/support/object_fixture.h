// tests/support/object_fixture.h -- hand-made image stores and object-manager set-ups for the
// enemy and collision tests and benchmarks: block images of known sizes and colours, a main
// enemy with real cannons, and a level record that has nothing but an object map.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/IMAGE.h"
#include "src/LEVEL.h"
#include "src/OBJECTS.h"

namespace object_fixture {

// One image of a store: w x h pixels, row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
};

inline Picture block(int w, int h, std::uint8_t colour) {
    return {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, colour)};
}

// Replaces image n of the store (appending empty 1x1 images up to it where needed).
inline void set_picture(IMAGETYPE& store, std::size_t n, const Picture& p) {
    while (store.P_DATAINDEX.size() <= n) {
        store.P_DATAINDEX.push_back(static_cast<std::uint32_t>(store.P_DATA.size()));
        store.P_DATA.push_back(1 * 8 + 1);
        store.P_DATA.push_back(1);
        store.P_DATA.push_back(0);
    }
    std::vector<std::uint8_t> bytes(platform::image_bytes(p.w, p.h) + 1, 0);
    platform::write_image_header(bytes.data(), p.w, p.h);
    std::copy(p.pixels.begin(), p.pixels.end(), bytes.begin() + 4);
    store.P_DATAINDEX[n] = static_cast<std::uint32_t>(store.P_DATA.size());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        store.P_DATA.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    store.M_SIZE = static_cast<std::uint32_t>(store.P_DATA.size());
    store.M_MAXINDEX = static_cast<std::uint32_t>(store.P_DATAINDEX.size() - 1);
}

// `count` images, image n a w x h block of colour 1 + n % 255, so a drawn pixel tells which
// image it came from.
inline void fill_blocks(IMAGETYPE& store, int count, int w, int h) {
    store.P_DATA.clear();
    store.P_DATAINDEX.clear();
    for (int n = 0; n < count; ++n)
        set_picture(store, static_cast<std::size_t>(n), block(w, h, static_cast<std::uint8_t>(1 + n % 255)));
}
inline std::uint8_t colour_of(int n) { return static_cast<std::uint8_t>(1 + n % 255); }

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
