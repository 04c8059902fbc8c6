// bench/objects_bench.cpp -- one frame of the object manager and both collision routines with
// every pool full: 128 small enemies, 256 enemy bullets, 48 shots, 1303 explosions and 7
// main enemies flying their barrages, with 2 cannons of 64 bullets and 16 drawn followers
// each, on the game's own art, drawing included. The pools are put back between frames
// (untimed), so every frame finds them full. Target: at most 3x BM_LevelFrame in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/COLLIDE.h"
#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "support/game_data.h"
#include "support/object_fixture.h"
#include "support/page_fixture.h"

namespace {

// A fixed walk over the level view, for placing things without a pattern.
struct Walk {
    std::uint32_t state = 2026;
    int next(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
};

// Every pool full on the game's own art, over a page holding the base layer 1200 pixels into
// the level. Objects in flight are where they are in play, in open air: anything that touches
// the scenery or an enemy is freed in the frame it does. A few of each kind of contact are
// set up on purpose, as a busy frame has them: 8 shots on small enemies, 2 on main enemies,
// 4 shots, 8 enemy bullets and 8 cannon bullets on the scenery, 4 bullets on the ship.
struct FullPools {
    fixture::Page scenery;  // the base layer alone
    fixture::Page page;
    LEVELTYPE level;
    OBJECTTYPE obj;
    SHIPTYPE ship;
    Walk walk;
    // What each frame starts from.
    std::vector<ENEMYTYPE> enemies;
    std::vector<BULLETTYPE> bullets;
    std::vector<EXPLOSIONTYPE> explosions;
    std::vector<SHOTTYPE> shots;
    SHIPTYPE ship_fields;
    struct Main {
        float x, y;
        std::int32_t energy;
        std::vector<FOLLOWERTYPE> followers;
        std::array<std::vector<NBARRAGE::BULLET_TYPE>, MAIN_ENEMY_CANNONS> bullets;
    };
    std::vector<Main> mains;

    const std::uint8_t* image(const IMAGETYPE& store, int n) const {
        return store.IMAGE(static_cast<std::uint32_t>(n));
    }
    bool on_scenery(int x, int y, const std::uint8_t* img) const { return COLLIDE_LAYER(x, y, img) != 0; }
    bool on_ship(int x, int y, const std::uint8_t* img) const {
        const std::uint8_t* silhouette = image(ship.S_IMAGE_COLLIDE, 0);
        return COLLIDE_SPR(x, y, img, static_cast<int>(ship.M_X), static_cast<int>(ship.M_Y), silhouette) != 0;
    }
    bool on_enemy(int x, int y, const std::uint8_t* img) const {
        auto touches = [&](float ex, float ey, int n) {
            return COLLIDE_SPR(x, y, img, static_cast<int>(ex), static_cast<int>(ey), image(obj.S_IMAGE, n)) != 0;
        };
        for (const ENEMYTYPE& e : obj.PS_ENEMIES)
            if (e.M_ACTIVE != 0 && touches(e.M_X, e.M_Y, e.M_START_FRAME + e.M_FRAME)) return true;
        for (const MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES) {
            if (m.M_ACTIVE == 0) continue;
            if (touches(m.M_X, m.M_Y, m.M_START_FRAME)) return true;
            for (std::size_t j = 0; j < m.PS_FOLLOWERS.size(); j += OBJECT_FOLLOWER_STEP)
                if (touches(m.PS_FOLLOWERS[j].M_X, m.PS_FOLLOWERS[j].M_Y, m.PS_FOLLOWERS[0].M_START_FRAME)) return true;
        }
        return false;
    }
    // A place on the view where `img` does (or does not) touch the scenery, the ship and the
    // enemies, as asked.
    std::array<int, 2> place(const std::uint8_t* img, bool scenery_, bool ship_, bool enemy_) {
        for (;;) {
            const int x = walk.next(300), y = walk.next(190);
            if (on_scenery(x, y, img) == scenery_ && on_ship(x, y, img) == ship_ && on_enemy(x, y, img) == enemy_)
                return {x, y};
        }
    }

