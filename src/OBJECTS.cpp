// OBJECTS -- the object manager: start-up, placement from the object map, the per-frame
// passes over the pools, drawing, and the end.
#include "src/OBJECTS.h"

#include "src/numbers.h"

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
}

void OBJECTTYPE::DESTROY() {
    S_IMAGE.DESTROY();
    S_IMAGE_EXPLODE.DESTROY();
    S_IMAGE_BULLET.DESTROY();
    std::vector<ENEMYTYPE>().swap(PS_ENEMIES);
    std::vector<float>().swap(PM_SIN);
    std::vector<float>().swap(PM_COS);
    for (MAINENEMYTYPE& main_enemy : PS_MAIN_ENEMIES) std::vector<FOLLOWERTYPE>().swap(main_enemy.PS_FOLLOWERS);
    std::vector<MAINENEMYTYPE>().swap(PS_MAIN_ENEMIES);
    std::vector<EXPLOSIONTYPE>().swap(PS_EXPLOSIONS);
    std::vector<BULLETTYPE>().swap(PS_BULLETS);
}
