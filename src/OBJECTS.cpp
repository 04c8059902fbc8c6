// OBJECTS -- the object manager: start-up, placement from the object map, the per-frame
// passes over the pools, drawing, and the end.
#include "src/OBJECTS.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/image.h"
#include "src/LEVEL.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "src/SPRITE.h"
#include "src/numbers.h"

namespace {

// The map column that lies wholly right of the view, or -1 when there is none to read. Once
// the camera has stopped the column is one past the map's last: we treat a column at or past
// the end as empty rather than read on into the next row.
std::int32_t spawn_column(const LEVELTYPE& lvl) {
    if (lvl.M_TILE_SIZEX <= 0) return -1;
    const std::int32_t tx = lvl.M_SCREEN_W / lvl.M_TILE_SIZEX + lvl.M_BAS_TILEX;
    if (tx < 0 || tx >= lvl.M_BAS_MAX_X) return -1;
    return tx;
}

// Walks the spawn column top to bottom and offers every cell whose code lies in [lo, hi] to
// `place(code, screen column, row)`, which returns whether it used the cell up (the cell then
// becomes 0).
template <class Place>
void walk_spawn_column(LEVELTYPE& lvl, std::int32_t lo, std::int32_t hi, Place place) {
    const std::int32_t tx = spawn_column(lvl);
    if (tx < 0) return;
    const std::size_t width = static_cast<std::size_t>(lvl.M_BAS_MAX_X);
    for (std::int32_t y = 0; y < lvl.M_BAS_MAX_Y; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(tx);
        if (at >= lvl.P_OBJ_MAP.size()) return;
        std::int32_t& cell = lvl.P_OBJ_MAP[at];
        if (cell < lo || cell > hi) continue;
        if (place(cell, tx - lvl.M_BAS_TILEX, y)) cell = 0;
    }
}

// The part of each image of a store that holds pixels.
std::vector<platform::ImagePart> solid_parts(const IMAGETYPE& store) {
    std::vector<platform::ImagePart> parts(store.COUNT());
    for (std::uint32_t n = 0; n < store.COUNT(); ++n) parts[n] = platform::solid_part(store.IMAGE(n));
    return parts;
}

// Image n of a store at a float position, colour 0 transparent (the platform rounds the
// position): only its solid part when `parts` holds the store's measure, since outside it the
// image is all colour 0.
void put(const IMAGETYPE& store, const std::vector<platform::ImagePart>& parts, std::int32_t n, float x, float y) {
    const std::uint8_t* image = OBJECT_IMAGE(store, n);
    if (image == nullptr) return;
    if (parts.size() == store.COUNT())
        platform::put_image_part(SCREEN_BUFFER, x, y, image, parts[static_cast<std::size_t>(n)], platform::Put::Transparent);
    else
        platform::put_image(SCREEN_BUFFER, x, y, image, platform::Put::Transparent);
}

} // namespace

void OBJECTTYPE::INIT() {
    num::fill_degree_tables(PM_SIN, PM_COS);

    PS_ENEMIES.assign(OBJECT_ENEMY_COUNT, ENEMYTYPE{});
    PS_MAIN_ENEMIES.clear();
    PS_MAIN_ENEMIES.resize(OBJECT_MAIN_ENEMY_COUNT);
    PS_EXPLOSIONS.assign(OBJECT_EXPLOSION_COUNT, EXPLOSIONTYPE{});
    PS_BULLETS.assign(OBJECT_BULLET_COUNT, BULLETTYPE{});

    // One angle draw per slot, in slot order: these draws come before the object map's.
    for (ENEMYTYPE& enemy : PS_ENEMIES) {
        enemy.M_ANGLE = num::draw_int(360);
        enemy.M_START_FRAME = 1;
        enemy.M_MAX_FRAME = 1;
        enemy.M_FRAME = 0;
        enemy.M_SHOT_SPEED = 0.5f;
    }
    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES)
        main_enemy.PS_FOLLOWERS.assign(OBJECT_FOLLOWER_COUNT, FOLLOWERTYPE{});
    for (EXPLOSIONTYPE& explosion : PS_EXPLOSIONS) {
        explosion.M_START_FRAME = 1;
        explosion.M_MAX_FRAME = 1;
        explosion.M_FRAME = 0;
    }
    for (BULLETTYPE& bullet : PS_BULLETS) {
        bullet.M_START_FRAME = 1;
        bullet.M_MAX_FRAME = 3;
        bullet.M_FRAME = 0;
    }
}

