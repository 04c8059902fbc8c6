// The object manager and its elements: start-up and its draws, placement from the object map,
// the four small-enemy routines, firing, explosions, enemy bullets, the copy of a destroyed
// main enemy's cannon bullets, the followers, drawing and the end. Image stores are hand-made
// blocks (image n in colour 1 + n % 255), so the page shows which image was drawn where.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/numbers.h"
#include "support/game_data.h"
#include "support/guarded_page.h"
#include "support/object_fixture.h"
#include "support/page_fixture.h"

namespace {

using namespace object_fixture;

// The draws a seed gives, in order, for replaying what a routine must have drawn.
std::vector<double> draws(std::uint32_t seed, int n) {
    platform::random_seed(seed);
    std::vector<double> d;
    for (int i = 0; i < n; ++i) d.push_back(platform::random_draw());
    return d;
}

// A seed whose first draw is exactly k / 32768: the state after one step of the generator
// must be k << 17, so the seed is that state stepped back once (the multiplier is odd, so it
// has an inverse modulo 2^32, found by Newton's iteration).
std::uint32_t seed_for_first_draw(std::uint32_t k) {
    constexpr std::uint32_t a = 1664525u, c = 1013904223u;
    std::uint32_t inverse = a;
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    return ((k << 17) - c) * inverse;
}

class Objects : public GuardedPage {
protected:
    void SetUp() override {
        GuardedPage::SetUp();
        platform::random_seed(7);
        init_objects(obj, 4, 2);
        ship.INIT();
    }
    void TearDown() override {
        obj.DESTROY();
        ship.DESTROY();
        GuardedPage::TearDown();
    }
    std::uint8_t background(int, int) const override { return 0; }
    std::uint8_t px(int x, int y) const { return SCREEN_BUFFER_PTR[y * PAGE_W + x]; }

    ENEMYTYPE& enemy(int i) { return obj.PS_ENEMIES[static_cast<std::size_t>(i)]; }
    EXPLOSIONTYPE& explosion(int i) { return obj.PS_EXPLOSIONS[static_cast<std::size_t>(i)]; }
    BULLETTYPE& bullet(int i) { return obj.PS_BULLETS[static_cast<std::size_t>(i)]; }
    template <class Pool>
    static int live(const Pool& pool) {
        int n = 0;
        for (const auto& e : pool) n += e.M_ACTIVE != 0;
        return n;
    }
    // A small enemy of `kind` started by hand at screen tile (16, row).
    ENEMYTYPE& start(int i, int kind, int row = 5) {
        ENEMYTYPE& e = enemy(i);
        e.M_ACTION = kind;
        e.INIT(16, row);
        return e;
    }
    void step(ENEMYTYPE& e) { e.AI(ship, obj.PM_SIN.data(), obj.PM_COS.data()); }

    OBJECTTYPE obj;
    SHIPTYPE ship;
};

// ---- start-up and end ---------------------------------------------------------------------

TEST_F(Objects, InitSizesThePoolsAndDrawsOneAnglePerEnemySlotFirst) {
    const std::vector<double> d = draws(31, OBJECT_ENEMY_COUNT + 1);
    platform::random_seed(31);
    OBJECTTYPE o;
    o.INIT();
    ASSERT_EQ(o.PS_ENEMIES.size(), 128u);
    ASSERT_EQ(o.PS_MAIN_ENEMIES.size(), 7u);
    ASSERT_EQ(o.PS_EXPLOSIONS.size(), 1303u);
    ASSERT_EQ(o.PS_BULLETS.size(), 256u);
    for (const MAINENEMYTYPE& m : o.PS_MAIN_ENEMIES) EXPECT_EQ(m.PS_FOLLOWERS.size(), 128u);
    for (std::size_t i = 0; i < o.PS_ENEMIES.size(); ++i) {
        const ENEMYTYPE& e = o.PS_ENEMIES[i];
        EXPECT_EQ(e.M_ANGLE, static_cast<int>(std::floor(d[i] * 360))) << i;
        EXPECT_EQ(e.M_ACTIVE, 0);
        EXPECT_EQ(e.M_SHOT_SPEED, 0.5f);
        EXPECT_EQ(e.M_START_FRAME + e.M_FRAME + e.M_MAX_FRAME, 2);
    }
    // The next draw is the 129th: INIT draws nothing else.
    EXPECT_EQ(platform::random_draw(), d.back());
    EXPECT_EQ(o.PS_EXPLOSIONS[1302].M_MAX_FRAME, 1);
    EXPECT_EQ(o.PS_BULLETS[255].M_MAX_FRAME, 3);
    // The same degree tables as the ship's, bit for bit (their values are pinned there).
    EXPECT_EQ(o.PM_SIN, ship.PM_SIN);
    EXPECT_EQ(o.PM_COS, ship.PM_COS);
    o.DESTROY();
    EXPECT_TRUE(o.PS_ENEMIES.empty() && o.PS_MAIN_ENEMIES.empty() && o.PS_EXPLOSIONS.empty() &&
                o.PS_BULLETS.empty() && o.PM_SIN.empty() && o.PM_COS.empty());
}

// The free-slot search looks at four slots a step; it must give what the plain walk from slot
// 0 gives, for pools of every length (a tail shorter than a step included) and any values.
TEST(ObjectFreeSlot, MatchesTheSlotBySlotSearch) {
    struct Slot {
        std::int32_t M_ACTIVE;
    };
    std::uint32_t seed = 3;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int n = 0; n <= 41; ++n)
        for (int trial = 0; trial < 200; ++trial) {
            // Mostly live pools, so the first free slot lands anywhere, or nowhere.
            std::vector<Slot> pool(static_cast<std::size_t>(n));
            const std::uint32_t free_one_in = 1 + next() % 64;
            for (Slot& s : pool) {
                const std::uint32_t r = next();
                s.M_ACTIVE = r % free_one_in != 0 ? -1 : r % 3 == 0 ? 0 : static_cast<std::int32_t>(r % 7) - 3;
            }
            std::int32_t want = -1;
            for (std::size_t i = 0; i < pool.size(); ++i)
                if (pool[i].M_ACTIVE != -1) {
                    want = static_cast<std::int32_t>(i);
                    break;
                }
            ASSERT_EQ(OBJECT_FREE_SLOT(pool), want) << "pool of " << n << ", trial " << trial;
        }
}

