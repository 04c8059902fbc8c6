// Collisions: the rectangle overlap, the two pixel tests and the rules of damage, with hand-made
// images (the ship's silhouette 10x6, shots and missiles 4x2, enemies 8x8, bullets 2x2).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src/COLLIDE.h"
#include "src/LEVEL.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/numbers.h"
#include "support/guarded_page.h"
#include "support/object_fixture.h"

namespace {

using namespace object_fixture;

// An image buffer made from rows of characters: '.' is 0, a digit or letter is its value.
std::vector<std::uint8_t> picture(const std::vector<std::string>& rows) {
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    std::vector<std::uint8_t> b(platform::image_bytes(w, h));
    platform::write_image_header(b.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            b[4 + static_cast<std::size_t>(y * w + x)] =
                c == '.' ? 0 : static_cast<std::uint8_t>(c >= 'a' ? c - 'a' + 10 : c - '0');
        }
    return b;
}
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t colour) {
    std::vector<std::uint8_t> b(platform::image_bytes(w, h), colour);
    platform::write_image_header(b.data(), w, h);
    return b;
}

// ---- the rectangle and the pixel tests -------------------------------------------------------

TEST(CollideOverlap, GivesTheOverlapInTheSecondRectanglesCoordinates) {
    const struct { std::int64_t x, y, w1, h1, w2, h2, left, top, right, bottom; bool empty; } cases[] = {
        {0, 0, 10, 10, 10, 10, 0, 0, 10, 10, false},
        {9, 0, 10, 10, 10, 10, 9, 0, 10, 10, false},       // one column in common
        {10, 0, 10, 10, 10, 10, 10, 0, 10, 10, true},      // edge to edge: nothing in common
        {-10, 0, 10, 10, 10, 10, 0, 0, 0, 10, true},
        {0, -10, 10, 10, 10, 10, 0, 0, 10, 0, true},
        {3, 10, 10, 10, 10, 10, 3, 10, 10, 10, true},
        {-5, -5, 10, 10, 320, 240, 0, 0, 5, 5, false},     // partly off the page
        {315, 235, 10, 10, 320, 240, 315, 235, 320, 240, false},
        {-2, -3, 20, 20, 10, 10, 0, 0, 10, 10, false},     // the first covers the second
        {2, 2, 0, 5, 10, 10, 2, 2, 2, 7, true},            // no width
        {INT32_MAX, INT32_MIN, 10, 10, 320, 240, INT32_MAX, 0, 320, INT32_MIN + 10LL, true},
    };
    for (const auto& c : cases) {
        const OverlapRect r = COLLIDE_OVERLAP(c.x, c.y, c.w1, c.h1, c.w2, c.h2);
        EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(r.right, c.right) << c.x << "," << c.y;
        EXPECT_EQ(r.bottom, c.bottom) << c.x << "," << c.y;
        EXPECT_EQ(r.empty(), c.empty) << c.x << "," << c.y;
    }
}

TEST(CollideSpr, TouchesOnlyWhereBothArePixelSolid) {
    const auto a = solid(10, 10, 3), b = solid(10, 10, 7);
    EXPECT_EQ(COLLIDE_SPR(0, 0, a.data(), 10, 0, b.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, a.data(), 9, 0, b.data()), 7);
    EXPECT_EQ(COLLIDE_SPR(0, 0, a.data(), 0, -9, b.data()), 7);
    EXPECT_EQ(COLLIDE_SPR(0, 0, a.data(), 0, -10, b.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(-1000, 5, a.data(), -995, 14, b.data()), 7);  // anywhere, even off the page

    // At (9, 0) column 9 of the first meets column 0 of the second: only rows both fill count.
    const auto right_edge = picture({"........1.", ".........1", ".........."});
    const auto left_edge = picture({"2.........", "..........", "3........."});
    EXPECT_EQ(COLLIDE_SPR(0, 0, right_edge.data(), 9, 0, left_edge.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, right_edge.data(), 9, -1, left_edge.data()), 3);

    // Boxes that overlap with solid pixels that never meet.
    const auto even = picture({"1.1.", ".1.1", "1.1.", ".1.1"});
    const auto odd = picture({".2.2", "2.2.", ".2.2", "2.2."});
    EXPECT_EQ(COLLIDE_SPR(0, 0, even.data(), 0, 0, odd.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, even.data(), 2, 2, odd.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, even.data(), 1, 0, odd.data()), 2);

    // Nothing to test: no image, an image of no size, positions at the ends of the range.
    const auto none = solid(0, 4, 1);
    EXPECT_EQ(COLLIDE_SPR(0, 0, nullptr, 0, 0, b.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, a.data(), 0, 0, nullptr), 0);
    EXPECT_EQ(COLLIDE_SPR(0, 0, none.data(), 0, 0, b.data()), 0);
    EXPECT_EQ(COLLIDE_SPR(INT32_MIN, INT32_MAX, a.data(), INT32_MAX, INT32_MIN, b.data()), 0);
}

TEST(CollideSpr, AnswersWithTheSecondImagesColourAtTheFirstTouchInRowOrder) {
    // The first image covers the second wholly, except for a hole over the second's first
    // solid pixel: the answer is the next solid pixel of the second, row by row.
    std::vector<std::string> cover(12, std::string(12, '9'));
    cover[1 + 2][1 + 4] = '.';  // over (4, 2) of the second, placed at (1, 1)
    const auto first = picture(cover);
    const auto second = picture({".....", ".....", "....5", "6.7..", "8...."});
    EXPECT_EQ(COLLIDE_SPR(-1, -1, first.data(), 0, 0, second.data()), 6);
    const auto full = solid(12, 12, 9);
    EXPECT_EQ(COLLIDE_SPR(-1, -1, full.data(), 0, 0, second.data()), 5);
    // Several touching positions in one row: the leftmost.
    EXPECT_EQ(COLLIDE_SPR(0, 3, solid(5, 1, 1).data(), 0, 0, second.data()), 6);
    EXPECT_EQ(COLLIDE_SPR(1, 3, solid(4, 1, 1).data(), 0, 0, second.data()), 7);
}

// The walk as plainly as it can be said, one position at a time, for the tests below.
std::int32_t reference_spr(int x1, int y1, const std::vector<std::uint8_t>& a, int x2, int y2,
                           const std::vector<std::uint8_t>& b) {
    const int w1 = platform::image_width(a.data()), h1 = platform::image_height(a.data());
    const int w2 = platform::image_width(b.data()), h2 = platform::image_height(b.data());
    for (int y = 0; y < h2; ++y)
        for (int x = 0; x < w2; ++x) {
            const int ax = x2 + x - x1, ay = y2 + y - y1;
            if (ax < 0 || ay < 0 || ax >= w1 || ay >= h1) continue;
            const std::uint8_t p = a[4 + static_cast<std::size_t>(ay * w1 + ax)];
            const std::uint8_t q = b[4 + static_cast<std::size_t>(y * w2 + x)];
            if (p != 0 && q != 0) return q;
        }
    return 0;
}

// A w x h image, about one pixel in `one_in` solid, from a fixed sequence.
std::vector<std::uint8_t> speckled(int w, int h, int one_in, std::uint32_t& seed) {
    std::vector<std::uint8_t> b(platform::image_bytes(w, h));
    platform::write_image_header(b.data(), w, h);
    for (std::size_t i = 4; i < b.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const bool on = (seed >> 16) % static_cast<std::uint32_t>(one_in) == 0;
        b[i] = on ? static_cast<std::uint8_t>(1 + (seed >> 8) % 255) : 0;
    }
    return b;
}

TEST(CollideSpr, MatchesThePositionByPositionWalkForEveryOverlapWidth) {
    // Overlap rows of 1 to 40 pixels are read in steps of 16 or two halves of 8; sparse
    // images put the first touch anywhere in a row, or nowhere.
    std::uint32_t seed = 99;
    int touching = 0, tried = 0;
    for (int w1 = 1; w1 <= 40; w1 += 3)
        for (int w2 : {5, 9, 17, 33, 41}) {
            const auto a = speckled(w1, 6, 7, seed);
            const auto b = speckled(w2, 5, 9, seed);
            for (int dy = -6; dy <= 5; ++dy)
                for (int dx = -w1; dx <= w2; ++dx) {
                    const std::int32_t want = reference_spr(dx, dy, a, 0, 0, b);
                    ASSERT_EQ(COLLIDE_SPR(dx + 50, dy - 20, a.data(), 50, -20, b.data()), want)
                        << w1 << " over " << w2 << " at " << dx << "," << dy;
                    touching += want != 0;
                    ++tried;
                }
        }
    EXPECT_GT(touching, tried / 10);  // both outcomes well represented
    EXPECT_LT(touching, tried * 9 / 10);
}

class CollideLayer : public GuardedPage {
protected:
    std::uint8_t background(int, int) const override { return 0; }
    void dot(int x, int y, std::uint8_t c) { SCREEN_BUFFER_PTR[y * PAGE_W + x] = c; }
    void fill(std::uint8_t c) { std::fill(SCREEN_BUFFER_PTR, SCREEN_BUFFER_PTR + PAGE_W * PAGE_H, c); }
};

TEST_F(CollideLayer, AnEmptyPageTouchesNothing) {
    const auto a = solid(30, 30, 4);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-10, -10}, {300, 220}, {145, 100}})
        EXPECT_EQ(COLLIDE_LAYER(x, y, a.data()), 0);
}

