// tests/homing_test.cpp -- homing missiles: the launch, the release of targets that left play,
// the target search (main enemies first, aim point fixed until a new search), the move with
// its 10-degree turn and its bounds, and drawing in the frame a missile ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "platform/random.h"
#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "src/main.h"

namespace {

// Image n of the ship's store: a w x h block of colour n.
void fill_block_store(IMAGETYPE& store, int count, int w, int h) {
    store.P_DATA.clear();
    store.P_DATAINDEX.clear();
    for (int n = 0; n < count; ++n) {
        store.P_DATAINDEX.push_back(static_cast<std::uint32_t>(store.P_DATA.size()));
        std::vector<std::uint8_t> bytes(platform::image_bytes(w, h) + 1, static_cast<std::uint8_t>(n));
        platform::write_image_header(bytes.data(), w, h);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            store.P_DATA.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    store.M_SIZE = static_cast<std::uint32_t>(store.P_DATA.size());
    store.M_MAXINDEX = static_cast<std::uint32_t>(count - 1);
}

struct Homing : ::testing::Test {
    alignas(16) std::array<std::uint8_t, PAGE_BYTES> page{};
    SHIPTYPE ship;
    OBJECTTYPE obj;
    void SetUp() override {
        platform::write_image_header(page.data(), PAGE_W, PAGE_H);
        SCREEN_BUFFER = page.data();
        SCREEN_BUFFER_PTR = page.data() + 4;
        platform::random_seed(1);
        ship.INIT();
        obj.INIT();
        ship.M_X = 100.0f;
        ship.M_Y = 100.0f;
    }
    void TearDown() override {
        ship.DESTROY();
        obj.DESTROY();
        SCREEN_BUFFER = nullptr;
        SCREEN_BUFFER_PTR = nullptr;
    }
    HOMINGTYPE& missile(int i) { return ship.PS_HOMING[static_cast<std::size_t>(i)]; }
    std::uint8_t px(int x, int y) const { return page[4 + static_cast<std::size_t>(y) * PAGE_W + x]; }
    void small_enemy(int j, float x, float y) {
        ENEMYTYPE& e = obj.PS_ENEMIES[static_cast<std::size_t>(j)];
        e.M_ACTIVE = -1;
        e.M_X = x;
        e.M_Y = y;
    }
    void main_enemy(int j, float x, float y) {
        MAINENEMYTYPE& e = obj.PS_MAIN_ENEMIES[static_cast<std::size_t>(j)];
        e.M_ACTIVE = -1;
        e.M_X = x;
        e.M_Y = y;
    }
};

// ---- launch --------------------------------------------------------------------------------

TEST_F(Homing, LaunchTakesTheFirstFreeSlotAndKeepsWhatItDoesNotSet) {
    missile(0).M_ACTIVE = -1;
    HOMINGTYPE& h = missile(1);
    h.M_TARGET_TYPE = 7;  // left by the slot's last missile
    h.M_TX = 12.0f;
    h.M_ANIM_FLAG = 1;
    h.M_FRAME = 3;
    ship.START_HOMING();
    EXPECT_EQ(h.M_ACTIVE, -1);
    EXPECT_EQ(h.M_X, 95.0f);
    EXPECT_EQ(h.M_Y, 102.0f);
    EXPECT_EQ(h.M_ANGLE, 180);
    EXPECT_EQ(h.M_SPEED, 6.0f);
    EXPECT_EQ(h.M_START_FRAME, 20);
    EXPECT_EQ(h.M_FRAME, 0);
    EXPECT_EQ(h.M_MAX_FRAME, 4);
    EXPECT_EQ(h.M_COUNTER, 0);
    EXPECT_EQ(h.M_TARGET_NEW, -1);
    EXPECT_EQ(h.M_TARGET_IDX, 6);
    EXPECT_EQ(h.M_ENERGY, 3);
    EXPECT_EQ(h.M_ACTION, 2);
    EXPECT_EQ(h.M_DEATH_ID, 1);
    EXPECT_EQ(h.M_TARGET_TYPE, 7);
    EXPECT_EQ(h.M_TX, 12.0f);
    EXPECT_EQ(h.M_ANIM_FLAG, 1);
}

TEST_F(Homing, WithSixteenFlyingALaunchDoesNothing) {
    for (int i = 0; i < 16; ++i) ship.START_HOMING();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(missile(i).M_ACTIVE, -1) << i;
    ship.M_X = 200.0f;
    ship.START_HOMING();
    EXPECT_EQ(missile(16).M_ACTIVE, 0);  // the spare slot is never used
    for (int i = 0; i < 16; ++i) EXPECT_EQ(missile(i).M_X, 95.0f) << i;
}

// ---- the frame ---------------------------------------------------------------------------------

TEST_F(Homing, WithNoEnemyAMissileLoopsAndDriftsDownFromAnEvenSlotUpFromAnOddOne) {
    ship.START_HOMING();
    ship.START_HOMING();
    missile(0).M_TARGET_TYPE = 6;  // carried over from an earlier use
    float min_x0 = 1000.0f;
    std::vector<std::int32_t> images;
    for (int f = 0; f < 40; ++f) {
        const float y0 = missile(0).M_Y, y1 = missile(1).M_Y;
        SHIP_DO_HOMING(ship, obj);
        if (f < 8) images.push_back(missile(0).M_FRAME);
        min_x0 = std::min(min_x0, missile(0).M_X);
        ASSERT_EQ(missile(0).M_TARGET_NEW, -1);  // searched again every frame
        EXPECT_EQ(missile(0).M_TX, 420.0f);
        EXPECT_EQ(missile(0).M_TY, y0 + 32.0f);
        EXPECT_EQ(missile(1).M_TY, y1 - 32.0f);
    }
    EXPECT_LT(min_x0, 95.0f - 30.0f);         // left backwards, then looped round
    EXPECT_GT(missile(0).M_X, min_x0 + 60.0f);  // and heads right
    EXPECT_GT(missile(0).M_Y, 102.0f + 20.0f);  // down
    EXPECT_LT(missile(1).M_Y, 102.0f - 20.0f);  // up
    EXPECT_EQ(missile(0).M_TARGET_TYPE, 6);
    EXPECT_EQ(missile(1).M_TARGET_TYPE, 0);
    EXPECT_EQ(images, (std::vector<std::int32_t>{0, 1, 1, 2, 2, 3, 3, 0}));  // a new image every second frame
}

TEST_F(Homing, TheTurnIsTenDegreesBySideOfTheLineOfFlight) {
    // Heading 5 (right, a little down), aim point straight above: the cross product is
    // positive and the heading turns back through 0 to 355. Heading 355 with the aim point
    // below turns on through 0 to 5, and so does an aim point dead ahead.
    const struct { std::int32_t angle; float tx, ty; std::int32_t after; } cases[] = {
        {5, 100.0f, 0.0f, 355},
        {355, 100.0f, 200.0f, 5},
        {0, 400.0f, 100.0f, 10},  // dead ahead: DOT is 0
        {180, 400.0f, 130.0f, 170},
        {180, 400.0f, 70.0f, 190},
    };
    for (const auto& c : cases) {
        HOMINGTYPE& h = missile(0);
        h.M_ACTIVE = -1;
        h.M_SPEED = 6.0f;
        h.M_X = 100.0f;
        h.M_Y = 100.0f;
        h.M_ANGLE = c.angle;
        h.M_TX = c.tx;
        h.M_TY = c.ty;
        SHIP_MOVE_HOMING(ship, 0);
        EXPECT_EQ(h.M_ANGLE, c.after) << c.angle << " toward " << c.tx << "," << c.ty;
    }
    // Launched at 180 with the aim point to its right and a little below, it needs 18
    // frames of turning to face right.
    HOMINGTYPE& h = missile(0);
    h.M_ANGLE = 180;
    h.M_X = 100.0f;
    h.M_Y = 100.0f;
    h.M_TX = 420.0f;
    h.M_TY = 132.0f;
    int frames = 0;
    while (h.M_ANGLE != 0 && frames < 40) {
        SHIP_MOVE_HOMING(ship, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 18);
}

TEST_F(Homing, AMissileLeavingTheBoxEndsAndIsStillDrawnThatFrame) {
    fill_block_store(ship.S_IMAGE, 24, 60, 4);
    ship.START_HOMING();
    HOMINGTYPE& h = missile(0);
    h.M_X = 368.0f;
    h.M_ANGLE = 0;
    h.M_TARGET_NEW = 0;  // aiming ahead, no search
    h.M_TX = 1000.0f;
    h.M_TY = h.M_Y;
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_X, 374.0f);
    EXPECT_EQ(h.M_ACTIVE, 0);
    EXPECT_EQ(h.M_TARGET_NEW, -1);
    // On the left the end shows: 60 pixels wide, drawn from x -52 after its last move.
    h.M_ACTIVE = -1;
    h.M_X = -46.0f;
    h.M_Y = 50.0f;
    h.M_ANGLE = 180;
    h.M_FRAME = 0;
    h.M_ANIM_FLAG = 1;  // steps to image 21 on this frame
    h.M_TARGET_NEW = 0;
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_ACTIVE, 0);
    EXPECT_EQ(h.M_X, -52.0f);
    EXPECT_EQ(px(0, 50), 21);
    EXPECT_EQ(px(7, 50), 21);
    EXPECT_EQ(px(8, 50), 0);
    // Ended, it is neither moved nor drawn again.
    std::fill(page.begin() + 4, page.end(), 0);
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_X, -52.0f);
    EXPECT_EQ(px(0, 50), 0);
}

