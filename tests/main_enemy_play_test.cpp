// tests/main_enemy_play_test.cpp -- real main enemies in the object manager's frame, with the
// collision code and the missiles: placed from the map, firing their barrage, shot down with
// their bullets flying on as enemy bullets, and hunted down by homing missiles. Hand-made
// images: bodies and followers 16x16, shots and missiles 4x2, bullets 3x3, the ship 10x6.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/random.h"
#include "src/COLLIDE.h"
#include "src/LEVEL.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/main.h"
#include "src/numbers.h"
#include "support/guarded_page.h"
#include "support/object_fixture.h"

namespace {

using namespace object_fixture;

struct Play : GuardedPage {
    OBJECTTYPE obj;
    SHIPTYPE ship;
    LEVELTYPE level = map_level(60);

    void SetUp() override {
        GuardedPage::SetUp();
        platform::random_seed(31337);
        init_objects(obj, 16, 3);
        init_ship(ship);
        ship.M_X = 60.0f;
        ship.M_Y = 190.0f;
        ship.M_COUNTER = 100000;  // out of harm's way until a test says otherwise
    }
    void TearDown() override {
        for (MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES)
            if (!m.P_CANNONS.empty()) m.CLEARED();
        obj.DESTROY();
        ship.DESTROY();
        GuardedPage::TearDown();
    }
    std::uint8_t background(int, int) const override { return 0; }

    // The object manager's part of a frame, then the missiles and the contacts.
    void frame() {
        obj.START_MAIN_ENEMY(level);
        obj.DO_MAIN_ENEMIES(ship);
        obj.DO_EXPLOSIONS(ship);
        obj.DO_BULLETS(ship);
        obj.DRAW_ALL();
        SHIP_DO_HOMING(ship, obj);
        COLLIDE_DO_COLLISION(ship, obj, level);
    }
    int cannon_bullets(const MAINENEMYTYPE& m) const {
        int n = 0;
        for (const NBARRAGE::TURRET_TYPE& c : m.P_CANNONS)
            for (const NBARRAGE::BULLET_TYPE& b : c.P_BULLETS) n += b.ACTIVE != 0;
        return n;
    }
    template <class POOL>
    static int live(const POOL& pool) {
        int n = 0;
        for (const auto& e : pool) n += e.M_ACTIVE != 0;
        return n;
    }
};

TEST_F(Play, AMainEnemyShotDownHandsItsBulletsOnAndTheyStillHitTheShip) {
    cell(level, 16, 4) = 1024;
    frame();
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[0];
    ASSERT_EQ(m.M_ACTIVE, -1);
    EXPECT_EQ(cell(level, 16, 4), 0);
    EXPECT_EQ(m.M_ACTION, 1024);

    // Its first phase fires from frame 67 on; wait until some of it is in the field.
    int f = 1;
    while (cannon_bullets(m) < 6 && f < 200) {
        frame();
        ++f;
    }
    ASSERT_GE(cannon_bullets(m), 6) << "frame " << f;
    ASSERT_EQ(m.M_ACTIVE, -1);
    const int in_flight = cannon_bullets(m);

    // One strong shot on the body destroys it.
    SHOTTYPE& s = ship.PS_SHOTS[0];
    s.M_ACTIVE = -1;
    s.M_X = m.M_X + 4.0f;
    s.M_Y = m.M_Y + 4.0f;
    s.M_START_FRAME = 16;
    s.M_FRAME = 0;
    s.M_ENERGY = 99;
    s.M_DEATH_ID = 1;
    COLLIDE_DO_COLLISION(ship, obj, level);
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_TRUE(m.P_CANNONS.empty());
    EXPECT_EQ(live(obj.PS_BULLETS), in_flight);
    EXPECT_EQ(live(obj.PS_EXPLOSIONS), 1 + 1 + 16);  // the shot's puff, the body, its followers

    // The copies fly on; put the ship where the first one is going.
    const BULLETTYPE& b = obj.PS_BULLETS[0];
    ship.M_X = num::f32(static_cast<double>(b.M_X) + b.M_XV - 3.0);
    ship.M_Y = num::f32(static_cast<double>(b.M_Y) + b.M_YV - 1.0);
    ship.M_COUNTER = 0;
    ship.M_ENERGY = 128;
    obj.DO_BULLETS(ship);
    ASSERT_EQ(b.M_ACTIVE, -1);
    COLLIDE_DO_COLLISION(ship, obj, level);
    EXPECT_EQ(b.M_ACTIVE, 0);
    EXPECT_LE(ship.M_ENERGY, 128 - 10);
    EXPECT_EQ(ship.M_COUNTER, 180);
}

TEST_F(Play, MissilesGoForAMainEnemyBeforeSmallOnesAndWearItDown) {
    // A straight flyer (60 energy, no followers) standing at x 250 from frame 150; a small
    // enemy in play as well; the ship launches a missile every seventh frame.
    cell(level, 16, 5) = 1025;
    ENEMYTYPE& small = obj.PS_ENEMIES[0];
    small.M_ACTIVE = -1;
    small.M_X = 150.0f;
    small.M_Y = 20.0f;
    ship.M_X = 100.0f;
    ship.M_Y = 100.0f;
    frame();
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[0];
    ASSERT_EQ(m.M_ACTIVE, -1);
    int f = 1;
    for (; f < 150; ++f) frame();
    int hits = 0, energy = m.M_ENERGY;
    for (; f < 400 && m.M_ACTIVE != 0; ++f) {
        if (f % 7 == 0) ship.START_HOMING();
        frame();
        for (const HOMINGTYPE& h : ship.PS_HOMING) {
            if (h.M_ACTIVE == -1 && h.M_TARGET_NEW == 0) {
                EXPECT_EQ(h.M_TARGET_TYPE, 7) << "frame " << f;
            }
        }
        if (m.M_ENERGY < energy) {
            hits += (energy - m.M_ENERGY) / 3;
            energy = m.M_ENERGY;
        }
    }
    EXPECT_EQ(m.M_ACTIVE, 0) << "still there at frame " << f;
    EXPECT_LT(f, 400);                // destroyed while it stood, not retired
    EXPECT_EQ(hits, 20);              // 60 energy, 3 a missile
    EXPECT_EQ(small.M_ACTIVE, -1);    // never chosen while the main enemy was there
}

}  // namespace
