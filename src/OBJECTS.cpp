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

// Walks the spawn column top to bottom and places an object of every cell whose code lies in
// [lo, hi] in the first free slot of `pool`, `ahead` columns right of the cell: its M_ACTION
// is the code, its INIT given the screen column and row. A placed cell becomes 0; a cell that
// finds the pool full stays, and is tried again next frame while the column is in view.
template <class POOL>
void place_from_spawn_column(LEVELTYPE& lvl, POOL& pool, std::int32_t lo, std::int32_t hi,
                             std::int32_t ahead) {
    const std::int32_t tx = spawn_column(lvl);
    if (tx < 0) return;
    const std::size_t width = static_cast<std::size_t>(lvl.M_BAS_MAX_X);
    for (std::int32_t y = 0; y < lvl.M_BAS_MAX_Y; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(tx);
        if (at >= lvl.P_OBJ_MAP.size()) return;
        std::int32_t& cell = lvl.P_OBJ_MAP[at];
        if (cell < lo || cell > hi) continue;
        const std::int32_t slot = OBJECT_FREE_SLOT(pool);
        if (slot < 0) continue;
        auto& object = pool[static_cast<std::size_t>(slot)];
        object.M_ACTION = cell;
        object.INIT(tx - lvl.M_BAS_TILEX + ahead, y);
        cell = 0;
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
// image is all colour 0. Inline: every object drawn goes through it, and the compiler leaves it
// out of line otherwise.
inline void put(const IMAGETYPE& store, const std::vector<platform::ImagePart>& parts, std::int32_t n, float x,
                float y) {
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
    place_from_spawn_column(LVL, PS_ENEMIES, 1, OBJECT_CODE_NONE - 1, 0);
}

// Main enemies enter this many columns right of where small enemies do.
constexpr std::int32_t MAIN_ENEMY_SPAWN_AHEAD = 4;

void OBJECTTYPE::START_MAIN_ENEMY(LEVELTYPE& LVL) {
    // A code that names no kind is used up like any other: its INIT starts nothing.
    place_from_spawn_column(LVL, PS_MAIN_ENEMIES, OBJECT_CODE_MAIN, std::numeric_limits<std::int32_t>::max(),
                            MAIN_ENEMY_SPAWN_AHEAD);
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

    // The drawn followers, all showing the head follower's current image.
    for (const MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES) {
        if (main_enemy.M_ACTIVE == 0) continue;
        const std::vector<FOLLOWERTYPE>& followers = main_enemy.PS_FOLLOWERS;
        if (followers.empty()) continue;
        const std::int32_t n = followers[0].M_START_FRAME + followers[0].M_FRAME;
        OBJECT_EACH_DRAWN_FOLLOWER(main_enemy, [&](std::size_t, const FOLLOWERTYPE& f) {
            put(S_IMAGE, enemy_parts_, n, f.M_X, f.M_Y);
        });
    }

    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES)
        if (main_enemy.M_ACTIVE != 0) draw_flashing(main_enemy);

    using Bullet = NBARRAGE::BULLET_TYPE;
    OBJECT_EACH_LIVE_CANNON_BULLET(*this, [&](std::size_t, std::size_t, std::size_t, const Bullet& b) {
        put(S_IMAGE_BULLET, bullet_parts_, b.MINFRAME + b.FRAME, b.X, b.Y);
    });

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
