// The entry routine's own rules: the random object map and the order of start-up, the counters
// of the frame loop, the order of its steps and the ship's destruction and return.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "platform/headless.h"
#include "platform/random.h"
#include "sound/sound.h"
#include "src/COLLIDE.h"
#include "src/main.h"
#include "src/numbers.h"

// Counts the allocations made through operator new and the releases through operator
// delete, to show that a frame makes none but a main enemy's cannons.
namespace {
std::atomic<long> allocations{0};
std::atomic<long> releases{0};
}
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    if (p != nullptr) releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

namespace {

// A level record with just the object map's shape, as start-up leaves it before the map is made.
struct ObjectMap {
    explicit ObjectMap(int width, std::uint32_t seed) {
        level.M_BAS_MAX_X = width;
        level.M_BAS_MAX_Y = 10;
        level.P_OBJ_MAP.assign(static_cast<std::size_t>(width) * 10 + 2, 0);
        platform::random_seed(seed);
        MAIN_GENERATE_OBJECT_MAP(level);
    }
    int at(int x, int y) const { return level.P_OBJ_MAP[static_cast<std::size_t>(y) * level.M_BAS_MAX_X + x]; }
    LEVELTYPE level;
};

bool is_main(int code) { return code >= 1024; }

} // namespace

TEST(ObjectMap, PlacesEnemiesOnlyWhereTheRulesAllow) {
    for (std::uint32_t seed : {1u, 2u, 77u, 4096u}) {
        const ObjectMap map(400, seed);
        int small = 0, plain_cells = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 400; ++x) {
                const int c = map.at(x, y);
                if (is_main(c)) {
                    // Main enemies: rows 3 to 5 only, in the columns of their kind.
                    EXPECT_TRUE(y >= 3 && y <= 5) << x << "," << y;
                    if (c == 1024) EXPECT_EQ(x % 16, 0);
                    else if (c == 1025) EXPECT_EQ(x % 8, 0);
                    else if (c == 1026) EXPECT_EQ(x % 25, 0);
                    else if (c == 1028) EXPECT_TRUE(x % 50 == 0 && y == 5);
                    else ADD_FAILURE() << "unknown code " << c;
                    continue;
                }
                EXPECT_TRUE(c >= 0 && c <= 4) << c;
                if (x % 32 == 0) {
                    EXPECT_EQ(c, 4) << "kamikaze column " << x << " row " << y;
                } else {
                    ++plain_cells;
                    small += c != 0;
                }
            }
        }
        // One cell in fifteen, give or take chance.
        EXPECT_NEAR(static_cast<double>(small) / plain_cells, 1.0 / 15, 0.02) << "seed " << seed;
    }
}

TEST(ObjectMap, ColumnZeroTakesEveryMainKindInOrder) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const ObjectMap map(64, seed);
        // 1028 always lands in row 5; only the later 1026 or 1025 can replace it there.
        const int row5 = map.at(0, 5);
        EXPECT_TRUE(row5 == 1028 || row5 == 1026 || row5 == 1025) << row5;
        // Row 6 is written again after the row-5 pass: whatever landed there is gone.
        EXPECT_EQ(map.at(0, 6), 4);
        for (int y : {0, 1, 2, 7, 8, 9}) EXPECT_EQ(map.at(0, y), 4);
    }
}

TEST(ObjectMap, TakesItsDrawsInTheirOrder) {
    // Two columns replayed from the raw draws. Column 0 meets every column test, column 1
    // none. Per cell the small-enemy draw and, only when it hits, the kind's draw; in row 5,
    // column 0, one row draw each for 1024, 1026 and 1025, none for 1028. The next draw
    // after the map must be the replay's next one, so no draw is added, left out or moved.
    auto draw = [](int n) { return static_cast<int>(platform::random_draw() * n); };
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        platform::random_seed(seed);
        std::array<std::array<int, 2>, 10> want{};
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 2; ++x) {
                const int kind = draw(15) == 0 ? draw(4) + 1 : 0;
                want[y][x] = x == 0 ? 4 : kind;  // column 0 is a kamikaze column
                if (y == 5 && x == 0) {
                    want[draw(4) + 3][0] = 1024;
                    want[5][0] = 1028;
                    want[draw(4) + 3][0] = 1026;
                    want[draw(4) + 3][0] = 1025;
                }
            }
        }
        const double next = platform::random_draw();
        const ObjectMap map(2, seed);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(map.at(x, y), want[y][x]) << x << "," << y;
        EXPECT_EQ(platform::random_draw(), next);
    }
}

