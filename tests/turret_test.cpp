// tests/turret_test.cpp -- the turret engine: parameter lists and their timing, rotation,
// aiming, volleys (single, fans, waves), bullet movement and bounds, and content errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/TURRET_MODULE.h"

using namespace NBARRAGE;

namespace {

// A cannon after INIT, as its owner creates it.
struct Cannon : ::testing::Test {
    TURRET_TYPE T;
    void SetUp() override { T.INIT(); }
    void TearDown() override { T.DESTROY(); }

    // The direction a bullet flies, whole degrees in -179..180.
    static int heading(const BULLET_TYPE& B) {
        const int h = static_cast<int>(std::lround(std::atan2(B.YV, B.XV) * 180.0 / 3.141593));
        return h <= -180 ? h + 360 : h;
    }
    // Headings of the slots in flight, in slot order; frees them for the next volley.
    std::vector<int> take_volley() {
        std::vector<int> out;
        for (BULLET_TYPE& B : T.P_BULLETS)
            if (B.ACTIVE != 0) {
                out.push_back(heading(B));
                B.ACTIVE = 0;
            }
        return out;
    }
    static float speed(const BULLET_TYPE& B) { return std::hypot(B.XV, B.YV); }
};

// A set that keeps a cannon working as after INIT, with its delay.
TURRET_PARAM_TYPE working_set(std::int32_t delay) {
    TURRET_PARAM_TYPE P;
    P.DELAY = delay;
    P.ACTIVE = -1;
    P.MAXROTATION = 360;
    P.ROTSPEED = 3;
    P.ROTDIR = 1;
    P.MAXSPAWNDELAY = 3;
    P.MAXBULLET = 64;
    P.BULLET_ENERGY = 10;
    P.BULLET_DEATH_ID = 1;
    P.BULLETS_PER_SHOT = 1;
    P.BULLETSPEED = 2;
    P.BULLETOFFSET = 1.0f;
    P.BULLET_NUM_FRAME = 4;
    return P;
}

// Every data field of the cannon but the pool and the list, bit for bit.
std::vector<std::uint32_t> scalars(const TURRET_TYPE& T) {
    auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    auto i = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    return {i(T.INDEX), i(T.TARGETING), f(T.X), f(T.Y), f(T.XV), f(T.YV), f(T.TARGETX), f(T.TARGETY),
            i(T.ACTIVE), f(T.RADIUS), i(T.ROTATION), i(T.MINROTATION), i(T.MAXROTATION), i(T.ROTSPEED),
            i(T.ROTDIR), i(T.SPAWNDELAY), i(T.MAXSPAWNDELAY), i(T.MAXBULLET), i(T.BULLET_ENERGY),
            i(T.BULLET_DEATH_ID), i(T.BULLETS_PER_SHOT), i(T.SPREAD_ROTATION), i(T.BULLETSPEED),
            f(T.BULLETSPEED_DELTA), f(T.BULLETOFFSET), i(T.WAVEMODE), i(T.BULLETCOUNTER),
            i(T.BULLETWAVEMAX), i(T.BULLETWAVEMAXDELAY), i(T.BULLETSHOOT), i(T.CURRENT_MIN_FRAME),
            i(T.CURRENT_NUM_FRAME)};
}

bool same_slots(const std::vector<BULLET_TYPE>& a, const std::vector<BULLET_TYPE>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(BULLET_TYPE)) == 0;
}

// ---- the list --------------------------------------------------------------------------------

TEST(ParamList, AppendsBehindAFixedHeadAndEndsInAnEmptyNode) {
    std::unique_ptr<TURRET_PARAM_LIST> list = PARAM_CREATE();
    TURRET_PARAM_LIST* head = list.get();
    EXPECT_EQ(PARAM_GETDATA(head), nullptr);
    EXPECT_EQ(PARAM_GETLAST(head), head);

    TURRET_PARAM_TYPE* a = PARAM_ADD(head);
    TURRET_PARAM_TYPE* b = PARAM_ADD(head);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DELAY, 0);  // zero-filled
    EXPECT_EQ(a->BULLET_NUM_FRAME, 0);
    EXPECT_EQ(list.get(), head);
    EXPECT_EQ(PARAM_GETFIRST(head), head);
    EXPECT_EQ(PARAM_GETDATA(head), a);
    EXPECT_EQ(PARAM_GETDATA(PARAM_GETNEXT(head)), b);
    TURRET_PARAM_LIST* end = PARAM_GETNEXT(PARAM_GETNEXT(head));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(PARAM_GETDATA(end), nullptr);
    EXPECT_EQ(PARAM_GETNEXT(end), nullptr);
    EXPECT_EQ(PARAM_GETLAST(head), end);

    PARAM_DESTROY(list);
    EXPECT_EQ(list, nullptr);
    PARAM_DESTROY(list);  // a null list is left alone
}