TEST_F(CollideLayer, OnlyThePartOnThePageIsTested) {
    dot(0, 0, 7);
    // Solid only in the 5 columns and rows that lie off the page at (-5, -5): no touch.
    std::vector<std::string> rows(10, std::string(10, '.'));
    for (int i = 0; i < 10; ++i) rows[0][i] = rows[i][0] = rows[4][i] = rows[i][4] = '1';
    EXPECT_EQ(COLLIDE_LAYER(-5, -5, picture(rows).data()), 0);
    rows[5][5] = '1';
    EXPECT_EQ(COLLIDE_LAYER(-5, -5, picture(rows).data()), 7);

    fill(9);
    const auto a = solid(10, 10, 1);
    const std::vector<std::pair<int, int>> off = {{320, 0}, {0, 240}, {-10, 50}, {50, -10}, {INT32_MIN, INT32_MAX}};
    for (const auto& [x, y] : off)
        EXPECT_EQ(COLLIDE_LAYER(x, y, a.data()), 0) << x << "," << y;
    EXPECT_EQ(COLLIDE_LAYER(319, 239, a.data()), 9);
}

TEST_F(CollideLayer, AnswersWithThePagesColourAtTheFirstTouchAndSeesTheWholePage) {
    platform::write_image_header(SCREEN_BUFFER, 100, 50);  // the page is 320x240 whatever it says
    dot(12, 237, 5);  // in the status rows: the page is 240 high whatever it shows there
    dot(14, 236, 6);
    dot(11, 237, 8);
    const auto a = solid(10, 10, 1);
    EXPECT_EQ(COLLIDE_LAYER(10, 232, a.data()), 6);
    EXPECT_EQ(COLLIDE_LAYER(10, 237, a.data()), 8);
    EXPECT_EQ(COLLIDE_LAYER(12, 237, a.data()), 5);
    EXPECT_EQ(COLLIDE_LAYER(10, 237, nullptr), 0);
    dot(315, 120, 2);
    EXPECT_EQ(COLLIDE_LAYER(310, 118, a.data()), 2);
}

// ---- resolution -------------------------------------------------------------------------------

class Collide : public GuardedPage {
protected:
    void SetUp() override {
        GuardedPage::SetUp();
        init();
    }
    void TearDown() override {
        obj.DESTROY();
        ship.DESTROY();
        GuardedPage::TearDown();
    }
    // A fresh manager, ship and page, for each case of a table.
    void start_over() {
        obj.DESTROY();
        ship.DESTROY();
        obj = OBJECTTYPE{};
        ship = SHIPTYPE{};
        reset();
        init();
    }
    void init() {
        init_objects(obj, 8, 2);
        init_ship(ship);
        ship.M_X = 100.0f;
        ship.M_Y = 100.0f;
        ship.M_COUNTER = 0;
        ship.M_DRAW_MODE = 0;
    }
    std::uint8_t background(int, int) const override { return 0; }