TEST(ObjectMap, DependsOnTheSeedOnly) {
    const ObjectMap a(200, 99), b(200, 99), c(200, 100);
    EXPECT_EQ(a.level.P_OBJ_MAP, b.level.P_OBJ_MAP);
    EXPECT_NE(a.level.P_OBJ_MAP, c.level.P_OBJ_MAP);
}

// The frame loop has sent the ship through its return (whose values the ship test pins):
// a second return changes nothing of what the return sets.
static void expect_reentered(const SHIPTYPE& ship) {
    SHIPTYPE again = ship;
    SHIP_REENTER(again);
    EXPECT_EQ(ship.M_ACTIVE, again.M_ACTIVE);
    EXPECT_EQ(ship.M_X, again.M_X);
    EXPECT_EQ(ship.M_Y, again.M_Y);
    EXPECT_EQ(ship.M_ENERGY, again.M_ENERGY);
    EXPECT_EQ(ship.M_COUNTER, again.M_COUNTER);
    EXPECT_EQ(ship.M_CONTROL_MODE, again.M_CONTROL_MODE);
    EXPECT_EQ(ship.M_DRAW_MODE, again.M_DRAW_MODE);
}

// The frame loop on the real data, driven by hand.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_system(&sys);
        here = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(KESTREL_BINARY_DIR) / "data");
        game = std::make_unique<GAMETYPE>();
        MAIN_START(*game, 42);
    }
    void TearDown() override {
        MAIN_END(*game);
        std::filesystem::current_path(here);
        platform::set_system(nullptr);
    }
    platform::HeadlessSystem sys;
    std::filesystem::path here;
    std::unique_ptr<GAMETYPE> game;
};

TEST_F(FrameLoop, ScoreRisesOncePerFrameAndStopsAtItsCeiling) {
    for (int i = 0; i < 3; ++i) MAIN_FRAME(*game);
    EXPECT_EQ(game->SCORE, 3);
    game->SCORE = 999999998;
    MAIN_FRAME(*game);
    EXPECT_EQ(game->SCORE, 999999999);
    MAIN_FRAME(*game);
    EXPECT_EQ(game->SCORE, 999999999);
    EXPECT_EQ(sys.presented(), 5);  // every frame is shown
}

TEST_F(FrameLoop, ADestroyedShipReentersInTheSameFrame) {
    for (int i = 0; i < 130; ++i) MAIN_FRAME(*game);
    SHIPTYPE& ship = game->SHIP;
    ship.M_ENERGY = 3;
    ship.M_COUNTER = 0;
    ship.M_ACTIVE = 0;
    MAIN_FRAME(*game);
    expect_reentered(ship);
}

TEST_F(FrameLoop, EnergyBelowZeroDestroysTheShipAndItReentersAtOnce) {
    for (int i = 0; i < 130; ++i) MAIN_FRAME(*game);  // flown in, under key control
    SHIPTYPE& ship = game->SHIP;
    ASSERT_EQ(ship.M_CONTROL_MODE, 0);
    // The main enemies that have come in by now fire at the ship's height: out of the way.
    for (MAINENEMYTYPE& main_enemy : game->OBJECTS.PS_MAIN_ENEMIES)
        if (main_enemy.M_ACTIVE != 0) main_enemy.CLEARED();
    ship.M_COUNTER = 0;
    ship.M_DRAW_MODE = 0;
    ship.M_ENERGY = 0;  // empty, but not below 0: still in play where it was
    MAIN_FRAME(*game);
    EXPECT_EQ(ship.M_ACTIVE, -1);
    EXPECT_EQ(ship.M_ENERGY, 0);
    EXPECT_NE(ship.M_X, -30.0f);
    EXPECT_EQ(ship.M_CONTROL_MODE, 0);

    const std::int32_t score = game->SCORE;
    const float x = ship.M_X, y = ship.M_Y;
    ship.M_ENERGY = -1;
    MAIN_FRAME(*game);
    expect_reentered(ship);
    EXPECT_EQ(game->SCORE, score + 1);  // the score goes on rising
    // It exploded where it was, with no keys held standing still: one explosion of the
    // ship's kind, started after this frame's explosions moved, so not moved yet.
    int ship_explosions = 0;
    for (const EXPLOSIONTYPE& ex : game->OBJECTS.PS_EXPLOSIONS) {
        if (ex.M_ACTIVE == 0 || ex.M_ACTION != 6) continue;
        ++ship_explosions;
        EXPECT_EQ(ex.M_X, x);
        EXPECT_EQ(ex.M_Y, y);
        EXPECT_EQ(ex.M_FRAME, 0);
        EXPECT_EQ(ex.M_ANIM_FLAG, 0);
    }
    EXPECT_EQ(ship_explosions, 1);
}