    FullPools() {
        game_data::load_level(level);
        level.M_CAMERAX = 1200.0f;
        level.UPDATE();
        scenery.install();
        level.M_MODE = 0;
        level.DRAW();

        obj.INIT();  // and its stores loaded as start-up loads them
        obj.S_IMAGE.M_FILENAME = (game_data::data_dir() / "shootene.put").string();
        obj.S_IMAGE_EXPLODE.M_FILENAME = (game_data::data_dir() / "shootexp.put").string();
        obj.S_IMAGE_BULLET.M_FILENAME = (game_data::data_dir() / "shootbul.put").string();
        obj.LOAD_IMAGE();
        ship.INIT();
        game_data::load_store(ship.S_IMAGE, "shootshp.put");
        game_data::load_store(ship.S_IMAGE_COLLIDE, "shootcld.put");
        ship.M_COUNTER = 0;
        ship.M_X = -100.0f;  // out of the way while the others are placed
        for (;;) {
            const int x = walk.next(290), y = walk.next(185);
            if (!on_scenery(x, y, image(ship.S_IMAGE_COLLIDE, 0))) {
                ship.M_X = static_cast<float>(x);
                ship.M_Y = static_cast<float>(y);
                break;
            }
        }

        for (int i = 0; i < OBJECT_ENEMY_COUNT; ++i) {
            ENEMYTYPE& e = obj.PS_ENEMIES[static_cast<std::size_t>(i)];
            e.M_ACTION = 1 + i % 4;
            e.INIT(16, 1 + i % 9);
            for (;;) {  // enemies may overlap the scenery and each other, not the ship
                e.M_X = static_cast<float>(walk.next(300));
                e.M_Y = static_cast<float>(walk.next(185));
                const std::uint8_t* look = image(obj.S_IMAGE, e.M_START_FRAME + e.M_FRAME);
                if (!on_ship(static_cast<int>(e.M_X), static_cast<int>(e.M_Y), look)) break;
            }
        }
        // Real main enemies of the three kinds with followers, each flown (held in its place)
        // into the busiest phase of its barrage, which then never ends.
        const std::int32_t kinds[OBJECT_MAIN_ENEMY_COUNT] = {1024, 1026, 1028, 1024, 1026, 1028, 1024};
        for (int i = 0; i < OBJECT_MAIN_ENEMY_COUNT; ++i) {
            MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(i)];
            m.M_ACTION = kinds[i];
            m.INIT(16, 3);
            const int busiest = m.M_ACTION == 1024 ? 300 : m.M_ACTION == 1026 ? 100 : 950;
            for (int f = 1; f < busiest; ++f) {
                m.AI(ship, obj.PM_SIN.data(), obj.PM_COS.data());
                m.DO_FOLLOWERS(ship, obj.PM_SIN.data(), obj.PM_COS.data());
                m.M_X = 10.0f + static_cast<float>(i) * 40.0f;
                m.M_Y = 20.0f + static_cast<float>(i % 3) * 55.0f;
            }
            for (NBARRAGE::TURRET_TYPE& cannon : m.P_CANNONS) {
                NBARRAGE::TURRET_PARAM_TYPE* next = NBARRAGE::PARAM_GETDATA(cannon.P_NODE);
                if (next != nullptr) next->DELAY = INT_MAX;
            }
            m.M_ENERGY = 1 << 30;  // shots wear it down but never destroy it
        }