    // A small enemy of `kind` at (x, y), started as the placer would.
    ENEMYTYPE& enemy(int i, int kind, float x, float y) {
        ENEMYTYPE& e = obj.PS_ENEMIES[static_cast<std::size_t>(i)];
        e.M_ACTION = kind;
        e.INIT(16, 5);
        e.M_X = x;
        e.M_Y = y;
        e.M_FRAME = 0;
        return e;
    }
    SHOTTYPE& shot(int n, float x, float y, int energy) {
        SHOTTYPE& s = ship.PS_SHOTS[static_cast<std::size_t>(n)];
        s.M_ACTIVE = -1;
        s.M_X = x;
        s.M_Y = y;
        s.M_XV = 8.0f;
        s.M_START_FRAME = 16;
        s.M_FRAME = 0;
        s.M_ENERGY = energy;
        s.M_DEATH_ID = 1;
        return s;
    }
    BULLETTYPE& bullet(int i, int x, int y) {
        BULLETTYPE& b = obj.PS_BULLETS[static_cast<std::size_t>(i)];
        b.INIT(x, y, 1);
        b.M_XV = 1.0f;
        b.M_YV = 1.0f;
        return b;
    }
    MAINENEMYTYPE& main_enemy(int i, float x, float y, bool followers) {
        MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(i)];
        make_main_enemy(m, x, y, followers);
        // Followers 20 pixels apart along row 180, away from everything else.
        for (std::size_t j = 0; j < m.PS_FOLLOWERS.size(); ++j) {
            m.PS_FOLLOWERS[j].M_X = static_cast<float>(j) * 2.5f;
            m.PS_FOLLOWERS[j].M_Y = 180.0f;
        }
        return m;
    }
    void collide() { COLLIDE_DO_COLLISION(ship, obj, level); }
    void collide_layer() { COLLIDE_DO_COLLISION_LAYER(ship, obj, level); }
    int explosions() const {
        int n = 0;
        for (const EXPLOSIONTYPE& ex : obj.PS_EXPLOSIONS) n += ex.M_ACTIVE != 0;
        return n;
    }
    const EXPLOSIONTYPE& explosion(int i) const { return obj.PS_EXPLOSIONS[static_cast<std::size_t>(i)]; }

    OBJECTTYPE obj;
    SHIPTYPE ship;
    LEVELTYPE level;
};