TEST_F(FrameLoop, TheObjectManagersDrawsComeBeforeTheObjectMapsAtStartUp) {
    // Start-up with seed 42: one angle draw for each of the 128 small-enemy slots, then the
    // map. Nothing else at start-up draws.
    platform::random_seed(42);
    for (int i = 0; i < OBJECT_ENEMY_COUNT; ++i) {
        EXPECT_EQ(game->OBJECTS.PS_ENEMIES[static_cast<std::size_t>(i)].M_ANGLE, num::draw_int(360)) << i;
    }
    LEVELTYPE map;
    map.M_BAS_MAX_X = game->LEVEL.M_BAS_MAX_X;
    map.M_BAS_MAX_Y = 10;
    map.P_OBJ_MAP.assign(game->LEVEL.P_OBJ_MAP.size(), 0);
    MAIN_GENERATE_OBJECT_MAP(map);
    EXPECT_EQ(map.P_OBJ_MAP, game->LEVEL.P_OBJ_MAP);
}

TEST_F(FrameLoop, AShotOnTheSceneryLeavesAPuffThatMovesInTheSameFrame) {
    for (int i = 0; i < 20; ++i) MAIN_FRAME(*game);
    // Where the next frame's scenery will be: the same camera step on a copy of the level.
    LEVELTYPE next = game->LEVEL;
    MAIN_LEVEL_BASE_ONLY(next);
    const std::uint8_t* image = game->SHIP.S_IMAGE.IMAGE(16);
    int at_x = -1, at_y = -1;
    for (int y = 0; y < 190 && at_x < 0; y += 3)
        for (int x = 200; x < 300 && at_x < 0; x += 3)
            if (COLLIDE_LAYER(x, y, image) != 0) at_x = x, at_y = y;
    ASSERT_GE(at_x, 0) << "no scenery in view";
    SHOTTYPE& shot = game->SHIP.PS_SHOTS[47];
    shot.M_ACTIVE = -1;
    shot.M_X = static_cast<float>(at_x);
    shot.M_Y = static_cast<float>(at_y);
    shot.M_XV = 8.0f;
    shot.M_YV = 0.0f;
    shot.M_START_FRAME = 16;
    shot.M_FRAME = 0;
    shot.M_ENERGY = 1;
    shot.M_DEATH_ID = 1;
    MAIN_FRAME(*game);
    EXPECT_EQ(shot.M_ACTIVE, 0);
    int puffs = 0;
    for (const EXPLOSIONTYPE& ex : game->OBJECTS.PS_EXPLOSIONS)
        if (ex.M_ACTIVE != 0 && ex.M_ACTION == 1 && ex.M_Y == shot.M_Y && ex.M_X == shot.M_X + 1.0f) {
            ++puffs;
            EXPECT_EQ(ex.M_ANIM_FLAG, 1);  // its first update came in this very frame
        }
    EXPECT_EQ(puffs, 1);
}

TEST_F(FrameLoop, StatusAreaShowsItsBackgroundAndTexts) {
    MAIN_FRAME(*game);
    const std::uint8_t* page = game->MYPAGE.data() + 4;
    std::set<int> colours;
    int background = 0;
    for (int y = 200; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            colours.insert(page[y * 320 + x]);
            background += page[y * 320 + x] == 2;
        }
    EXPECT_GT(background, 320 * 40 / 2);
    EXPECT_GE(colours.size(), 3u);  // background, energy bar, glyphs
    EXPECT_FALSE(MAIN_ESCAPE());
    sys.hold_keys(std::bitset<platform::KEY_COUNT>().set(platform::KEY_ESCAPE));
    EXPECT_TRUE(MAIN_ESCAPE());
}