TEST(ParamList, NullListsGiveNull) {
    EXPECT_EQ(PARAM_ADD(nullptr), nullptr);
    EXPECT_EQ(PARAM_GETFIRST(nullptr), nullptr);
    EXPECT_EQ(PARAM_GETNEXT(nullptr), nullptr);
    EXPECT_EQ(PARAM_GETLAST(nullptr), nullptr);
    EXPECT_EQ(PARAM_GETDATA(nullptr), nullptr);
}

TEST_F(Cannon, ListAddStoresACopyOfAllFields) {
    // Every one of the 35 fields a distinct bit pattern.
    std::uint32_t words[35];
    for (std::uint32_t k = 0; k < 35; ++k) words[k] = 0x01010101u * (k + 1);
    TURRET_PARAM_TYPE P;
    std::memcpy(&P, words, sizeof P);
    T.LIST_ADD(P);
    P.DELAY = 999;
    P.ROTATION = 7;

    const TURRET_PARAM_TYPE* stored = PARAM_GETDATA(T.P_PARAMETERS.get());
    ASSERT_NE(stored, nullptr);
    std::uint32_t got[35];
    std::memcpy(got, stored, sizeof got);
    for (std::uint32_t k = 0; k < 35; ++k) EXPECT_EQ(got[k], words[k]) << "field " << k;
}

// ---- INIT and the defaults ----------------------------------------------------------------------

TEST_F(Cannon, InitGivesTheSameCannonWhateverTheRecordHeld) {
    // Every field of a record a bit pattern, then INIT: the same cannon as a fresh record's,
    // but for BULLETWAVEMAX and BULLETSHOOT, which INIT leaves as they were (every cannon is
    // a fresh record, where they are 0). What the defaults do is shown by the firing, rotation
    // and animation tests below.
    TURRET_TYPE patterned;
    auto* first = reinterpret_cast<unsigned char*>(&patterned.INDEX);
    const auto* end = reinterpret_cast<unsigned char*>(&patterned.CURRENT_NUM_FRAME + 1);
    const auto bytes = static_cast<std::size_t>(end - first);
    ASSERT_EQ(bytes, scalars(patterned).size() * sizeof(std::uint32_t));
    std::memset(first, 0x5A, bytes);
    patterned.INIT();
    std::vector<std::uint32_t> expected = scalars(T);
    expected[27] = expected[29] = 0x5A5A5A5Au;  // BULLETWAVEMAX, BULLETSHOOT
    EXPECT_EQ(scalars(patterned), expected);
    EXPECT_TRUE(same_slots(patterned.P_BULLETS, T.P_BULLETS));
    EXPECT_EQ(patterned.ROTATION_AI, &TURRET_TYPE::ROTATE1);
    patterned.DESTROY();

    // Sixty-four free slots, all alike; an empty list, its cursor on the head.
    ASSERT_EQ(T.P_BULLETS.size(), 64u);
    for (const BULLET_TYPE& B : T.P_BULLETS) {
        EXPECT_EQ(B.ACTIVE, 0);
        EXPECT_EQ(std::memcmp(&B, &T.P_BULLETS[0], sizeof B), 0);
    }
    // A slot's look before anything fired from it (a volley gives the set's look instead).
    EXPECT_EQ(T.P_BULLETS[0].MINFRAME, 0);
    EXPECT_EQ(T.P_BULLETS[0].ENERGY, 10);
    EXPECT_EQ(T.P_BULLETS[0].DEATH_ID, 1);
    ASSERT_NE(T.P_PARAMETERS, nullptr);
    EXPECT_EQ(T.P_NODE, T.P_PARAMETERS.get());
    // The defaults that firing without a set never reads (single bullets, no waves, one look),
    // as values: every set replaces them.
    EXPECT_EQ(T.SPREAD_ROTATION, 3);
    EXPECT_EQ(T.BULLETWAVEMAXDELAY, 2);
    EXPECT_EQ(T.CURRENT_NUM_FRAME, 1);
    EXPECT_FLOAT_EQ(T.BULLETOFFSET, 1.0f);
}