TEST_F(Collide, TheShipIsTestedOnlyWhenItsCounterIsZeroOrLessAtTheStart) {
    const struct { int counter; bool tested; } cases[] = {{1, false}, {180, false}, {0, true}, {-4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        start_over();
        ship.M_COUNTER = c.counter;
        enemy(0, 2, 104.0f, 102.0f);
        BULLETTYPE& b = bullet(0, 101, 101);
        MAINENEMYTYPE& m = main_enemy(0, 300.0f, 10.0f, false);
        NBARRAGE::BULLET_TYPE& cb = fly_cannon_bullet(m, 1, 5, 108.0f, 104.0f);
        collide();
        // Untouchable, it lets bullets pass over it; they stay in flight.
        EXPECT_EQ(ship.M_ENERGY, c.tested ? 128 - 10 - 15 - 10 : 128);
        EXPECT_EQ(ship.M_COUNTER, c.tested ? 180 : c.counter);
        EXPECT_EQ(b.M_ACTIVE, c.tested ? 0 : -1);
        EXPECT_EQ(cb.ACTIVE, c.tested ? 0 : -1);

        // The scenery test follows the same rule.
        start_over();
        ship.M_COUNTER = c.counter;
        SCREEN_BUFFER_PTR[102 * PAGE_W + 104] = 3;
        collide_layer();
        EXPECT_EQ(ship.M_ENERGY, c.tested ? 128 - 50 : 128);
    }
}

TEST_F(Collide, TheShipLosesEveryContactsAmountInOneFrameAndEnemiesStay) {
    ENEMYTYPE& straight = enemy(3, 2, 95.0f, 98.0f);
    ENEMYTYPE& wave = enemy(9, 1, 105.0f, 103.0f);
    enemy(10, 3, 110.0f, 100.0f);  // one pixel clear of the ship's right edge (109)
    collide();
    EXPECT_EQ(ship.M_ENERGY, 128 - 10 - 20);
    EXPECT_EQ(ship.M_COUNTER, 180);
    EXPECT_EQ(ship.M_DRAW_MODE, 4);
    EXPECT_EQ(straight.M_ENERGY, 10);
    EXPECT_EQ(wave.M_ACTIVE, -1);
    EXPECT_EQ(explosions(), 0);
}

TEST_F(Collide, BulletsThatHitTheShipAreFreedWithTheirExplosions) {
    BULLETTYPE& b = bullet(6, 109, 105);  // the ship's last pixel column and row
    b.M_XV = 3.0f;
    b.M_YV = -1.0f;
    MAINENEMYTYPE& m = main_enemy(2, 300.0f, 10.0f, false);
    fly_cannon_bullet(m, 0, 9, 99.0f, 99.0f);
    fly_cannon_bullet(m, 1, 0, 200.0f, 99.0f);  // clear of the ship
    collide();
    EXPECT_EQ(ship.M_ENERGY, 128 - 10 - 15);
    EXPECT_EQ(b.M_ACTIVE, 0);
    EXPECT_EQ(m.P_CANNONS[1].P_BULLETS[0].ACTIVE, -1);
    ASSERT_EQ(explosions(), 2);
    // Cannon bullets come before enemy bullets.
    EXPECT_EQ(explosion(0).M_X, 99.0f);
    EXPECT_EQ(explosion(0).M_XV, -1.0f);
    EXPECT_EQ(explosion(1).M_X, 109.0f);
    EXPECT_EQ(explosion(1).M_ACTION, 1);
    EXPECT_EQ(explosion(1).M_XV, 1.5f);
    EXPECT_EQ(explosion(1).M_YV, -0.5f);
}

TEST_F(Collide, AMainEnemysBodyAndItsDrawnFollowersCostTheShipItsMaxEnergy) {
    const struct { float x, y, body_x, body_y; int loss; } cases[] = {
        {100.0f, 100.0f, 100.0f, 100.0f, 30},  // under the body
        {20.0f, 180.0f, 300.0f, 10.0f, 30},    // on follower 8
        {20.0f, 180.0f, 20.0f, 180.0f, 60},    // on the body and follower 8: both count
        {10.0f, 178.0f, 300.0f, 10.0f, 0},     // on follower 4 only: not one of the drawn ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        start_over();
        main_enemy(5, c.body_x, c.body_y, true);
        ship.M_X = c.x;
        ship.M_Y = c.y;
        collide();
        EXPECT_EQ(ship.M_ENERGY, 128 - c.loss);
    }
}

TEST_F(Collide, AShotOverTwoEnemiesDamagesBothAndPuffsTwice) {
    ENEMYTYPE& a = enemy(0, 1, 50.0f, 50.0f);
    ENEMYTYPE& b = enemy(1, 3, 53.0f, 51.0f);
    SHOTTYPE& s = shot(7, 52.0f, 52.0f, 2);
    collide();
    EXPECT_EQ(s.M_ACTIVE, 0);
    EXPECT_EQ(a.M_ENERGY, 18);
    EXPECT_EQ(b.M_ENERGY, 18);
    EXPECT_EQ(a.M_DRAW_MODE, 1);
    EXPECT_EQ(b.M_DRAW_MODE, 1);
    ASSERT_EQ(explosions(), 2);
    for (int i : {0, 1}) {
        EXPECT_EQ(explosion(i).M_X, 52.0f);
        EXPECT_EQ(explosion(i).M_ACTION, 1);
        EXPECT_EQ(explosion(i).M_XV, 1.0f);
    }
}

TEST_F(Collide, AShotWearsAStraightFlyerDownOrDestroysIt) {
    const struct { int energy; int left; bool destroyed; } cases[] = {
        {2, 8, false}, {9, 1, false}, {10, 0, true}, {12, -2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.energy);
        start_over();
        ENEMYTYPE& e = enemy(4, 2, 60.0f, 70.0f);
        e.M_XV = -0.75f;
        shot(0, 58.0f, 75.0f, c.energy);
        collide();
        EXPECT_EQ(e.M_ENERGY, c.left);
        EXPECT_EQ(e.M_ACTIVE, c.destroyed ? 0 : -1);
        ASSERT_EQ(explosions(), c.destroyed ? 2 : 1);
        EXPECT_EQ(explosion(0).M_ACTION, 1);  // the shot's puff first
        if (c.destroyed) {
            EXPECT_EQ(explosion(1).M_ACTION, 2);  // the straight flyer's own kind
            EXPECT_EQ(explosion(1).M_X, 60.0f);
            EXPECT_EQ(explosion(1).M_XV, -0.75f);
        }
    }
}

TEST_F(Collide, AnEnemyHitByManyShotsFlashesForExactlyOneFrame) {
    ENEMYTYPE& e = enemy(2, 1, 200.0f, 60.0f);
    for (int n : {0, 16, 33}) shot(n, 201.0f + n / 16, 62.0f, n < 16 ? 2 : 1);
    collide();
    EXPECT_EQ(e.M_ENERGY, 20 - 2 - 1 - 1);
    EXPECT_EQ(explosions(), 3);
    obj.DRAW_ALL();
    EXPECT_EQ(SCREEN_BUFFER_PTR[60 * PAGE_W + 200], 15);
    obj.DRAW_ALL();
    EXPECT_EQ(SCREEN_BUFFER_PTR[60 * PAGE_W + 200], colour_of(e.M_START_FRAME));
}

TEST_F(Collide, ADestroyedMainEnemyHandsOnItsBulletsAndBurstsWithItsFollowers) {
    MAINENEMYTYPE& m = main_enemy(3, 150.0f, 40.0f, true);
    m.M_ENERGY = 2;
    fly_cannon_bullet(m, 0, 1, 20.0f, 20.0f);
    fly_cannon_bullet(m, 1, 63, 30.0f, 25.0f);
    shot(2, 152.0f, 44.0f, 2);
    shot(3, 154.0f, 44.0f, 2);  // the main enemy is gone when this one comes
    collide();
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_EQ(m.M_ACTION, 1023);
    EXPECT_TRUE(m.P_CANNONS.empty());
    EXPECT_EQ(obj.PS_BULLETS[0].M_X, 20.0f);
    EXPECT_EQ(obj.PS_BULLETS[1].M_X, 30.0f);
    EXPECT_EQ(obj.PS_BULLETS[1].M_MAX_ENERGY, 15);
    EXPECT_EQ(ship.PS_SHOTS[3].M_ACTIVE, -1);
    // The shot's puff, the body's explosion and 16 follower pieces.
    EXPECT_EQ(explosions(), 1 + 1 + 16);
    EXPECT_EQ(explosion(1).M_ACTION, 5);
    EXPECT_EQ(explosion(1).M_X, 150.0f);
    EXPECT_EQ(explosion(2).M_ACTION, 2);
}

TEST_F(Collide, AShotFreedOnASmallEnemyStillMeetsTheMainEnemyAfterIt) {
    // The shot covers a small enemy and, further on in the loop, a main enemy's body or one
    // of its followers: freed by the first, it is tested against the second all the same.
    for (const bool body : {true, false}) {
        SCOPED_TRACE(body ? "body" : "follower");
        start_over();
        ENEMYTYPE& e = enemy(0, 1, 40.0f, 178.0f);
        MAINENEMYTYPE& m = main_enemy(0, body ? 42.0f : 300.0f, body ? 178.0f : 10.0f, true);
        SHOTTYPE& s = shot(5, 42.0f, 181.0f, 2);  // over follower 16 (x 40) as well
        collide();
        EXPECT_EQ(s.M_ACTIVE, 0);
        EXPECT_EQ(e.M_ENERGY, 18);
        EXPECT_EQ(m.M_ENERGY, body ? 28 : 30);
        // Its puff for the small enemy, for the body, for the follower.
        EXPECT_EQ(explosions(), body ? 3 : 2);
        for (int i = 0; i < explosions(); ++i) EXPECT_EQ(explosion(i).M_X, 42.0f) << i;
    }
}

TEST_F(Collide, AShotThatDestroysAMainEnemyIsStillStoppedByItsFollowers) {
    MAINENEMYTYPE& m = main_enemy(1, 150.0f, 40.0f, true);
    m.M_ENERGY = 2;
    m.PS_FOLLOWERS[8].M_X = 151.0f;  // a drawn follower over the body
    m.PS_FOLLOWERS[8].M_Y = 42.0f;
    SHOTTYPE& s = shot(0, 152.0f, 44.0f, 2);
    collide();
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_EQ(s.M_ACTIVE, 0);
    // The shot's puff, the body's explosion, 16 follower pieces, and the shot's second puff
    // on follower 8.
    ASSERT_EQ(explosions(), 1 + 1 + 16 + 1);
    EXPECT_EQ(explosion(1).M_ACTION, 5);
    EXPECT_EQ(explosion(18).M_ACTION, 1);
    EXPECT_EQ(explosion(18).M_X, 152.0f);
    EXPECT_EQ(explosion(18).M_Y, 44.0f);
}

TEST_F(Collide, OnlyTheCannonsAMainEnemyCountsTakePart) {
    // Two cannons made, one counted: the second's bullets are not drawn, tested or copied.
    MAINENEMYTYPE& m = main_enemy(2, 300.0f, 10.0f, false);
    m.M_NUM_CANNONS = 1;
    fly_cannon_bullet(m, 0, 0, 20.0f, 20.0f);
    NBARRAGE::BULLET_TYPE& over_ship = fly_cannon_bullet(m, 1, 0, 104.0f, 102.0f);
    NBARRAGE::BULLET_TYPE& on_wall = fly_cannon_bullet(m, 1, 1, 50.0f, 150.0f);
    SCREEN_BUFFER_PTR[150 * PAGE_W + 50] = 4;
    collide_layer();
    collide();
    EXPECT_EQ(ship.M_ENERGY, 128);
    EXPECT_EQ(over_ship.ACTIVE, -1);
    EXPECT_EQ(on_wall.ACTIVE, -1);
    EXPECT_EQ(explosions(), 0);
    obj.DRAW_ALL();
    EXPECT_EQ(SCREEN_BUFFER_PTR[20 * PAGE_W + 20], colour_of(9));
    EXPECT_EQ(SCREEN_BUFFER_PTR[102 * PAGE_W + 104], 0);
    obj.COPY_BULLETS(m);
    EXPECT_EQ(obj.PS_BULLETS[0].M_ACTIVE, -1);
    EXPECT_EQ(obj.PS_BULLETS[0].M_X, 20.0f);
    EXPECT_EQ(obj.PS_BULLETS[1].M_ACTIVE, 0);
}

TEST_F(Collide, FollowersStopShotsAndTakeNoDamage) {
    MAINENEMYTYPE& m = main_enemy(0, 250.0f, 10.0f, true);
    SHOTTYPE& s = shot(20, 41.0f, 182.0f, 1);  // on follower 16 (x 40)
    collide();
    EXPECT_EQ(s.M_ACTIVE, 0);
    EXPECT_EQ(m.M_ENERGY, 30);
    EXPECT_EQ(m.M_DRAW_MODE, 0);
    EXPECT_EQ(explosions(), 1);
    EXPECT_EQ(explosion(0).M_X, 41.0f);
}

TEST_F(Collide, MissilesHitLikeShotsWithTheirOwnExplosion) {
    ENEMYTYPE& e = enemy(0, 3, 80.0f, 30.0f);
    HOMINGTYPE& h = ship.PS_HOMING[4];
    h.M_ACTIVE = -1;
    h.M_X = 82.0f;
    h.M_Y = 32.0f;
    h.M_XV = 4.0f;
    h.M_START_FRAME = 20;
    h.M_ENERGY = 20;
    h.M_DEATH_ID = 1;
    ship.PS_HOMING[16] = h;  // the seventeenth slot is never used
    collide();
    EXPECT_EQ(h.M_ACTIVE, 0);
    EXPECT_EQ(e.M_ACTIVE, 0);
    ASSERT_EQ(explosions(), 2);
    EXPECT_EQ(explosion(0).M_XV, 0.5f);
    EXPECT_EQ(explosion(1).M_ACTION, 4);
    EXPECT_EQ(ship.PS_HOMING[16].M_ACTIVE, -1);
}

TEST_F(Collide, TheSceneryCostsFiftyOncePerHitState) {
    SCREEN_BUFFER_PTR[105 * PAGE_W + 109] = 3;
    collide_layer();
    EXPECT_EQ(ship.M_ENERGY, 78);
    EXPECT_EQ(ship.M_COUNTER, 180);
    EXPECT_EQ(ship.M_DRAW_MODE, 4);
    collide_layer();
    EXPECT_EQ(ship.M_ENERGY, 78);
    ship.M_COUNTER = 0;
    ship.M_X = 110.0f;  // just clear of it
    collide_layer();
    EXPECT_EQ(ship.M_ENERGY, 78);
}

TEST_F(Collide, TheSceneryFreesShotsAndBulletsButNotMissilesOrEnemies) {
    std::fill(SCREEN_BUFFER_PTR + 150 * PAGE_W, SCREEN_BUFFER_PTR + 160 * PAGE_W, 4);  // a floor
    ship.M_Y = 20.0f;
    SHOTTYPE& s = shot(40, 30.0f, 149.0f, 2);
    SHOTTYPE& high = shot(41, 30.0f, 147.0f, 2);
    BULLETTYPE& b = bullet(9, 60, 159);
    MAINENEMYTYPE& m = main_enemy(1, 300.0f, 10.0f, false);
    NBARRAGE::BULLET_TYPE& cb = fly_cannon_bullet(m, 1, 2, 90.0f, 152.0f);
    HOMINGTYPE& h = ship.PS_HOMING[0];
    h.M_ACTIVE = -1, h.M_X = 120.0f, h.M_Y = 152.0f, h.M_START_FRAME = 20;
    ENEMYTYPE& e = enemy(0, 2, 140.0f, 150.0f);
    collide_layer();
    EXPECT_EQ(ship.M_ENERGY, 128);
    EXPECT_EQ(s.M_ACTIVE, 0);
    EXPECT_EQ(high.M_ACTIVE, -1);
    EXPECT_EQ(cb.ACTIVE, 0);
    EXPECT_EQ(b.M_ACTIVE, 0);
    EXPECT_EQ(h.M_ACTIVE, -1);
    EXPECT_EQ(e.M_ACTIVE, -1);
    // In loop order: the shot's puff, the cannon bullet's, the enemy bullet's.
    ASSERT_EQ(explosions(), 3);
    EXPECT_EQ(explosion(0).M_X, 30.0f);
    EXPECT_EQ(explosion(1).M_X, 90.0f);
    EXPECT_EQ(explosion(2).M_X, 60.0f);
    EXPECT_EQ(explosion(2).M_XV, 0.5f);
}

// ---- the resolution against its plain statement ------------------------------------------------

// The rules as plainly as they can be said: every record read when the loop reaches it, every
// pair put to the pixel test alone, every explosion started through the plain search from
// slot 0. The routines take the enemy side's shapes once per call, skip pairs whose boxes
// are apart and search the explosion pool on from where the last start left it; a random
// crowd shows that none of it changes an outcome.
struct PlainRules {
    SHIPTYPE& ship;
    OBJECTTYPE& obj;

    static std::int32_t at(float v) { return num::round_even(v); }
    bool touch(float x1, float y1, const std::uint8_t* a, float x2, float y2, const std::uint8_t* b) const {
        return COLLIDE_SPR(at(x1), at(y1), a, at(x2), at(y2), b) != 0;
    }
    const std::uint8_t* look(const IMAGETYPE& store, std::int32_t n) const { return OBJECT_IMAGE(store, n); }
    const std::uint8_t* follower_look(const MAINENEMYTYPE& m) const {
        return look(obj.S_IMAGE, m.PS_FOLLOWERS[0].M_START_FRAME + m.PS_FOLLOWERS[0].M_FRAME);
    }
    void hit(std::int32_t damage) const {
        ship.M_DRAW_MODE = 4;
        ship.M_COUNTER = 180;
        ship.M_ENERGY = ship.M_ENERGY - damage;
    }
    template <class Visit>
    void cannon_bullets(Visit visit) const {
        for (int i = 0; i < OBJECT_MAIN_ENEMY_COUNT; ++i) {
            MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(i)];
            if (m.M_ACTIVE == 0) continue;
            for (int j = 0; j < m.M_NUM_CANNONS; ++j)
                for (int k = 0; k < m.P_CANNONS[static_cast<std::size_t>(j)].MAXBULLET; ++k) {
                    NBARRAGE::BULLET_TYPE& b = m.P_CANNONS[static_cast<std::size_t>(j)].P_BULLETS[static_cast<std::size_t>(k)];
                    if (b.ACTIVE != 0) visit(i, j, k, b);
                }
        }
    }

    void collision() const {
        if (ship.M_COUNTER <= 0) {
            const std::uint8_t* s = look(ship.S_IMAGE_COLLIDE, 0);
            const float x = ship.M_X, y = ship.M_Y;
            for (ENEMYTYPE& e : obj.PS_ENEMIES)
                if (e.M_ACTIVE != 0 && touch(x, y, s, e.M_X, e.M_Y, look(obj.S_IMAGE, e.M_START_FRAME + e.M_FRAME)))
                    hit(e.M_MAX_ENERGY);
            for (MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES) {
                if (m.M_ACTIVE == 0) continue;
                if (touch(x, y, s, m.M_X, m.M_Y, look(obj.S_IMAGE, m.M_START_FRAME + m.M_FRAME))) hit(m.M_MAX_ENERGY);
                if (m.M_HAS_FOLLOWERS == -1)
                    for (int j = 0; j < 128; j += 8)
                        if (touch(x, y, s, m.PS_FOLLOWERS[j].M_X, m.PS_FOLLOWERS[j].M_Y, follower_look(m)))
                            hit(m.M_MAX_ENERGY);
            }
            cannon_bullets([&](int i, int j, int k, NBARRAGE::BULLET_TYPE& b) {
                if (!touch(x, y, s, b.X, b.Y, look(obj.S_IMAGE_BULLET, b.MINFRAME + b.FRAME))) return;
                hit(b.ENERGY);
                obj.START_TURRET_BEXPLOSION(i, j, k);
                b.ACTIVE = 0;
            });
            for (int i = 0; i < OBJECT_BULLET_COUNT; ++i) {
                BULLETTYPE& b = obj.PS_BULLETS[static_cast<std::size_t>(i)];
                if (b.M_ACTIVE == 0 || !touch(x, y, s, b.M_X, b.M_Y, look(obj.S_IMAGE_BULLET, b.M_START_FRAME + b.M_FRAME)))
                    continue;
                hit(b.M_MAX_ENERGY);
                obj.START_EXPLOSION(ship, i, TAG_BULLET);
                b.M_ACTIVE = 0;
            }
        }
        for (int n = 0; n < SHIP_SHOT_COUNT; ++n)
            if (ship.PS_SHOTS[static_cast<std::size_t>(n)].M_ACTIVE != 0)
                projectile(ship.PS_SHOTS[static_cast<std::size_t>(n)], n, TAG_SHOT);
        for (int n = 0; n < SHIP_HOMING_USED; ++n)
            if (ship.PS_HOMING[static_cast<std::size_t>(n)].M_ACTIVE != 0)
                projectile(ship.PS_HOMING[static_cast<std::size_t>(n)], n, TAG_HOMING);
    }
    template <class Projectile>
    void projectile(Projectile& p, int n, int tag) const {
        const std::uint8_t* s = look(ship.S_IMAGE, p.M_START_FRAME + p.M_FRAME);
        for (int k = 0; k < OBJECT_ENEMY_COUNT; ++k) {
            ENEMYTYPE& e = obj.PS_ENEMIES[static_cast<std::size_t>(k)];
            if (e.M_ACTIVE == 0 || !touch(p.M_X, p.M_Y, s, e.M_X, e.M_Y, look(obj.S_IMAGE, e.M_START_FRAME + e.M_FRAME)))
                continue;
            p.M_ACTIVE = 0;
            obj.START_EXPLOSION(ship, n, tag);
            e.M_ENERGY = e.M_ENERGY - p.M_ENERGY;
            e.M_DRAW_MODE = 1;
            if (e.M_ENERGY <= 0) {
                e.M_ACTIVE = 0;
                obj.START_EXPLOSION(ship, k, TAG_ENEMY);
            }
        }
        for (int k = 0; k < OBJECT_MAIN_ENEMY_COUNT; ++k) {
            MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(k)];
            if (m.M_ACTIVE == 0) continue;
            if (touch(p.M_X, p.M_Y, s, m.M_X, m.M_Y, look(obj.S_IMAGE, m.M_START_FRAME + m.M_FRAME))) {
                p.M_ACTIVE = 0;
                obj.START_EXPLOSION(ship, n, tag);
                m.M_ENERGY = m.M_ENERGY - p.M_ENERGY;
                m.M_DRAW_MODE = 1;
                if (m.M_ENERGY <= 0) {
                    obj.COPY_BULLETS(m);
                    m.CLEARED();
                    obj.START_EXPLOSION(ship, k, TAG_MAIN_ENEMY);
                }
            }
            if (m.M_HAS_FOLLOWERS == -1)
                for (int j = 0; j < 128; j += 8)
                    if (touch(p.M_X, p.M_Y, s, m.PS_FOLLOWERS[j].M_X, m.PS_FOLLOWERS[j].M_Y, follower_look(m))) {
                        p.M_ACTIVE = 0;
                        obj.START_EXPLOSION(ship, n, tag);
                    }
        }
    }

    bool scenery(float x, float y, const std::uint8_t* image) const { return COLLIDE_LAYER(at(x), at(y), image) != 0; }
    void collision_layer() const {
        if (ship.M_COUNTER <= 0 && scenery(ship.M_X, ship.M_Y, look(ship.S_IMAGE_COLLIDE, 0))) hit(50);
        for (int n = 0; n < SHIP_SHOT_COUNT; ++n) {
            SHOTTYPE& s = ship.PS_SHOTS[static_cast<std::size_t>(n)];
            if (s.M_ACTIVE == 0 || !scenery(s.M_X, s.M_Y, look(ship.S_IMAGE, s.M_START_FRAME + s.M_FRAME))) continue;
            s.M_ACTIVE = 0;
            obj.START_EXPLOSION(ship, n, TAG_SHOT);
        }
        cannon_bullets([&](int i, int j, int k, NBARRAGE::BULLET_TYPE& b) {
            if (!scenery(b.X, b.Y, look(obj.S_IMAGE_BULLET, b.MINFRAME + b.FRAME))) return;
            obj.START_TURRET_BEXPLOSION(i, j, k);
            b.ACTIVE = 0;
        });
        for (int i = 0; i < OBJECT_BULLET_COUNT; ++i) {
            BULLETTYPE& b = obj.PS_BULLETS[static_cast<std::size_t>(i)];
            if (b.M_ACTIVE == 0 || !scenery(b.M_X, b.M_Y, look(obj.S_IMAGE_BULLET, b.M_START_FRAME + b.M_FRAME))) continue;
            b.M_ACTIVE = 0;
            obj.START_EXPLOSION(ship, i, TAG_BULLET);
        }
    }
};