TEST_F(Homing, MainEnemiesFirstAndTheAimPointStaysUntilANewSearch) {
    small_enemy(3, 200.0f, 50.0f);
    small_enemy(9, 210.0f, 60.0f);
    ship.START_HOMING();
    SHIP_DO_HOMING(ship, obj);
    HOMINGTYPE& h = missile(0);
    EXPECT_EQ(h.M_TARGET_TYPE, 6);
    EXPECT_EQ(h.M_TARGET_IDX, 3);
    EXPECT_EQ(h.M_TARGET_NEW, 0);
    EXPECT_EQ(h.M_TX, 200.0f);
    EXPECT_EQ(h.M_TY, 50.0f);

    // The target moves and a main enemy comes into play: the missile keeps its aim point.
    obj.PS_ENEMIES[3].M_X = 150.0f;
    main_enemy(2, 250.0f, 80.0f);
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_TARGET_IDX, 3);
    EXPECT_EQ(h.M_TX, 200.0f);

    // Its small enemy leaves play: let go, then the main enemy is taken over small enemy 9.
    obj.PS_ENEMIES[3].M_ACTIVE = 0;
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_TARGET_TYPE, 7);
    EXPECT_EQ(h.M_TARGET_IDX, 2);
    EXPECT_EQ(h.M_TX, 250.0f);
    EXPECT_EQ(h.M_TY, 80.0f);
    EXPECT_EQ(h.M_TARGET_NEW, 0);

    // A new missile goes straight for the main enemy; with it gone, for small enemy 9.
    ship.START_HOMING();
    obj.PS_MAIN_ENEMIES[2].M_ACTIVE = 0;
    SHIP_DO_HOMING(ship, obj);
    EXPECT_EQ(h.M_TARGET_TYPE, 6);
    EXPECT_EQ(h.M_TARGET_IDX, 9);
    EXPECT_EQ(missile(1).M_TARGET_TYPE, 6);
    EXPECT_EQ(missile(1).M_TX, 210.0f);
}