        const std::uint8_t* shot_image = image(ship.S_IMAGE, 16);
        for (int n = 0; n < SHIP_SHOT_COUNT; ++n) {
            const bool on_small = n < 8, on_main = n == 8 || n == 9, on_wall = n >= 10 && n < 14;
            std::array<int, 2> at{};
            if (on_main) {
                const MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(n - 8)];
                at = {static_cast<int>(m.M_X) + 20, static_cast<int>(m.M_Y) + 14};
            } else {
                at = place(shot_image, on_wall, false, on_small);
            }
            SHOTTYPE& s = ship.PS_SHOTS[static_cast<std::size_t>(n)];
            s.M_ACTIVE = -1;
            s.M_X = static_cast<float>(at[0]);
            s.M_Y = static_cast<float>(at[1]);
            s.M_XV = 8.0f;
            s.M_START_FRAME = 16;
            s.M_ENERGY = n < 16 ? 2 : 1;
            s.M_DEATH_ID = 1;
        }
        for (int i = 0; i < OBJECT_BULLET_COUNT; ++i) {
            BULLETTYPE& b = obj.PS_BULLETS[static_cast<std::size_t>(i)];
            b.INIT(0, 0, 1);
            const std::array<int, 2> at = place(image(obj.S_IMAGE_BULLET, 4), i < 8, i >= 8 && i < 12, false);
            b.M_X = static_cast<float>(at[0]);
            b.M_Y = static_cast<float>(at[1]);
            b.M_XV = -0.5f;
            b.M_YV = 0.25f;
        }
        int cannon_bullets = 0;
        for (MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES)
            for (int c = 0; c < MAIN_ENEMY_CANNONS; ++c)
                for (int k = 0; k < NBARRAGE::TURRET_POOL_SIZE; ++k) {
                    const bool on_wall = cannon_bullets++ < 8;
                    const std::array<int, 2> at = place(image(obj.S_IMAGE_BULLET, 9), on_wall, false, false);
                    const float bx = static_cast<float>(at[0]), by = static_cast<float>(at[1]);
                    object_fixture::fly_cannon_bullet(m, c, k, bx, by);
                }
        for (int i = 0; i < OBJECT_EXPLOSION_COUNT; ++i) {
            EXPLOSIONTYPE& ex = obj.PS_EXPLOSIONS[static_cast<std::size_t>(i)];
            ex.INIT(static_cast<float>(walk.next(300)), static_cast<float>(walk.next(190)), 1 + i % 6);
            ex.M_FRAME = i % 4;
        }

        for (const MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES) {
            Main saved{m.M_X, m.M_Y, m.M_ENERGY, m.PS_FOLLOWERS, {}};
            for (std::size_t c = 0; c < MAIN_ENEMY_CANNONS; ++c) saved.bullets[c] = m.P_CANNONS[c].P_BULLETS;
            mains.push_back(saved);
        }
        enemies = obj.PS_ENEMIES;
        bullets = obj.PS_BULLETS;
        explosions = obj.PS_EXPLOSIONS;
        shots = ship.PS_SHOTS;
        ship_fields = ship;
    }

    // Every pool back as it was, the page back to the scenery alone.
    void restore() {
        std::copy(enemies.begin(), enemies.end(), obj.PS_ENEMIES.begin());
        std::copy(bullets.begin(), bullets.end(), obj.PS_BULLETS.begin());
        std::copy(explosions.begin(), explosions.end(), obj.PS_EXPLOSIONS.begin());
        std::copy(shots.begin(), shots.end(), ship.PS_SHOTS.begin());
        ship.M_X = ship_fields.M_X;
        ship.M_Y = ship_fields.M_Y;
        ship.M_ENERGY = ship_fields.M_ENERGY;
        ship.M_COUNTER = 0;
        for (std::size_t i = 0; i < mains.size(); ++i) {
            MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[i];
            m.M_X = mains[i].x;
            m.M_Y = mains[i].y;
            m.M_ENERGY = mains[i].energy;
            std::copy(mains[i].followers.begin(), mains[i].followers.end(), m.PS_FOLLOWERS.begin());
            for (std::size_t c = 0; c < MAIN_ENEMY_CANNONS; ++c)
                std::copy(mains[i].bullets[c].begin(), mains[i].bullets[c].end(),
                          m.P_CANNONS[c].P_BULLETS.begin());
        }
        std::copy(scenery.data(), scenery.data() + PAGE_BYTES, page.data());
        page.install();
    }

    // The frame's object steps, in the frame's order around the level's own.
    void frame() {
        COLLIDE_DO_COLLISION_LAYER(ship, obj, level);
        obj.START_ENEMY(level);
        obj.DO_ENEMIES(ship);
        obj.START_MAIN_ENEMY(level);
        obj.DO_MAIN_ENEMIES(ship);
        obj.DO_EXPLOSIONS(ship);
        obj.DO_BULLETS(ship);
        obj.DRAW_ALL();
        COLLIDE_DO_COLLISION(ship, obj, level);
    }
};

void BM_ObjectsFullPool(benchmark::State& state) {
    static FullPools pools;
    for (auto _ : state) {
        state.PauseTiming();
        pools.restore();
        state.ResumeTiming();
        pools.frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ObjectsFullPool)->Unit(benchmark::kMicrosecond);
} // namespace