void OBJECTTYPE::LOAD_IMAGE() {
    S_IMAGE.INIT();
    S_IMAGE.LOAD();
    S_IMAGE_EXPLODE.INIT();
    S_IMAGE_EXPLODE.LOAD();
    S_IMAGE_BULLET.INIT();
    S_IMAGE_BULLET.LOAD();
    enemy_parts_ = solid_parts(S_IMAGE);
    explosion_parts_ = solid_parts(S_IMAGE_EXPLODE);
    bullet_parts_ = solid_parts(S_IMAGE_BULLET);
}

void OBJECTTYPE::DO_ENEMIES(SHIPTYPE& SHIP) {
    for (std::size_t i = 0; i < PS_ENEMIES.size(); ++i) {
        ENEMYTYPE& enemy = PS_ENEMIES[i];
        if (enemy.M_ACTIVE == 0) continue;
        enemy.AI(SHIP, PM_SIN.data(), PM_COS.data());
        // The delay runs and the next delay is drawn even for an enemy that has just freed
        // itself; its bullet mode is 0 then, so it fires nothing.
        enemy.M_BULLET_DELAY = enemy.M_BULLET_DELAY - 1;
        if (enemy.M_BULLET_DELAY < 0) {
            const float angle = num::f32(num::atan2(static_cast<double>(SHIP.M_Y) - enemy.M_Y,
                                                    static_cast<double>(SHIP.M_X) - enemy.M_X));
            enemy.M_BULLET_DELAY = num::round_even(platform::random_draw() * 156) + 100;
            START_BULLET(SHIP, static_cast<std::int32_t>(i), TAG_ENEMY, angle);
        }
    }
}

void OBJECTTYPE::DO_MAIN_ENEMIES(SHIPTYPE& SHIP) {
    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES) {
        if (main_enemy.M_ACTIVE == 0) continue;
        main_enemy.AI(SHIP, PM_SIN.data(), PM_COS.data());
        // Followers move even when the AI has just freed their main enemy.
        if (main_enemy.M_HAS_FOLLOWERS == -1) main_enemy.DO_FOLLOWERS(SHIP, PM_SIN.data(), PM_COS.data());
    }
}

void OBJECTTYPE::START_ENEMY(LEVELTYPE& LVL) {
    const auto place = [this](std::int32_t code, std::int32_t tx, std::int32_t y) {
        const std::int32_t slot = OBJECT_FREE_SLOT(PS_ENEMIES);
        if (slot < 0) return false;  // tried again next frame while the column stays
        ENEMYTYPE& enemy = PS_ENEMIES[static_cast<std::size_t>(slot)];
        enemy.M_ACTION = code;
        enemy.INIT(tx, y);
        return true;
    };
    walk_spawn_column(LVL, 1, OBJECT_CODE_NONE - 1, place);
}

// Main enemies enter this many columns right of where small enemies do.
constexpr std::int32_t MAIN_ENEMY_SPAWN_AHEAD = 4;

void OBJECTTYPE::START_MAIN_ENEMY(LEVELTYPE& LVL) {
    // Main enemies take codes 1024 and up and enter four columns further right than small
    // ones. A code that names no kind is used up like any other: its INIT starts nothing.
    walk_spawn_column(LVL, OBJECT_CODE_MAIN, std::numeric_limits<std::int32_t>::max(),
                      [this](std::int32_t code, std::int32_t tx, std::int32_t y) {
                          const std::int32_t slot = OBJECT_FREE_SLOT(PS_MAIN_ENEMIES);
                          if (slot < 0) return false;  // tried again next frame while the column stays
                          MAINENEMYTYPE& main_enemy = PS_MAIN_ENEMIES[static_cast<std::size_t>(slot)];
                          main_enemy.M_ACTION = code;
                          main_enemy.INIT(tx + MAIN_ENEMY_SPAWN_AHEAD, y);
                          return true;
                      });
}