TEST_F(Homing, TargetsThatLeftPlayAreLetGoEvenBySlotsThatAreNotFlying) {
    // Small enemy 2 in play, main enemy 2 not. A small enemy's index is let go when that small
    // slot is out of play unless the missile aims at a main enemy, and a main enemy's when that
    // main slot is out unless it aims at a small one.
    small_enemy(2, 10.0f, 10.0f);
    const struct { std::int32_t type, idx, fresh; bool let_go; } cases[] = {
        {6, 2, 0, false},   // its small enemy is still there
        {7, 2, 0, true},    // its main enemy has gone
        {0, 2, 0, true},    // no type: the main slot decides
        {6, 5, 0, true},    // small enemy 5 is out of play
        {7, 5, 0, false},   // main enemy 5 is in play (small enemy 5 is not)
        {7, 9, 0, false},   // no main slot 9: nothing to test against
        {6, 2, -1, false},  // already searching: left as it is
    };
    main_enemy(5, 0.0f, 0.0f);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        HOMINGTYPE& h = missile(static_cast<int>(k));
        h.M_ACTIVE = 0;  // not flying
        h.M_TARGET_TYPE = cases[k].type;
        h.M_TARGET_IDX = cases[k].idx;
        h.M_TARGET_NEW = cases[k].fresh;
    }
    SHIP_DO_HOMING(ship, obj);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const HOMINGTYPE& h = missile(static_cast<int>(k));
        const auto& c = cases[k];
        EXPECT_EQ(h.M_TARGET_NEW, c.let_go ? -1 : c.fresh) << "case " << k;
        EXPECT_EQ(h.M_TARGET_TYPE, c.let_go ? 0 : c.type) << "case " << k;
        EXPECT_EQ(h.M_ACTIVE, 0) << "case " << k;
    }
}

}  // namespace