// A crowd made from a seed: everything within a small patch of the page, so that contacts are
// many and mixed; images of many sizes with holes; pools from nearly empty to full.
struct Crowd {
    OBJECTTYPE obj;
    SHIPTYPE ship;
    std::uint32_t state;
    int corner;  // where the patch lies: at the page's top left, or over its bottom right corner

    Crowd(std::uint32_t seed, int corner_) : state(seed), corner(corner_) {
        obj.INIT();
        ship.INIT();
        shapes(obj.S_IMAGE, 40);
        shapes(obj.S_IMAGE_BULLET, 12);
        shapes(obj.S_IMAGE_EXPLODE, 4);
        shapes(ship.S_IMAGE, 24);
        shapes(ship.S_IMAGE_COLLIDE, 1);
        const int live_one_in = 1 + next(4);  // 1: every slot live
        auto live = [&] { return next(live_one_in) == 0; };
        ship.M_X = place(), ship.M_Y = place();
        ship.M_XV = 1.5f;
        ship.M_COUNTER = next(4) == 0 ? 1 : 0;
        ship.M_ENERGY = 128;
        for (ENEMYTYPE& e : obj.PS_ENEMIES) {
            if (!live()) continue;
            e.M_ACTIVE = next(8) == 0 ? 3 : -1;  // anything but 0 is live
            e.M_X = place(), e.M_Y = place(), e.M_XV = -0.5f;
            e.M_ENERGY = 1 + next(6);
            e.M_MAX_ENERGY = 5 + next(20);
            e.M_START_FRAME = next(30), e.M_FRAME = next(3);
            e.M_DEATH_ID = next(8);
        }
        for (MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES) {
            if (next(3) == 0) continue;
            make_main_enemy(m, place(), place(), next(2) == 0);
            m.M_NUM_CANNONS = next(3);
            m.M_ENERGY = 1 + next(8);
            m.M_START_FRAME = next(30);
            m.M_DEATH_ID = next(8);
            m.PS_FOLLOWERS[0].M_START_FRAME = next(30);
            for (FOLLOWERTYPE& f : m.PS_FOLLOWERS) f.M_X = place(), f.M_Y = place();
            for (NBARRAGE::TURRET_TYPE& c : m.P_CANNONS)
                for (std::size_t k = 0; k < c.P_BULLETS.size(); ++k)
                    if (next(3) == 0) {
                        NBARRAGE::BULLET_TYPE& b = fly_cannon_bullet(m, static_cast<int>(&c - m.P_CANNONS.data()),
                                                                     static_cast<int>(k), place(), place());
                        b.MINFRAME = next(10), b.ENERGY = 1 + next(20), b.DEATH_ID = next(8);
                    }
        }
        for (BULLETTYPE& b : obj.PS_BULLETS) {
            if (!live()) continue;
            b.INIT(0, 0, 1);
            b.M_X = place(), b.M_Y = place(), b.M_XV = 0.75f, b.M_YV = -1.0f;
            b.M_START_FRAME = next(12), b.M_MAX_ENERGY = 1 + next(20), b.M_DEATH_ID = next(8);
        }
        for (EXPLOSIONTYPE& ex : obj.PS_EXPLOSIONS)
            if (live() || next(2) == 0) ex.INIT(-500.0f, -500.0f, 1);
        for (SHOTTYPE& s : ship.PS_SHOTS) {
            if (!live()) continue;
            s.M_ACTIVE = -1;
            s.M_X = place(), s.M_Y = place(), s.M_XV = 8.0f;
            s.M_START_FRAME = 16 + next(4), s.M_ENERGY = 1 + next(3), s.M_DEATH_ID = next(8);
        }
        for (HOMINGTYPE& h : ship.PS_HOMING) {
            if (!live()) continue;
            h.M_ACTIVE = -1;
            h.M_X = place(), h.M_Y = place(), h.M_XV = 4.0f, h.M_YV = 2.0f;
            h.M_START_FRAME = 20 + next(4), h.M_ENERGY = 1 + next(10), h.M_DEATH_ID = next(8);
        }
    }
    ~Crowd() {
        obj.DESTROY();
        ship.DESTROY();
    }
    int next(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
    // Half pixels now and then, to bring in the rounding; a few places off the page, and a few
    // crowded far away, where the box sieve clamps.
    float place() {
        if (next(40) == 0) return (next(2) == 0 ? 2e7f : -2e7f) + 2.0f * static_cast<float>(next(8));
        return static_cast<float>(corner + next(120) - 10) + (next(4) == 0 ? 0.5f : 0.0f);
    }
    // Images 1x1 to 14x12, each pixel solid or a hole.
    void shapes(IMAGETYPE& store, int count) {
        store.P_DATA.clear();
        store.P_DATAINDEX.clear();
        for (int k = 0; k < count; ++k) {
            const int w = 1 + next(14), h = 1 + next(12), holes = 1 + next(4);
            store.P_DATAINDEX.push_back(fixture::append_image(store, w, h, [&](int, int) {
                return static_cast<std::uint8_t>(next(holes) == 0 ? 0 : 1 + next(255));
            }));
        }
        store.M_MAXINDEX = static_cast<std::uint32_t>(count - 1);
    }

    // Everything the resolution can change, as one text, so that a difference shows where.
    std::string outcome() const {
        std::ostringstream o;
        o << "ship " << ship.M_ENERGY << " " << ship.M_COUNTER << " " << ship.M_DRAW_MODE << "\nshots";
        for (const SHOTTYPE& s : ship.PS_SHOTS) o << " " << s.M_ACTIVE;
        o << "\nmissiles";
        for (const HOMINGTYPE& h : ship.PS_HOMING) o << " " << h.M_ACTIVE;
        for (const ENEMYTYPE& e : obj.PS_ENEMIES) o << "\nenemy " << e.M_ACTIVE << " " << e.M_ENERGY << " " << e.M_DRAW_MODE;
        for (const MAINENEMYTYPE& m : obj.PS_MAIN_ENEMIES) {
            o << "\nmain " << m.M_ACTIVE << " " << m.M_ENERGY << " " << m.M_DRAW_MODE << " " << m.P_CANNONS.size() << " ";
            for (const NBARRAGE::TURRET_TYPE& c : m.P_CANNONS)
                for (const NBARRAGE::BULLET_TYPE& b : c.P_BULLETS) o << (b.ACTIVE != 0 ? '+' : '.');
        }
        // Floats by their bits (quicker to write, and exact); explosions the call did not start
        // (all made at (-500, -500)) by their number alone.
        auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        for (const BULLETTYPE& b : obj.PS_BULLETS)
            if (b.M_ACTIVE != 0)
                o << "\nbullet " << &b - obj.PS_BULLETS.data() << " " << bits(b.M_X) << " " << bits(b.M_Y) << " "
                  << bits(b.M_XV) << " " << b.M_START_FRAME << " " << b.M_MAX_ENERGY << " " << b.M_DEATH_ID;
        int untouched = 0;
        for (const EXPLOSIONTYPE& ex : obj.PS_EXPLOSIONS) {
            if (ex.M_ACTIVE != 0 && ex.M_X == -500.0f && ex.M_Y == -500.0f) {
                ++untouched;
                continue;
            }
            if (ex.M_ACTIVE == 0 && ex.M_XV == 0.0f && ex.M_YV == 0.0f) continue;
            o << "\nexplosion " << &ex - obj.PS_EXPLOSIONS.data() << " " << ex.M_ACTIVE << " " << ex.M_ACTION << " "
              << bits(ex.M_X) << " " << bits(ex.M_Y) << " " << bits(ex.M_XV) << " " << bits(ex.M_YV);
        }
        o << "\nuntouched explosions " << untouched;
        return o.str();
    }
};

// The first line where two outcomes differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t line = 0, at = 0;
    while (at < a.size() && at < b.size()) {
        const std::size_t end_a = a.find('\n', at), end_b = b.find('\n', at);
        const std::string la = a.substr(at, end_a - at), lb = b.substr(at, end_b - at);
        if (la != lb) return (std::ostringstream() << "line " << line << ": " << la << " | plain: " << lb).str();
        if (end_a == std::string::npos || end_b == std::string::npos) break;
        at = end_a + 1;
        ++line;
    }
    return a == b ? "" : "lengths differ";
}