// ---- placement --------------------------------------------------------------------------

TEST_F(Objects, TheFirstSpawnColumnIsSixteen) {
    LEVELTYPE l = map_level(40);
    for (int x = 0; x < 16; ++x) cell(l, x, 3) = 2;
    cell(l, 16, 3) = 2;
    obj.START_ENEMY(l);
    EXPECT_EQ(live(obj.PS_ENEMIES), 1);
    EXPECT_EQ(cell(l, 16, 3), 0);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(cell(l, x, 3), 2) << x;
    // The camera three columns on: column 19 is read.
    l.M_BAS_TILEX = 3;
    cell(l, 19, 0) = 1;
    obj.START_ENEMY(l);
    EXPECT_EQ(cell(l, 19, 0), 0);
    EXPECT_EQ(enemy(1).M_X, 320.0f);  // the screen column is 16 wherever the camera is
}

TEST_F(Objects, TwoCodesInAColumnFillTheTwoLowestFreeSlotsInRowOrder) {
    LEVELTYPE l = map_level(40);
    enemy(0).M_ACTIVE = -1;
    enemy(2).M_ACTIVE = -1;
    enemy(1).M_ACTIVE = 5;  // anything but -1 counts as free
    cell(l, 16, 2) = 3;
    cell(l, 16, 7) = 4;
    obj.START_ENEMY(l);
    EXPECT_EQ(enemy(1).M_ACTION, 3);
    EXPECT_EQ(enemy(1).M_Y, 2 * 20 - 40.0f);
    EXPECT_EQ(enemy(3).M_ACTION, 4);
    EXPECT_EQ(enemy(3).M_Y, 7 * 20.0f);
}

TEST_F(Objects, AFullPoolLeavesTheCellUntilASlotFreesWhileTheColumnStays) {
    LEVELTYPE l = map_level(40);
    for (ENEMYTYPE& e : obj.PS_ENEMIES) e.M_ACTIVE = -1;
    cell(l, 16, 4) = 2;
    obj.START_ENEMY(l);
    EXPECT_EQ(cell(l, 16, 4), 2);
    enemy(77).M_ACTIVE = 0;
    obj.START_ENEMY(l);
    EXPECT_EQ(cell(l, 16, 4), 0);
    EXPECT_EQ(enemy(77).M_ACTION, 2);
    // Once the column has moved on, a cell left behind is never read again.
    cell(l, 16, 5) = 2;
    l.M_BAS_TILEX = 1;
    enemy(77).M_ACTIVE = 0;
    obj.START_ENEMY(l);
    EXPECT_EQ(cell(l, 16, 5), 2);
    EXPECT_EQ(enemy(77).M_ACTIVE, 0);
}

TEST_F(Objects, CodesOutsideTheKindsAreUsedUpOrLeftByTheirRange) {
    const struct { std::int32_t code, cell_after; int draws, mains; } cases[] = {
        {5, 0, 4, 0}, {1022, 0, 4, 0},                  // used up, no enemy, still four draws
        {1023, 1023, 0, 0}, {0, 0, 0, 0}, {-7, -7, 0, 0},  // never read as an object
        {1024, 0, 3, 1}, {1028, 0, 3, 1},                // main enemies: three draws each
        {5000, 0, 3, 0},                                 // no such kind: used up all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LEVELTYPE l = map_level(40);
        cell(l, 16, 6) = c.code;
        const std::vector<double> d = draws(55, c.draws + 1);
        platform::random_seed(55);
        obj.START_ENEMY(l);
        obj.START_MAIN_ENEMY(l);
        EXPECT_EQ(cell(l, 16, 6), c.cell_after);
        EXPECT_EQ(live(obj.PS_ENEMIES), 0);
        EXPECT_EQ(live(obj.PS_MAIN_ENEMIES), c.mains);
        EXPECT_EQ(platform::random_draw(), d.back());
        for (MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES)
            if (m.M_ACTIVE != 0) m.CLEARED();
    }
}

TEST_F(Objects, AStoppedCameraSpawnsNothingAndReadsNoFurther) {
    LEVELTYPE l = map_level(40, 24);  // spawn column 40: one past the map's last
    for (int y = 0; y < 10; ++y) cell(l, 0, y) = 2;  // where a read past the row would land
    obj.START_ENEMY(l);
    obj.START_MAIN_ENEMY(l);
    EXPECT_EQ(live(obj.PS_ENEMIES), 0);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(cell(l, 0, y), 2);
}

// ---- small enemies ----------------------------------------------------------------------

TEST_F(Objects, EnemyInitTakesFourDrawsAndTheKindsTable) {
    const struct {
        int kind, start_frame, max_frame, y, energy, death_id, bullet_mode;
        void (ENEMYTYPE::*ai)(SHIPTYPE&, const float*, const float*);
    } kinds[] = {
        {1, 144, 3, 80, 20, 3, 1, &ENEMYTYPE::ENEMY_AI_WAVE},
        {2, 120, 4, 100, 10, 2, 0, &ENEMYTYPE::ENEMY_AI_STRAIGHT},
        {3, 147, 2, 60, 20, 4, 0, &ENEMYTYPE::ENEMY_AI_ROLL},
        {4, 73, 3, 100, 5, 3, 0, &ENEMYTYPE::ENEMY_AI_KAMIKAZE},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::vector<double> d = draws(100u + k.kind, 5);
        platform::random_seed(100u + k.kind);
        enemy(9).M_ANIM_FLAG = 6;
        const ENEMYTYPE& e = start(9, k.kind);
        EXPECT_EQ(e.M_ACTIVE, -1);
        EXPECT_EQ(e.M_XV, num::f32(-0.3 - d[0]));
        EXPECT_EQ(e.M_YV, 0.0f);
        EXPECT_EQ(e.M_ANGLE, static_cast<int>(std::floor(d[1] * 360)));
        EXPECT_EQ(e.M_BULLET_DELAY, static_cast<int>(std::nearbyint(d[2] * 156)) + 100);
        EXPECT_EQ(e.M_FRAME, static_cast<int>(std::floor(d[3] * k.max_frame)));
        EXPECT_EQ(platform::random_draw(), d[4]);
        EXPECT_EQ(e.M_X, 320.0f);
        EXPECT_EQ(e.M_Y, static_cast<float>(k.y));
        EXPECT_EQ(e.M_START_FRAME, k.start_frame);
        EXPECT_EQ(e.M_MAX_FRAME, k.max_frame);
        EXPECT_EQ(e.M_ENERGY, k.energy);
        EXPECT_EQ(e.M_MAX_ENERGY, k.energy);
        EXPECT_EQ(e.M_DEATH_ID, k.death_id);
        EXPECT_EQ(e.M_BULLET_MODE, k.bullet_mode);
        EXPECT_EQ(e.AI_ROUTINE, k.ai);
        EXPECT_EQ(e.M_SHOT_SPEED, k.kind == 4 ? 3.5f : 0.5f);
        EXPECT_EQ(e.M_ANIM_FLAG, 6);  // goes on from the slot's previous enemy
        EXPECT_EQ(e.M_ROTATION, 2);
        EXPECT_EQ(e.M_BULLET_SPEED, 1.5f);
    }
}