TEST_F(Cannon, DefaultsFireOneBulletEveryFourFramesAtTheTurningRotation) {
    std::vector<int> fired_on, angles;
    for (int frame = 1; frame <= 12; ++frame) {
        T.SHOOT(T.LIST_MANAGE(0, 0));
        // Each bullet flies at 2 pixels a frame and costs what it hits 10, bursting as kind 1.
        for (const BULLET_TYPE& B : T.P_BULLETS) {
            if (B.ACTIVE == 0) continue;
            EXPECT_FLOAT_EQ(speed(B), 2.0f) << frame;
            EXPECT_EQ(B.ENERGY, 10) << frame;
            EXPECT_EQ(B.DEATH_ID, 1) << frame;
        }
        for (int h : take_volley()) {
            fired_on.push_back(frame);
            angles.push_back(h);
        }
    }
    EXPECT_EQ(fired_on, (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(angles, (std::vector<int>{0, 12, 24}));  // fired, then turned 3 degrees a frame
    EXPECT_EQ(T.ROTATION, 36);
}

TEST_F(Cannon, DestroyReleasesEverythingAndInitWorksAgain) {
    T.LIST_ADD(working_set(0));
    T.DESTROY();
    EXPECT_TRUE(T.P_BULLETS.empty());
    EXPECT_EQ(T.P_PARAMETERS, nullptr);
    EXPECT_EQ(T.P_NODE, nullptr);
    EXPECT_EQ(T.ROTATION_AI, nullptr);
    EXPECT_EQ(T.LIST_MANAGE(0, 0), 0);
    T.SHOOT(0);  // an empty pool and no rotation routine: nothing to touch
    T.INIT();
    EXPECT_EQ(T.P_BULLETS.size(), 64u);
    EXPECT_EQ(T.P_NODE, T.P_PARAMETERS.get());
}

// ---- LIST_MANAGE -------------------------------------------------------------------------------

TEST_F(Cannon, WithoutSetsListManageChangesNothing) {
    const auto before = scalars(T);
    for (int call = 0; call < 5; ++call) EXPECT_EQ(T.LIST_MANAGE(10, 20), 0);
    EXPECT_EQ(scalars(T), before);
}

TEST_F(Cannon, SetsWithDelaysZero200And400ApplyOnCalls1_202_603) {
    for (std::int32_t delay : {0, 200, 400}) {
        TURRET_PARAM_TYPE P = working_set(delay);
        P.INDEX = delay;
        T.LIST_ADD(P);
    }
    std::vector<int> applied;
    for (int call = 1; call <= 800; ++call) {
        const std::int32_t changed = T.LIST_MANAGE(0, 0);
        ASSERT_TRUE(changed == 0 || changed == -1);
        if (changed == -1) {
            applied.push_back(call);
            EXPECT_EQ(T.INDEX, (std::vector<int>{0, 200, 400})[applied.size() - 1]);
        }
    }
    EXPECT_EQ(applied, (std::vector<int>{1, 202, 603}));
    // The cursor rests on the end node and every applied set's counter stopped at -1.
    EXPECT_EQ(PARAM_GETNEXT(T.P_NODE), nullptr);
    for (TURRET_PARAM_LIST* n = T.P_PARAMETERS.get(); PARAM_GETDATA(n) != nullptr; n = PARAM_GETNEXT(n))
        EXPECT_EQ(PARAM_GETDATA(n)->DELAY, -1);
}

TEST_F(Cannon, NonZeroPositionArgumentsOverrideTheSet) {
    const struct { std::int32_t x, y; float want_x, want_y; } cases[] = {
        {0, 0, 150.0f, 80.0f},
        {312, 0, 312.0f, 80.0f},
        {0, -7, 150.0f, -7.0f},
        {-3, 44, -3.0f, 44.0f},
    };
    for (const auto& c : cases) {
        T.DESTROY();
        T.INIT();
        TURRET_PARAM_TYPE P = working_set(0);
        P.X = 150.0f;
        P.Y = 80.0f;
        T.LIST_ADD(P);
        EXPECT_EQ(T.LIST_MANAGE(c.x, c.y), -1);
        EXPECT_EQ(T.X, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(T.Y, c.want_y) << c.x << "," << c.y;
    }
}

TEST_F(Cannon, ApplyingASetCopiesEveryNamesakeAndNothingElse) {
    // Every field of the set a distinct bit pattern, so that a field copied into the wrong
    // namesake, or left out, shows; only the fields that decide whether and how the set
    // applies get values of their own: applied now, slots within the pool, the back-and-forth
    // rotation, and a velocity the cannon can be seen to travel by.
    constexpr std::size_t WORDS = sizeof(TURRET_PARAM_TYPE) / sizeof(std::uint32_t);
    static_assert(WORDS == 35);
    std::uint32_t words[WORDS];
    for (std::uint32_t k = 0; k < WORDS; ++k) words[k] = 0x01010101u * (k + 1);
    TURRET_PARAM_TYPE P;
    std::memcpy(&P, words, sizeof P);
    P.DELAY = 0;
    P.MAXBULLET = 40;
    P.ROTATION_AI = 1;
    P.X = 1.5f;
    P.XV = 3.5f;
    P.Y = 2.5f;
    P.YV = 4.5f;
    std::memcpy(words, &P, sizeof P);
    T.LIST_ADD(P);
    ASSERT_EQ(T.LIST_MANAGE(0, 0), -1);

    // The cannon's fields are the set's, in the set's order, less the three the list keeps for
    // itself (DELAY, ROTATION_AI, BULLET_MODE_AI); BULLETSHOOT stays the cannon's own 0, and
    // the image fields arrive as CURRENT_MIN_FRAME and CURRENT_NUM_FRAME.
    std::vector<std::uint32_t> expected;
    for (std::size_t k = 0; k < WORDS; ++k) {
        const std::size_t DELAY = 1, BULLETSHOOT = 30, ROTATION_AI = 31, BULLET_MODE_AI = 32;
        if (k == DELAY || k == ROTATION_AI || k == BULLET_MODE_AI) continue;
        expected.push_back(k == BULLETSHOOT ? 0u : words[k]);
    }
    const auto got = scalars(T);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "field " << k;
    EXPECT_EQ(T.ROTATION_AI, &TURRET_TYPE::ROTATE2);

    // The cannon then travels by the set's velocity, one step a frame.
    T.SHOOT(0);
    EXPECT_EQ(T.X, 5.0f);
    EXPECT_EQ(T.Y, 7.0f);
}

TEST_F(Cannon, IdleBulletsTakeTheNewLookAtOnceAndFlyingOnesWhenFree) {
    BULLET_TYPE& flying = T.P_BULLETS[3];
    flying.ACTIVE = -1;
    flying.X = 100.0f;
    flying.Y = 100.0f;
    TURRET_PARAM_TYPE P = working_set(0);
    P.BULLET_MIN_FRAME = 12;
    P.BULLET_NUM_FRAME = 3;
    P.BULLET_ENERGY = 25;
    P.BULLET_DEATH_ID = 6;
    P.SPAWNDELAY = 100;  // nothing fired in this test
    T.LIST_ADD(P);

    T.SHOOT(T.LIST_MANAGE(0, 0));
    for (std::size_t i = 0; i < T.P_BULLETS.size(); ++i) {
        const BULLET_TYPE& B = T.P_BULLETS[i];
        if (i == 3) {
            EXPECT_EQ(B.MINFRAME, 0);
            EXPECT_EQ(B.MAXFRAME, 4);
            EXPECT_EQ(B.ENERGY, 10);
            EXPECT_EQ(B.DEATH_ID, 1);
        } else {
            EXPECT_EQ(B.MINFRAME, 12) << i;
            EXPECT_EQ(B.MAXFRAME, 3) << i;
            EXPECT_EQ(B.ENERGY, 25) << i;
            EXPECT_EQ(B.DEATH_ID, 6) << i;
        }
    }
    T.SHOOT(T.LIST_MANAGE(0, 0));
    EXPECT_EQ(flying.MINFRAME, 0) << "still in flight";
    flying.ACTIVE = 0;  // hit the ship
    T.SHOOT(T.LIST_MANAGE(0, 0));
    EXPECT_EQ(flying.MINFRAME, 12);
    EXPECT_EQ(flying.MAXFRAME, 3);
    EXPECT_EQ(flying.ENERGY, 25);
    EXPECT_EQ(flying.DEATH_ID, 6);
}

TEST_F(Cannon, FreedBulletsAreRefreshedOnlyWhenTheImagesChanged) {
    // The later refresh looks at the first image alone: a set that keeps the images but
    // changes the damage leaves bullets that were in flight at the change their old damage.
    BULLET_TYPE& flying = T.P_BULLETS[0];
    flying.ACTIVE = -1;
    flying.X = flying.Y = 100.0f;
    TURRET_PARAM_TYPE P = working_set(0);
    P.SPAWNDELAY = 100;
    P.BULLET_ENERGY = 25;
    T.LIST_ADD(P);
    T.SHOOT(T.LIST_MANAGE(0, 0));
    flying.ACTIVE = 0;
    for (int frame = 0; frame < 3; ++frame) T.SHOOT(T.LIST_MANAGE(0, 0));
    EXPECT_EQ(flying.ENERGY, 10);
    EXPECT_EQ(T.P_BULLETS[1].ENERGY, 25);
}

TEST_F(Cannon, EachSetSelectsItsRotationRoutine) {
    const struct { std::int32_t id; void (TURRET_TYPE::*want)(); } cases[] = {
        {1, &TURRET_TYPE::ROTATE2}, {0, &TURRET_TYPE::ROTATE1}, {1, &TURRET_TYPE::ROTATE2},
        {7, &TURRET_TYPE::ROTATE1}, {-1, &TURRET_TYPE::ROTATE1},
    };
    for (const auto& c : cases) {
        TURRET_PARAM_TYPE P = working_set(0);
        P.ROTATION_AI = c.id;
        T.LIST_ADD(P);
    }
    for (const auto& c : cases) {
        ASSERT_EQ(T.LIST_MANAGE(0, 0), -1);
        EXPECT_EQ(T.ROTATION_AI, c.want) << "ROTATION_AI " << c.id;
    }
}

// ---- rotation -----------------------------------------------------------------------------------

TEST_F(Cannon, WrapAroundRotation) {
    const struct { std::int32_t from, dir, want; } cases[] = {
        {358, 1, 1},   // past 360: wraps
        {357, 1, 360}, // reaches 360 exactly: no wrap
        {1, -1, 358},  // below 0: wraps
        {3, -1, 0},
    };
    for (const auto& c : cases) {
        T.ROTATION = c.from;
        T.ROTDIR = c.dir;
        T.ROTATE();
        EXPECT_EQ(T.ROTATION, c.want) << c.from << " dir " << c.dir;
    }
}

TEST_F(Cannon, BackAndForthTurnsOneStepPastEachEnd) {
    T.CHANGE_ROTATION_AI(1);
    T.MINROTATION = 90;
    T.MAXROTATION = 270;
    T.ROTSPEED = 2;
    T.ROTDIR = -1;
    T.ROTATION = 180;
    std::vector<int> turns;  // rotations at which the sense flipped
    int lowest = 180, highest = 180;
    for (int frame = 0; frame < 300; ++frame) {
        const std::int32_t dir = T.ROTDIR;
        T.ROTATE();
        if (T.ROTDIR != dir) turns.push_back(T.ROTATION);
        lowest = std::min(lowest, T.ROTATION);
        highest = std::max(highest, T.ROTATION);
    }
    ASSERT_GE(turns.size(), 3u);
    EXPECT_EQ(turns[0], 88);
    EXPECT_EQ(turns[1], 272);
    EXPECT_EQ(turns[2], 88);
    EXPECT_EQ(lowest, 88);
    EXPECT_EQ(highest, 272);
}

// ---- aiming and volleys -------------------------------------------------------------------------

TEST_F(Cannon, AimedCannonTurnsTowardItsTarget) {
    const struct { float tx, ty; std::int32_t want; } cases[] = {
        {180.0f, 100.0f, 0}, {0.0f, 0.0f, -135}, {100.0f, 300.0f, 90}, {0.0f, 100.0f, 180},
    };
    for (const auto& c : cases) {
        T.DESTROY();
        T.INIT();
        T.TARGETING = -1;
        T.X = 100.0f;
        T.Y = 100.0f;
        T.TARGETX = c.tx;
        T.TARGETY = c.ty;
        T.BULLETWAVEMAX = 0;
        T.SHOOT(0);
        EXPECT_EQ(T.ROTATION, c.want) << c.tx << "," << c.ty;
        const BULLET_TYPE& B = T.P_BULLETS[0];
        ASSERT_EQ(B.ACTIVE, -1);
        EXPECT_EQ(heading(B), c.want);
    }
}

TEST_F(Cannon, AimedAtTheTopLeftTheBulletsFlyUpAndLeft) {
    T.TARGETING = -1;
    T.X = 100.0f;
    T.Y = 100.0f;
    T.TARGETX = 0.0f;
    T.TARGETY = 0.0f;
    T.SHOOT(0);
    const BULLET_TYPE& B = T.P_BULLETS[0];
    ASSERT_EQ(B.ACTIVE, -1);
    EXPECT_LT(B.XV, 0.0f);
    EXPECT_LT(B.YV, 0.0f);
    EXPECT_NEAR(B.XV, B.YV, 1e-5f);  // -135 degrees, as near the diagonal as pi 3.141593 allows
}

TEST_F(Cannon, SpawnArithmeticIsBitExact) {
    // Position RADIUS out from the cannon and velocity at the bullet speed, worked in double
    // from the float angle, so that every machine gets the same bits.
    T.X = 37.25f;
    T.Y = 91.5f;
    T.RADIUS = 10.0f;
    T.ROTATION = 225;
    T.BULLETSPEED = 3;
    T.SHOOT(0);
    const BULLET_TYPE& B = T.P_BULLETS[0];
    const float rad = static_cast<float>(225 * (3.141593 / 180.0));
    const double c = std::cos(static_cast<double>(rad)), s = std::sin(static_cast<double>(rad));
    const float xv = static_cast<float>(c * 3.0), yv = static_cast<float>(s * 3.0);
    // MOVE_BULLETS has run once after the spawn.
    EXPECT_EQ(B.X, static_cast<float>(static_cast<float>(c * 10.0 + 37.25) + xv));
    EXPECT_EQ(B.Y, static_cast<float>(static_cast<float>(s * 10.0 + 91.5) + yv));
    EXPECT_EQ(B.XV, xv);
    EXPECT_EQ(B.YV, yv);
}

TEST_F(Cannon, FanLayouts) {
    const struct { std::int32_t count, spread, dir, rotation; std::vector<int> want; } cases[] = {
        {4, 10, 1, 135, {120, 130, 140, 150}},  // even: symmetric about the rotation
        {2, 20, 1, 0, {-10, 10}},
        {3, 5, 1, 0, {-3, 2, 7}},             // odd: half a step over, start round(-7.5) = -8
        {3, 6, 1, 135, {132, 138, 144}},
        {3, 5, 1, 1, {-1, 4, 9}},             // start round(-6.5) = -6: halves go to even
        {3, 6, -1, 135, {138, 132, 126}},     // shifted the other way when turning back
        {0, 10, 1, 0, {}},
        {-2, 10, 1, 0, {}},
    };
    for (const auto& c : cases) {
        T.DESTROY();
        T.INIT();
        T.BULLETS_PER_SHOT = c.count;
        T.SPREAD_ROTATION = c.spread;
        T.ROTDIR = c.dir;
        T.ROTATION = c.rotation;
        T.SHOOT(0);
        EXPECT_EQ(take_volley(), c.want) << c.count << " bullets, step " << c.dir * c.spread;
        EXPECT_EQ(T.SPAWNDELAY, T.MAXSPAWNDELAY) << "the timer runs even with nothing fired";
    }
}

// An aimed cannon firing waves of five volleys to the right.
struct Wave : Cannon {
    void SetUp() override {
        Cannon::SetUp();
        T.TARGETING = -1;
        T.X = 100.0f;
        T.Y = 100.0f;
        T.TARGETX = 200.0f;
        T.TARGETY = 100.0f;
        T.BULLETWAVEMAX = 4;
        T.BULLETWAVEMAXDELAY = 3;
        T.MAXSPAWNDELAY = 20;
    }
};

TEST_F(Wave, ModeThreeNarrowsAlternateVolleys) {
    T.WAVEMODE = 3;
    T.BULLETS_PER_SHOT = 5;
    T.SPREAD_ROTATION = 20;
    T.BULLETOFFSET = 0.4f;
    std::vector<int> steps;
    for (int frame = 0; frame < 40 && steps.size() < 5; ++frame) {
        T.SHOOT(0);
        const std::vector<int> v = take_volley();
        if (v.empty()) continue;
        ASSERT_EQ(v.size(), 5u);
        for (std::size_t k = 2; k < v.size(); ++k) EXPECT_EQ(v[k] - v[k - 1], v[1] - v[0]);
        steps.push_back(v[1] - v[0]);
    }
    EXPECT_EQ(steps, (std::vector<int>{8, 20, 8, 20, 20}));
}

TEST_F(Wave, SpeedsChangeFromVolleyToVolleyOnTheWaveRhythm) {
    T.BULLETSPEED = 4;
    T.BULLETSPEED_DELTA = -0.1f;
    std::vector<int> fired_on;
    std::vector<float> speeds;
    for (int frame = 1; frame <= 60; ++frame) {
        T.SHOOT(0);
        for (BULLET_TYPE& B : T.P_BULLETS)
            if (B.ACTIVE != 0) {
                fired_on.push_back(frame);
                speeds.push_back(B.XV);  // aimed straight right
                EXPECT_EQ(B.YV, 0.0f);
                B.ACTIVE = 0;
            }
    }
    // Volleys 4 frames apart, 21 frames from the last of a wave to the first of the next.
    EXPECT_EQ(fired_on, (std::vector<int>{1, 5, 9, 13, 17, 38, 42, 46, 50, 54}));
    const float want[] = {4.0f, 3.9f, 3.8f, 3.7f, 3.6f};
    ASSERT_EQ(speeds.size(), 10u);
    for (std::size_t k = 0; k < speeds.size(); ++k) EXPECT_FLOAT_EQ(speeds[k], want[k % 5]) << "volley " << k;
}

TEST_F(Wave, SpeedsAreWorkedInDoubleAndStoredAsFloat) {
    // 2 + 7 * 0.42f gives 4.94000006 in double but 4.93999958 in float: the last volley of this
    // wave shows which one a build uses, and replays need every build to agree.
    T.BULLETSPEED = 2;
    T.BULLETSPEED_DELTA = 0.42f;
    T.BULLETWAVEMAX = 7;
    std::vector<float> speeds;
    for (int frame = 0; frame < 40 && speeds.size() < 8; ++frame) {
        T.SHOOT(0);
        for (BULLET_TYPE& B : T.P_BULLETS)
            if (B.ACTIVE != 0) {
                speeds.push_back(B.XV);  // aimed straight right: XV is the speed itself
                B.ACTIVE = 0;
            }
    }
    EXPECT_EQ(speeds, (std::vector<float>{2.0f, 2.42000008f, 2.83999991f, 3.25999999f, 3.67999983f,
                                          4.0999999f, 4.51999998f, 4.94000006f}));
}

TEST_F(Cannon, OnlyTheFirstVolleyOfAWaveAims) {
    T.TARGETING = -1;
    T.X = 100.0f;
    T.Y = 100.0f;
    T.TARGETX = 200.0f;
    T.TARGETY = 100.0f;
    T.BULLETWAVEMAX = 2;
    T.SHOOT(0);  // aims at 0
    T.TARGETY = 200.0f;
    std::vector<int> angles = take_volley();
    for (int frame = 0; frame < 12; ++frame) {
        T.SHOOT(0);
        for (int h : take_volley()) angles.push_back(h);
    }
    // Three volleys at 0 (waves of 3), then the next wave turns to 45.
    ASSERT_GE(angles.size(), 4u);
    EXPECT_EQ((std::vector<int>(angles.begin(), angles.begin() + 4)), (std::vector<int>{0, 0, 0, 45}));
    EXPECT_EQ(T.ROTATION, 45);
}

// ---- bullets ------------------------------------------------------------------------------------

TEST_F(Cannon, BulletsLeavingTheFieldAreFreed) {
    const struct { float x, y; bool kept; } cases[] = {
        {340.0f, 100.0f, true}, {340.5f, 100.0f, false}, {-20.0f, 100.0f, true}, {-20.25f, 100.0f, false},
        {100.0f, -70.0f, true}, {100.0f, -70.5f, false}, {100.0f, 270.0f, true}, {100.0f, 270.25f, false},
    };
    for (const auto& c : cases) {
        BULLET_TYPE& B = T.P_BULLETS[0];
        B.ACTIVE = -1;
        B.X = c.x - 1.0f;  // one step of (1, 0.5) brings it to the case's position
        B.Y = c.y - 0.5f;
        B.XV = 1.0f;
        B.YV = 0.5f;
        T.MOVE_BULLETS();
        EXPECT_EQ(B.X, c.x);
        EXPECT_EQ(B.ACTIVE, c.kept ? -1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(Cannon, EverySlotMovesAndAnimatesFlyingOrNot) {
    T.P_BULLETS[5].XV = 2.0f;  // free
    T.P_BULLETS[5].X = 10.0f;
    T.P_BULLETS[5].Y = 10.0f;
    T.P_BULLETS[6] = T.P_BULLETS[5];
    T.P_BULLETS[6].ACTIVE = -1;
    std::vector<int> frames;
    for (int step = 1; step <= 40; ++step) {
        T.MOVE_BULLETS();
        if (step % 8 == 0) frames.push_back(T.P_BULLETS[6].FRAME);
    }
    EXPECT_EQ(T.P_BULLETS[5].X, 90.0f);
    EXPECT_EQ(T.P_BULLETS[6].X, 90.0f);
    EXPECT_EQ(T.P_BULLETS[5].FRAME, T.P_BULLETS[6].FRAME);
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));  // every 8 steps, round 4 images
}

TEST_F(Cannon, AFullPoolFiresNothingAndOverwritesNothing) {
    for (std::size_t i = 0; i < T.P_BULLETS.size(); ++i) {
        BULLET_TYPE& B = T.P_BULLETS[i];
        B.ACTIVE = -1;
        B.X = 10.0f + static_cast<float>(i);
        B.Y = 50.0f;
    }
    T.BULLETS_PER_SHOT = 5;
    T.SPREAD_ROTATION = 10;
    const std::vector<BULLET_TYPE> before = T.P_BULLETS;
    T.SHOOT(0);
    EXPECT_EQ(T.SPAWNDELAY, 3) << "the timer runs on as if it had fired";
    for (std::size_t i = 0; i < T.P_BULLETS.size(); ++i) {
        EXPECT_EQ(T.P_BULLETS[i].X, before[i].X) << i;
        EXPECT_EQ(T.P_BULLETS[i].XV, 0.0f) << i;
        EXPECT_EQ(T.P_BULLETS[i].ACTIVE, -1) << i;
    }
    // Two free slots: a fan of five fills them, lowest first, and skips the rest.
    T.P_BULLETS[40].ACTIVE = 0;
    T.P_BULLETS[9].ACTIVE = 0;
    T.SPAWNDELAY = 0;
    T.ROTATION = 0;
    T.SHOOT(0);
    EXPECT_EQ(heading(T.P_BULLETS[9]), -15);
    EXPECT_EQ(heading(T.P_BULLETS[40]), -5);
    EXPECT_EQ(T.P_BULLETS[10].XV, 0.0f);
}

TEST_F(Cannon, AnInactiveCannonIsFrozen) {
    TURRET_PARAM_TYPE P = working_set(0);
    P.ACTIVE = 0;
    P.XV = 1.0f;
    P.BULLET_MIN_FRAME = 8;
    T.LIST_ADD(P);
    T.P_BULLETS[2].ACTIVE = -1;
    T.P_BULLETS[2].X = 50.0f;
    T.P_BULLETS[2].XV = 3.0f;
    ASSERT_EQ(T.LIST_MANAGE(0, 0), -1);
    T.P_BULLETS[7].MINFRAME = 99;  // an idle slot the refresh would otherwise correct
    const auto fields = scalars(T);
    const std::vector<BULLET_TYPE> slots = T.P_BULLETS;
    for (std::int32_t changed : {-1, 0, 0, 0}) T.SHOOT(changed);
    EXPECT_EQ(scalars(T), fields);
    EXPECT_TRUE(same_slots(T.P_BULLETS, slots));
}

// ---- content errors ----------------------------------------------------------------------------

TEST_F(Cannon, ASetAskingForMoreSlotsThanThePoolGetsThePool) {
    const struct { std::int32_t asked, got; } cases[] = {{1000, 64}, {65, 64}, {64, 64}, {10, 10}, {-5, 0}};
    for (const auto& c : cases) {
        TURRET_PARAM_TYPE P = working_set(0);
        P.MAXBULLET = c.asked;
        P.BULLETS_PER_SHOT = 200;
        P.SPREAD_ROTATION = 1;
        T.LIST_ADD(P);
        ASSERT_EQ(T.LIST_MANAGE(0, 0), -1);
        EXPECT_EQ(T.MAXBULLET, c.got) << c.asked;
        for (int frame = 0; frame < 3; ++frame) T.SHOOT(0);
        int flying = 0;
        for (const BULLET_TYPE& B : T.P_BULLETS) flying += B.ACTIVE != 0;
        EXPECT_EQ(flying, c.got) << c.asked;
        for (BULLET_TYPE& B : T.P_BULLETS) B.ACTIVE = 0;
    }
}

TEST_F(Cannon, ASetWithoutBulletImagesStillAnimatesSafely) {
    for (std::size_t i = 0; i < 8; ++i) T.P_BULLETS[i].ACTIVE = -1;  // in flight
    T.P_BULLETS[0].X = T.P_BULLETS[0].Y = 100.0f;
    TURRET_PARAM_TYPE P = working_set(0);
    P.BULLET_MIN_FRAME = 20;
    P.BULLET_NUM_FRAME = 0;
    T.LIST_ADD(P);
    T.SHOOT(T.LIST_MANAGE(0, 0));
    for (std::size_t i = 8; i < T.P_BULLETS.size(); ++i) EXPECT_EQ(T.P_BULLETS[i].MAXFRAME, 1) << i;
    for (BULLET_TYPE& B : T.P_BULLETS) B.ACTIVE = 0;
    for (int frame = 0; frame < 20; ++frame) T.SHOOT(0);
    for (const BULLET_TYPE& B : T.P_BULLETS) {
        EXPECT_EQ(B.MAXFRAME, 1);
        EXPECT_EQ(B.FRAME, 0);
    }
    // A slot written by hand with no animation steps shows its first image.
    T.P_BULLETS[3].MAXFRAME = 0;
    T.P_BULLETS[3].FRAME = 2;
    T.P_BULLETS[3].ANIM = 7;
    T.MOVE_BULLETS();
    EXPECT_EQ(T.P_BULLETS[3].FRAME, 0);
}

}  // namespace