void OBJECTTYPE::DRAW_ALL() {
    if (SCREEN_BUFFER == nullptr) return;
    // A hit enemy is shown once as a colour-15 silhouette, then normally again.
    auto draw_flashing = [this](auto& enemy) {
        const std::int32_t n = enemy.M_START_FRAME + enemy.M_FRAME;
        if (enemy.M_DRAW_MODE == 1) {
            SPRITE_COLOR(num::round_even(enemy.M_X), num::round_even(enemy.M_Y), 15, OBJECT_IMAGE(S_IMAGE, n));
            enemy.M_DRAW_MODE = 0;
        } else {
            put(S_IMAGE, enemy_parts_, n, enemy.M_X, enemy.M_Y);
        }
    };
    for (ENEMYTYPE& enemy : PS_ENEMIES)
        if (enemy.M_ACTIVE != 0) draw_flashing(enemy);

    // Every eighth follower, all showing the head follower's current image.
    for (const MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES) {
        if (main_enemy.M_ACTIVE == 0 || main_enemy.M_HAS_FOLLOWERS != -1) continue;
        const std::vector<FOLLOWERTYPE>& followers = main_enemy.PS_FOLLOWERS;
        if (followers.empty()) continue;
        const std::int32_t n = followers[0].M_START_FRAME + followers[0].M_FRAME;
        for (std::size_t j = 0; j < followers.size(); j += OBJECT_FOLLOWER_STEP)
            put(S_IMAGE, enemy_parts_, n, followers[j].M_X, followers[j].M_Y);
    }

    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES)
        if (main_enemy.M_ACTIVE != 0) draw_flashing(main_enemy);

    for (const MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES) {
        if (main_enemy.M_ACTIVE == 0) continue;
        for (std::size_t j = 0; j < OBJECT_CANNONS_USED(main_enemy); ++j) {
            const NBARRAGE::TURRET_TYPE& cannon = main_enemy.P_CANNONS[j];
            for (std::size_t k = 0; k < OBJECT_BULLETS_USED(cannon); ++k) {
                const NBARRAGE::BULLET_TYPE& bullet = cannon.P_BULLETS[k];
                if (bullet.ACTIVE == 0) continue;
                put(S_IMAGE_BULLET, bullet_parts_, bullet.MINFRAME + bullet.FRAME, bullet.X, bullet.Y);
            }
        }
    }

    for (const EXPLOSIONTYPE& ex : PS_EXPLOSIONS)
        if (ex.M_ACTIVE != 0) put(S_IMAGE_EXPLODE, explosion_parts_, ex.M_START_FRAME + ex.M_FRAME, ex.M_X, ex.M_Y);

    for (const BULLETTYPE& bullet : PS_BULLETS)
        if (bullet.M_ACTIVE != 0) put(S_IMAGE_BULLET, bullet_parts_, bullet.M_START_FRAME + bullet.M_FRAME, bullet.M_X, bullet.M_Y);
}

void OBJECTTYPE::DESTROY() {
    S_IMAGE.DESTROY();
    S_IMAGE_EXPLODE.DESTROY();
    S_IMAGE_BULLET.DESTROY();
    for (std::vector<platform::ImagePart>* parts : {&enemy_parts_, &explosion_parts_, &bullet_parts_})
        std::vector<platform::ImagePart>().swap(*parts);
    std::vector<ENEMYTYPE>().swap(PS_ENEMIES);
    std::vector<float>().swap(PM_SIN);
    std::vector<float>().swap(PM_COS);
    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES)
        std::vector<FOLLOWERTYPE>().swap(main_enemy.PS_FOLLOWERS);
    std::vector<MAINENEMYTYPE>().swap(PS_MAIN_ENEMIES);
    std::vector<EXPLOSIONTYPE>().swap(PS_EXPLOSIONS);
    std::vector<BULLETTYPE>().swap(PS_BULLETS);
}