TEST_F(Objects, AStraightFlyerInRowFiveIsFreedInTheFirstFrameAtOrPastMinusThirty) {
    LEVELTYPE l = map_level(40);
    cell(l, 16, 5) = 2;
    obj.START_ENEMY(l);
    ENEMYTYPE& e = enemy(0);
    ASSERT_EQ(e.M_X, 320.0f);
    ASSERT_EQ(e.M_Y, 100.0f);
    EXPECT_TRUE(e.M_XV >= -1.3f && e.M_XV <= -0.3f) << e.M_XV;
    float before = e.M_X;
    int frames = 0;
    while (e.M_ACTIVE != 0 && frames < 2000) {
        before = e.M_X;
        obj.DO_ENEMIES(ship);
        ++frames;
    }
    EXPECT_GT(before, -30.0f);
    EXPECT_LE(e.M_X, -30.0f);
    EXPECT_EQ(e.M_Y, 100.0f);
    EXPECT_EQ(e.M_ACTION, 0);
    EXPECT_EQ(live(obj.PS_BULLETS), 0);  // straight flyers never fire
}

TEST_F(Objects, EachKindLeavesAtItsOwnBound) {
    // (kind, x, y, velocity) -> whether one more frame leaves it live. The roll is set where
    // its loop adds nothing across (phase 88 + 2 = 90 degrees).
    const struct { int kind; float x, y, xv, yv; bool live; } cases[] = {
        {2, -29.0f, 50.0f, -1.0f, 0.0f, false},  {2, -28.5f, 50.0f, -1.0f, 0.0f, true},
        {1, -129.0f, 50.0f, -1.0f, 0.0f, false}, {1, -128.5f, 50.0f, -1.0f, 0.0f, true},
        {1, -29.0f, 50.0f, -1.0f, 0.0f, true},
        {3, -29.0f, 50.0f, -1.0f, 0.0f, false},  {3, -28.5f, 50.0f, -1.0f, 0.0f, true},
        {4, -29.0f, 50.0f, -1.0f, 0.0f, false},  {4, 349.0f, 50.0f, 1.0f, 0.0f, false},
        {4, 348.5f, 50.0f, 1.0f, 0.0f, true},    {4, 100.0f, -29.0f, 0.0f, -1.0f, false},
        {4, 100.0f, 269.0f, 0.0f, 1.0f, false},  {4, 100.0f, 268.5f, 0.0f, 1.0f, true},
        {4, -40.0f, 300.0f, 0.0f, 0.0f, false},  // outside on both axes: cleared twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x << "," << c.y);
        ENEMYTYPE& e = start(3, c.kind);
        e.M_X = c.x;
        e.M_Y = c.y;
        e.M_XV = c.xv;
        e.M_YV = c.yv;
        e.M_ANGLE = 88;
        step(e);
        EXPECT_EQ(e.M_ACTIVE != 0, c.live);
        if (!c.live) {
            EXPECT_EQ(e.M_ACTION, 0);
        }
    }
}

TEST_F(Objects, WaveAndRollMoveBySineAndCosineOfTheirTurningPhase) {
    ENEMYTYPE& wave = start(0, 1);
    wave.M_X = 200.0f;
    wave.M_Y = 50.0f;
    wave.M_XV = -0.5f;
    wave.M_ANGLE = 358;
    step(wave);
    EXPECT_EQ(wave.M_ANGLE, 0);  // wraps past 359
    EXPECT_EQ(wave.M_X, 199.5f);
    EXPECT_EQ(wave.M_Y, 50.0f);
    wave.M_ANGLE = 28;
    step(wave);
    EXPECT_EQ(wave.M_Y, num::f32(50.0 + num::f32(2.0 * obj.PM_SIN[30])));

    ENEMYTYPE& roll = start(1, 3);
    roll.M_X = 200.0f;
    roll.M_Y = 50.0f;
    roll.M_XV = -0.5f;
    roll.M_ANGLE = 359;
    step(roll);
    EXPECT_EQ(roll.M_ANGLE, 1);
    EXPECT_EQ(roll.M_X, num::f32(200.0 + -0.5 + num::f32(2.0 * obj.PM_COS[1])));
    EXPECT_EQ(roll.M_Y, num::f32(50.0 + num::f32(2.0 * obj.PM_SIN[1])));
}