// What a main enemy's spawn allocates, read from the live record: the cannon array, and for
// each cannon its bullet pool, its list's end node and a node and a set per phase.
long cannon_blocks(const MAINENEMYTYPE& main_enemy) {
    long blocks = 1;
    for (const NBARRAGE::TURRET_TYPE& cannon : main_enemy.P_CANNONS) {
        blocks += 2;
        for (NBARRAGE::TURRET_PARAM_LIST* node = cannon.P_PARAMETERS.get();
             NBARRAGE::PARAM_GETDATA(node) != nullptr; node = NBARRAGE::PARAM_GETNEXT(node))
            blocks += 2;
    }
    return blocks;
}

TEST_F(FrameLoop, AFrameAllocatesNothingButAMainEnemysCannons) {
    // Fly in and fire, so that every part of the frame that exists has run once, then count
    // through frames with enemies, their bullets and explosions in play (the first wall of
    // kamikazes, map column 32, enters in frame 641) and main enemies coming, firing and being
    // shot down (by the missiles the held fire key launches).
    // The frame of a main enemy's spawn may allocate its cannons and the frame it goes may
    // release them; nothing else allocates or releases anything, the sound's mixing of each
    // frame included.
    sound::Mixer mixer;
    mixer.load(sound::PATCHES_FILE, sound::SCORE_FILE);
    std::array<std::int16_t, sound::FRAME_VALUES> samples{};
    sys.hold_keys(std::bitset<platform::KEY_COUNT>().set(platform::KEY_SPACE).set(platform::KEY_UP));
    for (int i = 0; i < 150; ++i) MAIN_FRAME(*game);
    auto live = [](const auto& pool) {
        int n = 0;
        for (const auto& e : pool) n += e.M_ACTIVE != 0;
        return n;
    };
    std::vector<MAINENEMYTYPE>& mains = game->OBJECTS.PS_MAIN_ENEMIES;
    std::vector<long> owned(mains.size(), 0);
    for (std::size_t j = 0; j < mains.size(); ++j)
        if (mains[j].M_ACTIVE != 0) owned[j] = cannon_blocks(mains[j]);
    int enemies = 0, bullets = 0, explosions = 0, spawns = 0, destroyed = 0, cannon_shots = 0;
    for (int i = 0; i < 1600; ++i) {
        std::vector<std::int32_t> was(mains.size());
        for (std::size_t j = 0; j < mains.size(); ++j) was[j] = mains[j].M_ACTIVE;
        const long allocated = allocations.load(), released = releases.load();
        MAIN_FRAME(*game);
        mixer.mix_frame(game->SOUNDS, false, false, samples.data());
        long spawned = 0, cleared = 0;
        for (std::size_t j = 0; j < mains.size(); ++j) {
            if (was[j] == 0 && mains[j].M_ACTIVE != 0) {
                owned[j] = cannon_blocks(mains[j]);
                spawned += owned[j];
                ++spawns;
            } else if (was[j] != 0 && mains[j].M_ACTIVE == 0) {
                cleared += owned[j];
                owned[j] = 0;
                destroyed += mains[j].M_X > -130.0f;  // not retired past the left edge: shot down
            }
            for (const NBARRAGE::TURRET_TYPE& cannon : mains[j].P_CANNONS)
                for (const NBARRAGE::BULLET_TYPE& b : cannon.P_BULLETS) cannon_shots += b.ACTIVE != 0;
        }
        ASSERT_EQ(allocations.load() - allocated, spawned) << "frame " << 151 + i;
        ASSERT_EQ(releases.load() - released, cleared) << "frame " << 151 + i;
        enemies = std::max(enemies, live(game->OBJECTS.PS_ENEMIES));
        bullets = std::max(bullets, live(game->OBJECTS.PS_BULLETS));
        explosions = std::max(explosions, live(game->OBJECTS.PS_EXPLOSIONS));
    }
    EXPECT_GT(enemies, 5);
    EXPECT_GT(bullets, 0);
    EXPECT_GT(explosions, 5);
    EXPECT_GT(spawns, 3);
    EXPECT_GT(destroyed, 0);
    EXPECT_GT(cannon_shots, 0);
}