TEST_F(Collide, TheRoutinesSettleARandomCrowdAsThePlainRulesDo) {
    int changed = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        // Scenery in blobs over the patch, for the layer test.
        const int corner = seed % 3 == 0 ? 210 : 0;
        std::uint32_t r = seed;
        fixture::format_page(SCREEN_BUFFER);
        for (int blob = 0; blob < 12; ++blob) {
            r = r * 1103515245u + 12345u;
            const int x0 = corner + static_cast<int>(r >> 8) % 110, y0 = corner + static_cast<int>(r >> 16) % 110;
            for (int y = y0; y < y0 + 8 && y < PAGE_H; ++y)
                for (int x = x0; x < x0 + 1 + blob && x < PAGE_W; ++x)
                    SCREEN_BUFFER_PTR[y * PAGE_W + x] = static_cast<std::uint8_t>(1 + blob);
        }
        Crowd fast(seed, corner), plain(seed, corner);
        const std::string before = fast.outcome();
        COLLIDE_DO_COLLISION_LAYER(fast.ship, fast.obj, level);
        PlainRules{plain.ship, plain.obj}.collision_layer();
        ASSERT_EQ(first_difference(fast.outcome(), plain.outcome()), "") << "scenery";
        COLLIDE_DO_COLLISION(fast.ship, fast.obj, level);
        PlainRules{plain.ship, plain.obj}.collision();
        ASSERT_EQ(first_difference(fast.outcome(), plain.outcome()), "") << "contacts";
        changed += fast.outcome() != before;
    }
    EXPECT_GT(changed, 140);  // the crowds do meet
}

} // namespace