TEST_F(Objects, AnimationStepsEveryEighthFrameFromTheSlotsLeftoverCount) {
    ENEMYTYPE& e = start(0, 2);
    e.M_X = 200.0f;
    e.M_FRAME = 3;
    e.M_ANIM_FLAG = 5;
    std::vector<int> frames;
    for (int i = 0; i < 12; ++i) {
        step(e);
        frames.push_back(e.M_FRAME);
    }
    // The counter wraps to 0 on the 3rd call, then every 8th: frame 3 loops to 0, then 1.
    EXPECT_EQ(frames, (std::vector<int>{3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(Objects, TheKamikazeTurnsOnTheShipInItsHundredthFrameOnly) {
    // Ship relative to the kamikaze -> the dive angle.
    const struct { float dx, dy; int angle; } cases[] = {
        {-150.0f, 0.0f, 180}, {0.0f, 60.0f, 90}, {0.0f, -60.0f, 270}, {100.0f, 0.0f, 0}, {-50.0f, 50.0f, 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        ENEMYTYPE& k = start(4, 4);
        k.M_X = 200.0f;
        k.M_Y = 100.0f;
        k.M_XV = -1.0f;
        k.M_COUNTER = 98;
        ship.M_X = 200.0f + c.dx;
        ship.M_Y = 100.0f + c.dy;
        step(k);  // its 99th frame: still drifting
        EXPECT_EQ(k.M_TARGETING, 0);
        EXPECT_EQ(k.M_X, 199.0f);
        ship.M_X = ship.M_X - 1.0f;  // the ship where the kamikaze will see it
        step(k);
        EXPECT_EQ(k.M_TARGETING, -1);
        EXPECT_EQ(k.M_ANGLE, c.angle);
        EXPECT_EQ(k.M_XV, num::f32(3.5 * obj.PM_COS[c.angle]));
        EXPECT_EQ(k.M_YV, num::f32(3.5 * obj.PM_SIN[c.angle]));
        EXPECT_EQ(k.M_X, num::f32(199.0 + k.M_XV));
        // It never steers again.
        ship.M_Y = 0.0f;
        step(k);
        EXPECT_EQ(k.M_ANGLE, c.angle);
    }
}

TEST_F(Objects, APlacedKamikazeTurnsInItsHundredthFrameCountingTheOneItEntered) {
    LEVELTYPE l = map_level(40);
    cell(l, 16, 5) = 4;
    ship.M_X = 0.0f;
    ship.M_Y = 100.0f;
    obj.START_ENEMY(l);  // frame 1: placed, then moved in the same frame
    ENEMYTYPE& k = enemy(0);
    ASSERT_EQ(k.M_ACTION, 4);
    for (int frame = 1; frame < 100; ++frame) {
        obj.DO_ENEMIES(ship);
        ASSERT_EQ(k.M_TARGETING, 0) << frame;
    }
    obj.DO_ENEMIES(ship);
    EXPECT_EQ(k.M_TARGETING, -1);
    EXPECT_EQ(k.M_COUNTER, 100);
}

TEST_F(Objects, AWaveFlyerFiresAnAimedBulletAndDrawsItsNextDelay) {
    ENEMYTYPE& e = start(0, 1);
    e.M_X = 100.0f;
    e.M_Y = 40.0f;
    e.M_XV = 0.0f;
    e.M_ANGLE = 268;  // the next phase is 270: sin -1, so it rises 2
    e.M_BULLET_DELAY = 0;
    ship.M_X = 100.0f;
    ship.M_Y = 150.0f;  // straight below it once it has moved
    const std::vector<double> d = draws(9, 2);
    platform::random_seed(9);
    obj.DO_ENEMIES(ship);
    EXPECT_EQ(e.M_Y, 38.0f);
    EXPECT_EQ(e.M_BULLET_DELAY, static_cast<int>(std::nearbyint(d[0] * 156)) + 100);
    EXPECT_EQ(platform::random_draw(), d[1]);
    ASSERT_EQ(live(obj.PS_BULLETS), 1);
    BULLETTYPE& b = bullet(0);
    EXPECT_EQ(b.M_X, 100.0f);
    EXPECT_EQ(b.M_Y, 38.0f);
    EXPECT_NEAR(b.M_XV, 0.0f, 1e-6f);
    EXPECT_EQ(b.M_YV, 1.5f);
    EXPECT_EQ(b.M_MAX_ENERGY, 10);
    EXPECT_EQ(b.M_DEATH_ID, 1);
    EXPECT_EQ(b.M_START_FRAME, 4);
    // Straight down at 1.5 a frame, cleared once it reaches 260.
    int frames = 0;
    while (b.M_ACTIVE != 0 && frames < 1000) {
        obj.DO_BULLETS(ship);
        ++frames;
    }
    EXPECT_EQ(frames, 148);  // 38 + 148 * 1.5 = 260
    EXPECT_EQ(b.M_MAX_FRAME, 3);
}

TEST_F(Objects, TheNextBulletDelayRoundsHalvesToEven) {
    // Draws that put r * 156 exactly on a half: 19.5 and 97.5 go up, 58.5 goes down.
    const struct { std::uint32_t k; int delay; } cases[] = {{4096, 120}, {12288, 158}, {20480, 198}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        ENEMYTYPE& e = start(0, 2);
        e.M_X = 200.0f;
        e.M_BULLET_DELAY = 0;
        platform::random_seed(seed_for_first_draw(c.k));
        obj.DO_ENEMIES(ship);
        EXPECT_EQ(e.M_BULLET_DELAY, c.delay);
        EXPECT_EQ(platform::random_draws(), 1u);
    }
}

TEST_F(Objects, OnlyWaveFlyersFireAndALeavingOneFiresNothingButStillDraws) {
    for (int kind : {2, 3, 4}) {
        ENEMYTYPE& e = start(kind, kind);
        e.M_X = 150.0f;
        e.M_BULLET_DELAY = 0;
    }
    ENEMYTYPE& leaving = start(10, 1);
    leaving.M_X = -129.5f;
    leaving.M_XV = -1.0f;
    leaving.M_BULLET_DELAY = 0;
    const std::vector<double> d = draws(12, 5);
    platform::random_seed(12);
    obj.DO_ENEMIES(ship);
    EXPECT_EQ(leaving.M_ACTIVE, 0);
    EXPECT_EQ(live(obj.PS_BULLETS), 0);
    EXPECT_EQ(leaving.M_BULLET_DELAY, static_cast<int>(std::nearbyint(d[3] * 156)) + 100);
    EXPECT_EQ(platform::random_draw(), d[4]);  // one delay draw for each of the four
}

// ---- explosions ---------------------------------------------------------------------------

TEST_F(Objects, EachExplosionKindShowsItsImagesEightUpdatesEachAndFreesItself) {
    const struct { int kind, start_frame, max_frame; } kinds[] = {
        {1, 24, 5}, {2, 11, 8}, {3, 1, 4}, {4, 5, 6}, {5, 29, 4}, {6, 19, 5},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPLOSIONTYPE& ex = explosion(0);
        ex.INIT(10.0f, 20.0f, k.kind);
        ex.M_XV = 0.5f;
        ex.M_YV = -0.25f;
        ASSERT_EQ(ex.M_ACTIVE, -1);
        EXPECT_EQ(ex.M_START_FRAME, k.start_frame);
        EXPECT_EQ(ex.M_ACTION, k.kind);
        for (int u = 1; u < 8 * k.max_frame; ++u) {
            obj.DO_EXPLOSIONS(ship);
            ASSERT_EQ(ex.M_FRAME, u / 8) << u;
        }
        EXPECT_EQ(ex.M_ACTIVE, -1);
        EXPECT_EQ(ex.M_X, 10.0f + 0.5f * (8 * k.max_frame - 1));
        obj.DO_EXPLOSIONS(ship);
        EXPECT_EQ(ex.M_ACTIVE, 0);
        EXPECT_EQ(ex.M_ANIM_FLAG, 0);
        EXPECT_EQ(ex.M_START_FRAME + ex.M_FRAME + ex.M_MAX_FRAME + ex.M_ACTION, 2);
    }
    for (int kind : {0, 7, -1}) {
        explosion(0).INIT(1.0f, 1.0f, kind);
        EXPECT_EQ(explosion(0).M_ACTIVE, 0) << kind;
    }
}

TEST_F(Objects, StartExplosionTakesPositionKindAndDriftFromWhatExploded) {
    ship.M_X = 40.0f, ship.M_Y = 60.0f, ship.M_XV = 2.0f, ship.M_YV = -1.8f;
    SHOTTYPE& shot = ship.PS_SHOTS[5];
    shot.M_X = 70.0f, shot.M_Y = 64.0f, shot.M_XV = 8.0f, shot.M_DEATH_ID = 1;
    HOMINGTYPE& missile = ship.PS_HOMING[3];
    missile.M_X = 90.0f, missile.M_Y = 30.0f, missile.M_XV = 4.0f, missile.M_YV = -2.0f;
    missile.M_DEATH_ID = 1;
    BULLETTYPE& b = bullet(8);
    b.INIT(120, 80, 1);
    b.M_XV = 1.0f, b.M_YV = -1.5f;
    ENEMYTYPE& e = start(6, 3);
    e.M_XV = -0.75f;
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[2];
    make_main_enemy(m, 200.0f, 90.0f, false);
    const struct { int tag, idx; float x, y, xv, yv; int kind; } cases[] = {
        {TAG_SHIP, 0, 40.0f, 60.0f, 2.0f, -1.8f, 6},
        {TAG_SHOT, 5, 70.0f, 64.0f, 1.0f, 0.0f, 1},
        {TAG_HOMING, 3, 90.0f, 30.0f, 0.5f, -0.25f, 1},
        {TAG_BULLET, 8, 120.0f, 80.0f, 0.5f, -0.75f, 1},
        {TAG_ENEMY, 6, 320.0f, 60.0f, -0.75f, 0.0f, 4},
        {TAG_MAIN_ENEMY, 2, 200.0f, 90.0f, -0.5f, 0.25f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        explosion(0).M_ACTIVE = -1;  // the first free slot is 1
        obj.START_EXPLOSION(ship, c.idx, c.tag);
        EXPECT_EQ(live(obj.PS_EXPLOSIONS), 2);
        const EXPLOSIONTYPE& ex = explosion(1);
        EXPECT_EQ(ex.M_X, c.x);
        EXPECT_EQ(ex.M_Y, c.y);
        EXPECT_EQ(ex.M_XV, c.xv);
        EXPECT_EQ(ex.M_YV, c.yv);
        EXPECT_EQ(ex.M_ACTION, c.kind);
        explosion(1).CLEARED();
    }
    // Tag 5 (or any other) starts nothing; so does an index outside its pool.
    const std::vector<std::pair<int, int>> nothing = {{5, 0}, {0, 0}, {8, 0}, {TAG_SHOT, 48}, {TAG_ENEMY, -1}};
    for (const auto& [tag, idx] : nothing) {
        obj.START_EXPLOSION(ship, idx, tag);
        EXPECT_EQ(live(obj.PS_EXPLOSIONS), 1) << tag << " " << idx;
    }
}

TEST_F(Objects, AMainEnemyWithFollowersBurstsIntoSeventeenOrWhatSlotsAllow) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[4];
    make_main_enemy(m, 200.0f, 90.0f, true);
    m.PS_FOLLOWERS[8].M_X = 10.5f;   // rounds to 10
    m.PS_FOLLOWERS[8].M_Y = 11.5f;   // rounds to 12
    m.PS_FOLLOWERS[9].M_X = 12.0f;
    m.PS_FOLLOWERS[9].M_Y = 11.0f;
    obj.START_EXPLOSION(ship, 4, TAG_MAIN_ENEMY);
    EXPECT_EQ(live(obj.PS_EXPLOSIONS), 17);
    EXPECT_EQ(explosion(0).M_ACTION, 5);
    const EXPLOSIONTYPE& piece = explosion(2);  // follower 8's
    EXPECT_EQ(piece.M_ACTION, 2);
    EXPECT_EQ(piece.M_X, 10.0f);
    EXPECT_EQ(piece.M_Y, 12.0f);
    EXPECT_EQ(piece.M_XV, -1.5f);
    EXPECT_EQ(piece.M_YV, 0.5f);
    // Follower 120's piece flies off along 120 - 121.
    EXPECT_EQ(explosion(16).M_XV, -1.0f);

    // With 10 slots free: its own explosion and the pieces of followers 0 to 64.
    for (EXPLOSIONTYPE& ex : obj.PS_EXPLOSIONS) ex.M_ACTIVE = -1;
    for (int i = 500; i < 510; ++i) explosion(i).M_ACTIVE = 0;
    obj.START_EXPLOSION(ship, 4, TAG_MAIN_ENEMY);
    EXPECT_EQ(live(obj.PS_EXPLOSIONS), OBJECT_EXPLOSION_COUNT);
    EXPECT_EQ(explosion(500).M_ACTION, 5);
    EXPECT_EQ(explosion(509).M_X, std::nearbyint(m.PS_FOLLOWERS[64].M_X));
}

TEST_F(Objects, ACannonBulletExplodesWhereItIsRoundedAndDriftsAtHalfItsSpeed) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[1];
    make_main_enemy(m, 200.0f, 90.0f, false);
    NBARRAGE::BULLET_TYPE& b = fly_cannon_bullet(m, 1, 9, 50.5f, 33.5f);
    b.DEATH_ID = 3;
    obj.START_TURRET_BEXPLOSION(1, 1, 9);
    const EXPLOSIONTYPE& ex = explosion(0);
    EXPECT_EQ(ex.M_ACTION, 3);
    EXPECT_EQ(ex.M_X, 50.0f);  // halves to even
    EXPECT_EQ(ex.M_Y, 34.0f);
    EXPECT_EQ(ex.M_XV, -1.0f);
    EXPECT_EQ(ex.M_YV, 0.5f);
    for (const auto& [i, j, k] : std::vector<std::array<int, 3>>{{0, 0, 0}, {7, 0, 0}, {1, 2, 0}, {1, 0, 64}})
        obj.START_TURRET_BEXPLOSION(i, j, k);  // no such cannon or bullet: nothing
    EXPECT_EQ(live(obj.PS_EXPLOSIONS), 1);
}

// ---- enemy bullets --------------------------------------------------------------------------

TEST_F(Objects, EnemyBulletsFlyStraightAndLeaveTheirArea) {
    const struct { float x, y, xv, yv; bool live; } cases[] = {
        {-29.0f, 100.0f, -1.0f, 0.0f, false}, {-28.5f, 100.0f, -1.0f, 0.0f, true},
        {349.0f, 100.0f, 1.0f, 0.0f, false},  {348.5f, 100.0f, 1.0f, 0.0f, true},
        {100.0f, -29.0f, 0.0f, -1.0f, false}, {100.0f, 259.0f, 0.0f, 1.0f, false},
        {100.0f, 258.5f, 0.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        BULLETTYPE& b = bullet(0);
        b.INIT(0, 0, 99);
        b.M_X = c.x, b.M_Y = c.y, b.M_XV = c.xv, b.M_YV = c.yv;
        obj.DO_BULLETS(ship);
        EXPECT_EQ(b.M_ACTIVE != 0, c.live) << c.x << "," << c.y;
    }
}

TEST_F(Objects, OnlyBulletModeOneFiresWithExactSineAndCosine) {
    ENEMYTYPE& e = start(3, 1);
    e.M_X = 10.5f;   // the bullet starts at the rounded position, halves to even
    e.M_Y = 21.5f;
    const float angle = 0.7f;
    obj.MODESET_BULLETS(ship, 3, 0, angle);
    obj.MODESET_BULLETS(ship, 3, 2, angle);
    obj.START_BULLET(ship, 3, 7, angle);
    EXPECT_EQ(live(obj.PS_BULLETS), 0);
    obj.START_BULLET(ship, 3, TAG_ENEMY, angle);
    ASSERT_EQ(live(obj.PS_BULLETS), 1);
    EXPECT_EQ(bullet(0).M_X, 10.0f);
    EXPECT_EQ(bullet(0).M_Y, 22.0f);
    EXPECT_EQ(bullet(0).M_XV, num::f32(std::cos(static_cast<double>(0.7f)) * 1.5));
    EXPECT_EQ(bullet(0).M_YV, num::f32(std::sin(static_cast<double>(0.7f)) * 1.5));
    // A full pool fires nothing.
    for (BULLETTYPE& b : obj.PS_BULLETS) b.M_ACTIVE = -1;
    bullet(0).M_X = 1.0f;
    obj.START_BULLET(ship, 3, TAG_ENEMY, angle);
    EXPECT_EQ(bullet(0).M_X, 1.0f);
}

TEST_F(Objects, CopiedCannonBulletsKeepTheirFlightLookAndPhase) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[0];
    make_main_enemy(m, 200.0f, 90.0f, false);
    NBARRAGE::BULLET_TYPE& a = fly_cannon_bullet(m, 0, 3, 50.0f, 60.0f);
    a.ANIM = 13;
    fly_cannon_bullet(m, 1, 0, 70.0f, 80.0f);
    fly_cannon_bullet(m, 1, 40, 90.0f, 80.0f);
    m.P_CANNONS[1].MAXBULLET = 40;  // slot 40 lies beyond the slots in use
    bullet(0).M_ACTIVE = -1;
    obj.COPY_BULLETS(m);
    EXPECT_EQ(live(obj.PS_BULLETS), 3);
    const BULLETTYPE& c = bullet(1);
    EXPECT_EQ(c.M_X, 50.0f);
    EXPECT_EQ(c.M_XV, -2.0f);
    EXPECT_EQ(c.M_YV, 1.0f);
    EXPECT_EQ(c.M_START_FRAME, 8);
    EXPECT_EQ(c.M_FRAME, 1);
    EXPECT_EQ(c.M_MAX_FRAME, 4);
    EXPECT_EQ(c.M_MAX_ENERGY, 15);
    EXPECT_EQ(c.M_DEATH_ID, 1);
    EXPECT_EQ(bullet(2).M_X, 70.0f);
    // ANIM 13: (13 + 1) AND 7 is 6, then 7, then 0: the frame steps on the third update.
    obj.DO_BULLETS(ship);
    obj.DO_BULLETS(ship);
    EXPECT_EQ(bullet(1).M_FRAME, 1);
    obj.DO_BULLETS(ship);
    EXPECT_EQ(bullet(1).M_FRAME, 2);
    EXPECT_EQ(bullet(1).M_X, 44.0f);

    // A cleared main enemy copies nothing; a full pool takes no more.
    m.M_ACTIVE = 0;
    obj.COPY_BULLETS(m);
    EXPECT_EQ(live(obj.PS_BULLETS), 3);
    m.M_ACTIVE = -1;
    for (int i = 0; i < 254; ++i) bullet(i).M_ACTIVE = -1;
    obj.COPY_BULLETS(m);
    EXPECT_EQ(live(obj.PS_BULLETS), 256);
    EXPECT_EQ(bullet(254).M_X, 50.0f);
    EXPECT_EQ(bullet(255).M_X, 70.0f);
}

// ---- main enemies and followers --------------------------------------------------------------

TEST_F(Objects, FollowersTrailOrRingByKindAndMoveEvenAfterTheirMainEnemy) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[3];
    make_main_enemy(m, 100.0f, 50.0f, true);
    m.INIT_FOLLOWERS();
    for (const FOLLOWERTYPE& f : m.PS_FOLLOWERS) {
        EXPECT_EQ(f.M_X, 100.0f);
        EXPECT_EQ(f.M_START_FRAME, 20);
        EXPECT_EQ(f.M_MAX_FRAME, 2);
    }
    obj.DO_MAIN_ENEMIES(ship);  // trail (1024): the head moves, 1 takes its place
    EXPECT_EQ(m.PS_FOLLOWERS[0].M_X, 116.0f);
    EXPECT_EQ(m.PS_FOLLOWERS[1].M_Y, 58.0f);
    EXPECT_EQ(m.PS_FOLLOWERS[2].M_X, 100.0f);

    m.M_ACTION = 1026;
    m.M_ANGLE = 0;
    m.DO_FOLLOWERS(ship, obj.PM_SIN.data(), obj.PM_COS.data());
    EXPECT_NEAR(m.PS_FOLLOWERS[15].M_X, 126.0f, 1e-4);
    EXPECT_NEAR(m.PS_FOLLOWERS[15].M_Y, 98.0f, 1e-4);
    EXPECT_EQ(m.PS_FOLLOWERS[30].M_X, 76.0f);
    EXPECT_EQ(m.PS_FOLLOWERS[0].M_X, 116.0f);  // the head keeps its place in a ring
    m.M_ACTION = 1028;
    m.M_ANGLE = 359;  // follower 127: 127 * 6 + 359 = 1121, reduced to 41
    m.DO_FOLLOWERS(ship, obj.PM_SIN.data(), obj.PM_COS.data());
    EXPECT_EQ(m.PS_FOLLOWERS[127].M_X, num::f32(90.0 * obj.PM_COS[41] + 100.0 + 24.0));
    EXPECT_EQ(m.PS_FOLLOWERS[127].M_Y, num::f32(80.0 * obj.PM_SIN[41] + 50.0 + 28.0));

    // A main enemy without followers moves none; a free slot is not visited.
    const float x7 = m.PS_FOLLOWERS[7].M_X;
    m.M_HAS_FOLLOWERS = 0;
    obj.DO_MAIN_ENEMIES(ship);
    m.M_HAS_FOLLOWERS = -1;
    m.M_ACTIVE = 0;
    obj.DO_MAIN_ENEMIES(ship);
    EXPECT_EQ(m.PS_FOLLOWERS[7].M_X, x7);
}

TEST_F(Objects, AClearedMainEnemyReleasesItsCannonsAndKeepsWhatItsExplosionReads) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[6];
    make_main_enemy(m, 100.0f, 50.0f, true);
    m.CLEARED();
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_EQ(m.M_ACTION, 1023);
    EXPECT_EQ(m.M_ENERGY, 0);
    EXPECT_TRUE(m.P_CANNONS.empty());
    EXPECT_EQ(m.M_X, 100.0f);
    EXPECT_EQ(m.M_DEATH_ID, 5);
    EXPECT_EQ(m.PS_FOLLOWERS.size(), 128u);
    obj.DRAW_ALL();  // nothing of it is drawn, and the empty cannon array is not read
    EXPECT_EQ(px(100, 50), 0);
}

// ---- drawing --------------------------------------------------------------------------------

TEST_F(Objects, LaterPassesDrawOverEarlierOnes) {
    // One of each at (30, 40): from bottom to top small enemy (image 5), followers (image 20,
    // the head's), main enemy body (image 10), cannon bullet (image 9), explosion (image 24),
    // enemy bullet (image 4).
    ENEMYTYPE& e = start(0, 2);
    e.M_X = 30.0f, e.M_Y = 40.0f, e.M_START_FRAME = 5, e.M_FRAME = 0;
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[0];
    make_main_enemy(m, 30.0f, 40.0f, true);
    for (FOLLOWERTYPE& f : m.PS_FOLLOWERS) f.M_X = 30.0f, f.M_Y = 40.0f;
    fly_cannon_bullet(m, 0, 0, 30.0f, 40.0f);
    explosion(0).INIT(30.0f, 40.0f, 1);
    bullet(0).INIT(30, 40, 0);
    const struct { std::uint8_t colour; } layers[] = {
        {colour_of(4)}, {colour_of(24)}, {colour_of(9)}, {colour_of(10)},
        {colour_of(20)}, {colour_of(5)}, {0},
    };
    for (int layer = 0; layer < 7; ++layer) {
        reset();
        obj.DRAW_ALL();
        EXPECT_EQ(px(30, 40), layers[layer].colour) << layer;
        // Take the top one away.
        if (layer == 0) bullet(0).M_ACTIVE = 0;
        if (layer == 1) explosion(0).M_ACTIVE = 0;
        if (layer == 2) m.P_CANNONS[0].P_BULLETS[0].ACTIVE = 0;
        if (layer == 3) m.M_X = 300.0f;  // the body elsewhere
        if (layer == 4) m.M_HAS_FOLLOWERS = 0;
        if (layer == 5) e.M_ACTIVE = 0;
    }
}

TEST_F(Objects, OnlyEveryEighthFollowerIsDrawnAllWithTheHeadsImage) {
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[2];
    make_main_enemy(m, 300.0f, 0.0f, true);
    for (std::size_t i = 0; i < 128; ++i) {
        m.PS_FOLLOWERS[i].M_X = static_cast<float>(i * 2);  // 4-pixel images, 2 apart
        m.PS_FOLLOWERS[i].M_Y = 100.0f;
        m.PS_FOLLOWERS[i].M_FRAME = 1 + static_cast<int>(i % 2);
    }
    m.PS_FOLLOWERS[0].M_FRAME = 1;
    obj.DRAW_ALL();
    for (int x = 0; x < 256; ++x) {
        const bool drawn = (x % 16) < 4;
        EXPECT_EQ(px(x, 100), drawn ? colour_of(21) : 0) << x;
    }
}

TEST_F(Objects, AHitEnemyShowsItsSilhouetteOnceAtItsPositionRoundedToEven) {
    // Small enemies (pass 1) and main enemies (pass 3) flash alike.
    auto flashes_once = [this](auto& enemy) {
        enemy.M_X = 10.5f;  // silhouette at 10 (halves to even), plain draws at 11 (halves away)
        enemy.M_Y = 20.0f;
        enemy.M_START_FRAME = 3;
        enemy.M_FRAME = 0;
        enemy.M_DRAW_MODE = 1;
        reset();
        obj.DRAW_ALL();
        EXPECT_EQ(px(10, 20), 15);
        EXPECT_EQ(px(13, 20), 15);
        EXPECT_EQ(px(14, 20), 0);
        EXPECT_EQ(enemy.M_DRAW_MODE, 0);
        reset();
        obj.DRAW_ALL();
        EXPECT_EQ(px(10, 20), 0);
        EXPECT_EQ(px(11, 20), colour_of(3));
        EXPECT_EQ(px(14, 20), colour_of(3));
    };
    ENEMYTYPE& e = start(0, 2);
    flashes_once(e);
    e.CLEARED();
    MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[4];
    make_main_enemy(m, 0.0f, 0.0f, false);
    flashes_once(m);
}

TEST_F(Objects, ImagesTheStoreLacksAndObjectsOffThePageDrawNothing) {
    ENEMYTYPE& e = start(0, 2);
    e.M_START_FRAME = 500;  // beyond the store
    e.M_DRAW_MODE = 1;
    start(1, 2).M_START_FRAME = -5;
    explosion(0).INIT(-400.0f, 1e9f, 1);
    bullet(0).INIT(318, 238, 0);  // partly off the page's corner
    obj.DRAW_ALL();
    EXPECT_EQ(px(319, 239), colour_of(4));
    int drawn = 0;
    for (std::uint8_t p : pixels()) drawn += p != 0;
    EXPECT_EQ(drawn, 4);
}

// LOAD_IMAGE measures the part of each image that holds pixels, and drawing puts only that
// part. A crowd of every kind of object on the game's own art, some off the page's edges and
// some hit, draws the same page from a manager whose stores were filled without the measure.
TEST(ObjectsDrawing, MeasuredImagesDrawWhatWholeImagesDraw) {
    OBJECTTYPE measured, whole;
    measured.INIT();
    whole.INIT();
    measured.S_IMAGE.M_FILENAME = (game_data::data_dir() / "shootene.put").string();
    measured.S_IMAGE_EXPLODE.M_FILENAME = (game_data::data_dir() / "shootexp.put").string();
    measured.S_IMAGE_BULLET.M_FILENAME = (game_data::data_dir() / "shootbul.put").string();
    measured.LOAD_IMAGE();
    game_data::load_store(whole.S_IMAGE, "shootene.put");
    game_data::load_store(whole.S_IMAGE_EXPLODE, "shootexp.put");
    game_data::load_store(whole.S_IMAGE_BULLET, "shootbul.put");

    auto crowd = [](OBJECTTYPE& o, std::uint32_t seed) {
        auto next = [&seed](int n) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
        };
        auto place = [&](int span) { return static_cast<float>(next(span + 80) - 40) + (next(2) == 0 ? 0.5f : 0.0f); };
        const int enemy_images = static_cast<int>(o.S_IMAGE.COUNT()) + 2;  // two past the end: no image
        for (ENEMYTYPE& e : o.PS_ENEMIES) {
            e.M_ACTIVE = next(3) == 0 ? 0 : -1;
            e.M_X = place(320), e.M_Y = place(240);
            e.M_START_FRAME = next(enemy_images), e.M_FRAME = 0;
            e.M_DRAW_MODE = next(8) == 0 ? 1 : 0;
        }
        for (MAINENEMYTYPE& m : o.PS_MAIN_ENEMIES) {
            make_main_enemy(m, place(320), place(240), true);
            m.M_START_FRAME = next(enemy_images);
            m.M_DRAW_MODE = next(4) == 0 ? 1 : 0;
            m.PS_FOLLOWERS[0].M_START_FRAME = next(enemy_images);
            for (FOLLOWERTYPE& f : m.PS_FOLLOWERS) f.M_X = place(320), f.M_Y = place(240);
            for (int j = 0; j < MAIN_ENEMY_CANNONS; ++j)
                for (int k = 0; k < 64; k += 1 + next(4))
                    fly_cannon_bullet(m, j, k, place(320), place(240)).MINFRAME = next(21);
        }
        for (EXPLOSIONTYPE& ex : o.PS_EXPLOSIONS) {
            ex.INIT(place(320), place(240), 1 + next(6));
            ex.M_FRAME = next(9);  // now and then past the kind's last image
        }
        for (BULLETTYPE& b : o.PS_BULLETS) {
            b.INIT(0, 0, 1);
            b.M_X = place(320), b.M_Y = place(240), b.M_START_FRAME = next(21);
        }
    };
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        crowd(measured, seed);
        crowd(whole, seed);
        fixture::Page a, b;
        a.install();
        measured.DRAW_ALL();
        b.install();
        whole.DRAW_ALL();
        ASSERT_TRUE(std::equal(a.pixels(), a.pixels() + PAGE_W * PAGE_H, b.pixels()));
        const auto drawn = std::count_if(a.pixels(), a.pixels() + PAGE_W * PAGE_H, [](std::uint8_t p) { return p != 0; });
        EXPECT_GT(drawn, PAGE_W * PAGE_H / 2);
    }
    measured.DESTROY();
    whole.DESTROY();
}

} // namespace
