// tests/main_enemy_test.cpp -- main enemies and their followers on one record, run as the
// object manager runs a live slot (AI, then DO_FOLLOWERS): the start by kind with its random
// draws, the end, the four flights with their cannons and retirement, the trail and rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/random.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/numbers.h"

namespace {

using Flight = void (MAINENEMYTYPE::*)(SHIPTYPE&, const float*, const float*);

struct MainEnemy : ::testing::Test {
    std::vector<float> sin_t, cos_t;
    SHIPTYPE ship;  // passed through, never read
    MAINENEMYTYPE m;
    void SetUp() override {
        num::fill_degree_tables(sin_t, cos_t);
        m.PS_FOLLOWERS.assign(OBJECT_FOLLOWER_COUNT, FOLLOWERTYPE{});
        platform::random_seed(4711);
    }
    void TearDown() override {
        if (!m.P_CANNONS.empty()) m.CLEARED();
    }
    void start(std::int32_t kind, std::int32_t tx = 20, std::int32_t ty = 5) {
        m.M_ACTION = kind;
        m.INIT(tx, ty);
    }
    // One frame of a live slot, as DO_MAIN_ENEMIES gives it.
    void frame() {
        m.AI(ship, sin_t.data(), cos_t.data());
        if (m.M_HAS_FOLLOWERS == -1) m.DO_FOLLOWERS(ship, sin_t.data(), cos_t.data());
    }
    int bullets_in_flight(int c) const {
        int n = 0;
        for (const NBARRAGE::BULLET_TYPE& b : m.P_CANNONS[static_cast<std::size_t>(c)].P_BULLETS)
            n += b.ACTIVE != 0;
        return n;
    }
};

// The three draws INIT makes, taken from a fresh source with the same seed.
struct Draws {
    double xv, angle, frame, after;
};
Draws expected_draws(std::uint32_t seed) {
    platform::random_seed(seed);
    Draws d;
    d.xv = platform::random_draw();
    d.angle = platform::random_draw();
    d.frame = platform::random_draw();
    d.after = platform::random_draw();
    platform::random_seed(seed);
    return d;
}

// ---- INIT and CLEARED ----------------------------------------------------------------------------

TEST_F(MainEnemy, InitSetsEachKindAsItsTableSaysWithThreeDrawsInOrder) {
    const struct {
        std::int32_t kind;
        Flight ai;
        std::int32_t start_frame, max_frame;
        float y;             // with TY 5
        bool random_xv;
        std::int32_t energy, death;
        bool followers;
        std::int32_t f_start, f_max, sets;
    } cases[] = {
        {1024, &MAINENEMYTYPE::MAIN_ENEMY_AI_WAVE, 138, 1, 80.0f, true, 30, 4, true, 128, 6, 4},
        {1025, &MAINENEMYTYPE::MAIN_ENEMY_AI_STRAIGHT, 78, 1, 100.0f, false, 60, 4, false, 91, 4, 5},
        {1026, &MAINENEMYTYPE::MAIN_ENEMY_AI_ROLL, 77, 1, 60.0f, true, 10, 5, true, 156, 6, 3},
        {1027, &MAINENEMYTYPE::MAIN_ENEMY_AI_WAVE, 73, 3, 60.0f, true, 10, 3, false, 128, 6, 5},
        {1028, &MAINENEMYTYPE::MAIN_ENEMY_AI_STAY_RIGHT, 76, 1, 60.0f, true, 50, 5, true, 128, 6, 5},
    };
    for (const auto& c : cases) {
        TearDown();
        const Draws d = expected_draws(99);
        start(c.kind, 20, 5);
        EXPECT_EQ(platform::random_draw(), d.after) << c.kind << ": INIT draws three times";
        EXPECT_EQ(m.M_ACTIVE, -1);
        EXPECT_EQ(m.AI_ROUTINE, c.ai) << c.kind;
        EXPECT_EQ(m.M_X, 400.0f);
        EXPECT_EQ(m.M_Y, c.y) << c.kind;
        EXPECT_EQ(m.M_XV, c.random_xv ? num::f32(-d.xv - 0.3) : -1.0f) << c.kind;
        EXPECT_EQ(m.M_YV, 0.0f);
        EXPECT_EQ(m.M_ANGLE, static_cast<std::int32_t>(std::floor(d.angle * 360))) << c.kind;
        EXPECT_EQ(m.M_FRAME, static_cast<std::int32_t>(std::floor(d.frame * c.max_frame))) << c.kind;
        EXPECT_EQ(m.M_ROTATION, 2);
        EXPECT_EQ(m.M_START_FRAME, c.start_frame) << c.kind;
        EXPECT_EQ(m.M_MAX_FRAME, c.max_frame) << c.kind;
        EXPECT_EQ(m.M_ENERGY, c.energy) << c.kind;
        EXPECT_EQ(m.M_MAX_ENERGY, c.energy) << c.kind;
        EXPECT_EQ(m.M_DEATH_ID, c.death) << c.kind;
        EXPECT_EQ(m.M_HAS_FOLLOWERS, c.followers ? -1 : 0) << c.kind;
        EXPECT_EQ(m.M_F_START_FRAME, c.f_start) << c.kind;
        EXPECT_EQ(m.M_F_MAX_FRAME, c.f_max) << c.kind;
        // Two fresh cannons, each loaded with its preset's phases.
        ASSERT_EQ(m.M_NUM_CANNONS, 2);
        ASSERT_EQ(m.P_CANNONS.size(), 2u);
        for (const NBARRAGE::TURRET_TYPE& cannon : m.P_CANNONS) {
            EXPECT_EQ(cannon.P_BULLETS.size(), 64u);
            int sets = 0;
            for (auto* n = cannon.P_PARAMETERS.get(); NBARRAGE::PARAM_GETDATA(n); n = NBARRAGE::PARAM_GETNEXT(n))
                ++sets;
            EXPECT_EQ(sets, c.sets) << c.kind;
        }
        // Followers start on the body with the kind's first image; the others' are untouched.
        EXPECT_EQ(m.PS_FOLLOWERS[77].M_X, c.followers ? 400.0f : 0.0f) << c.kind;
        EXPECT_EQ(m.PS_FOLLOWERS[0].M_START_FRAME, c.followers ? c.f_start : 0) << c.kind;
        m.PS_FOLLOWERS.assign(OBJECT_FOLLOWER_COUNT, FOLLOWERTYPE{});
    }
}

TEST_F(MainEnemy, AKindThatDoesNotExistDrawsReleasesItsCannonsAndStaysFree) {
    const Draws d = expected_draws(5);
    m.AI_ROUTINE = &MAINENEMYTYPE::MAIN_ENEMY_AI_WAVE;  // left over from the slot's last use
    m.M_X = 123.0f;
    start(1029);
    EXPECT_EQ(platform::random_draw(), d.after);  // the same three draws as a real kind
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_TRUE(m.P_CANNONS.empty());
    EXPECT_EQ(m.AI_ROUTINE, nullptr);
    EXPECT_EQ(m.M_HAS_FOLLOWERS, 0);
    EXPECT_EQ(m.M_X, 123.0f);  // nothing of a kind was set
    frame();                    // and nothing runs
    EXPECT_EQ(m.M_X, 123.0f);
}

TEST_F(MainEnemy, ClearedFreesTheSlotAndTheCannonsButLeavesTheFollowers) {
    start(1024);
    for (int f = 0; f < 80; ++f) frame();
    const float x = m.M_X, fx = m.PS_FOLLOWERS[40].M_X;
    m.CLEARED();
    EXPECT_EQ(m.M_ACTIVE, 0);
    EXPECT_EQ(m.M_ACTION, 1023);
    EXPECT_EQ(m.M_ENERGY, 0);
    EXPECT_EQ(m.M_COUNTER, 0);
    EXPECT_TRUE(m.P_CANNONS.empty());
    EXPECT_EQ(m.P_CANNONS.capacity(), 0u);
    EXPECT_EQ(m.M_X, x);  // the explosion reads these afterwards
    EXPECT_EQ(m.M_DEATH_ID, 4);
    EXPECT_EQ(m.PS_FOLLOWERS[40].M_X, fx);
    // The slot can be started again.
    start(1026);
    EXPECT_EQ(m.M_ACTIVE, -1);
    EXPECT_EQ(m.P_CANNONS.size(), 2u);
}

// ---- the flights ---------------------------------------------------------------------------------

TEST_F(MainEnemy, StraightFliesInStandsAndShakesThenFliesOnUntilFrame779) {
    start(1025, 20, 5);
    const float y0 = m.M_Y;
    bool wandered = false;
    for (int f = 1; f <= 779; ++f) {
        ASSERT_EQ(m.M_ACTIVE, -1) << "frame " << f;
        frame();
        if (f == 150) {
            EXPECT_EQ(m.M_X, 250.0f);
        }
        if (f > 150 && f < 400) {
            EXPECT_EQ(m.M_X, 250.0f) << "frame " << f;
            wandered = wandered || m.M_Y != y0;
        }
        if (f == 400) {
            EXPECT_EQ(m.M_X, 249.0f);
        }
    }
    EXPECT_TRUE(wandered);
    EXPECT_EQ(m.M_X, -130.0f);
    EXPECT_EQ(m.M_ACTIVE, 0);  // retired on frame 779
    EXPECT_TRUE(m.P_CANNONS.empty());
}

TEST_F(MainEnemy, StayRightHoldsItsColumnForGoodAndFallsSilentOnFrame1305) {
    start(1028, 20, 5);
    float held = 0.0f;
    int stop_frame = 0, last_volley = 0;
    for (int f = 1; f <= 3000; ++f) {
        const float before = m.M_X;
        std::vector<std::int32_t> idle;
        for (const auto& c : m.P_CANNONS)
            for (const auto& b : c.P_BULLETS) idle.push_back(b.ACTIVE);
        frame();
        ASSERT_EQ(m.M_ACTIVE, -1) << "frame " << f;
        if (stop_frame == 0 && before <= 250.0f) {
            stop_frame = f;
            held = m.M_X;
        }
        if (stop_frame != 0) {
            EXPECT_EQ(m.M_X, held) << "frame " << f;
        }
        std::size_t k = 0;
        for (const auto& c : m.P_CANNONS)
            for (const auto& b : c.P_BULLETS)
                if (idle[k++] == 0 && b.ACTIVE != 0) last_volley = f;
    }
    ASSERT_NE(stop_frame, 0);
    EXPECT_LE(held, 250.0f);
    EXPECT_GT(held, 250.0f - 3.3f);
    EXPECT_GE(last_volley, 1290);  // phase 3 fires up to its end...
    EXPECT_LT(last_volley, 1305);  // ...and phase 4 never
}

TEST_F(MainEnemy, RetiredAtTheLeftBoundOfItsFlight) {
    // No drift and a phase angle that steps onto 90 degrees: the position stays where it is
    // put (the roll's cosine at 90 degrees is too small to move a float at 130).
    const struct { std::int32_t kind; float x; bool retired; } cases[] = {
        {1024, -199.9f, false}, {1024, -200.0f, true},
        {1026, -129.9f, false}, {1026, -130.0f, true},
        {1025, -129.9f, false}, {1025, -130.0f, true},
        {1028, -5000.0f, false},
    };
    for (const auto& c : cases) {
        TearDown();
        start(c.kind);
        m.M_XV = 0.0f;
        m.M_ANGLE = 88;
        m.M_COUNTER = 500;  // the straight flight is flying on
        m.M_X = c.x;
        frame();
        EXPECT_EQ(m.M_X, c.x) << c.kind;
        EXPECT_EQ(m.M_ACTIVE, c.retired ? 0 : -1) << c.kind << " at " << c.x;
    }
}

TEST_F(MainEnemy, PhaseAngleAndBodyAnimationWrap) {
    start(1027);
    m.M_ANGLE = 358;
    frame();
    EXPECT_EQ(m.M_ANGLE, 0);
    m.M_ANGLE = 359;
    frame();
    EXPECT_EQ(m.M_ANGLE, 1);
    // Three body steps, one every 8 frames: a period of 24.
    m.M_ANIM_FLAG = 0;
    m.M_FRAME = 0;
    std::vector<std::int32_t> seen;
    for (int f = 1; f <= 48; ++f) {
        frame();
        if (f % 8 == 0) seen.push_back(m.M_FRAME);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 0, 1, 2, 0}));
}

TEST_F(MainEnemy, CannonsRideTheBodyAndStandOnItsRoundedPositionWhenAPhaseIsApplied) {
    for (std::int32_t kind : {1024, 1026, 1028}) {
        TearDown();
        start(kind);
        for (int f = 1; f <= 70; ++f) {
            frame();
            const bool applied = f == 1 || f == 62;
            for (const auto& c : m.P_CANNONS) {
                if (applied && kind != 1028) {
                    EXPECT_EQ(c.X, static_cast<float>(num::round_even(m.M_X))) << kind << " frame " << f;
                    EXPECT_EQ(c.Y, static_cast<float>(num::round_even(m.M_Y))) << kind << " frame " << f;
                } else if (!applied) {
                    EXPECT_EQ(c.X, m.M_X) << kind << " frame " << f;
                    EXPECT_EQ(c.Y, m.M_Y) << kind << " frame " << f;
                }
            }
        }
    }
}

TEST_F(MainEnemy, StraightCannonsAimLeftExceptOnTheFramesItsPhasesAreApplied) {
    start(1025, 20, 5);
    const std::vector<int> applied = {1, 52, 153, 404, 605};
    for (int f = 1; f <= 700; ++f) {
        frame();
        const bool on = std::find(applied.begin(), applied.end(), f) != applied.end();
        for (int c = 0; c < 2; ++c) {
            const auto& t = m.P_CANNONS[static_cast<std::size_t>(c)];
            if (on) {
                // The set's own position and aim point hold on this frame.
                const bool first = f == 1, last = f == 605;
                EXPECT_EQ(t.X, 0.0f) << "frame " << f;
                EXPECT_EQ(t.Y, first ? 0.0f : 200.0f) << "frame " << f;
                EXPECT_EQ(t.TARGETX, (first || last || c == 1) ? 0.0f : 180.0f) << "frame " << f;
                EXPECT_EQ(t.TARGETY, (first || last || c == 1) ? 0.0f : 100.0f) << "frame " << f;
            } else {
                EXPECT_EQ(t.X, m.M_X + 15.0f) << "frame " << f;
                EXPECT_EQ(t.Y, m.M_Y + (c == 0 ? 0.0f : 25.0f)) << "frame " << f;
                EXPECT_EQ(t.TARGETX, -100.0f);
                EXPECT_EQ(t.TARGETY, t.Y);
            }
        }
    }
}

TEST_F(MainEnemy, FirstVolleyOfCannonZeroByKind) {
    // The frame cannon 0's volley counter first leaves 0. The straight kind's first volley
    // is fired from x 358, off the page, and freed in the same step; the next one, four
    // frames later, is the first bullet seen.
    // The others start at the page's right edge, so that their first volleys are on it.
    const struct { std::int32_t kind, tx; int volley, first_seen; } cases[] = {
        {1028, 16, 212, 212}, {1025, 20, 57, 61}, {1024, 16, 67, 67}, {1026, 16, 62, 62},
    };
    for (const auto& c : cases) {
        TearDown();
        start(c.kind, c.tx, 5);
        int volley = 0, seen = 0;
        for (int f = 1; f <= 260 && (volley == 0 || seen == 0); ++f) {
            const std::int32_t before = m.P_CANNONS[0].BULLETCOUNTER;
            frame();
            if (volley == 0 && before == 0 && m.P_CANNONS[0].BULLETCOUNTER != 0) volley = f;
            if (seen == 0 && bullets_in_flight(0) > 0) seen = f;
        }
        EXPECT_EQ(volley, c.volley) << c.kind;
        EXPECT_EQ(seen, c.first_seen) << c.kind;
    }
}

// ---- followers -----------------------------------------------------------------------------------

TEST_F(MainEnemy, TrailUnrollsFromTheSpawnPosition) {
    start(1024, 20, 5);
    const float x0 = m.M_X, y0 = m.M_Y;
    for (const FOLLOWERTYPE& f : m.PS_FOLLOWERS) {
        EXPECT_EQ(f.M_X, x0);
        EXPECT_EQ(f.M_Y, y0);
        EXPECT_EQ(f.M_FRAME, 0);
        EXPECT_EQ(f.M_START_FRAME, 128);
        EXPECT_EQ(f.M_MAX_FRAME, 6);
    }
    frame();
    for (int i : {0, 1}) {
        EXPECT_EQ(m.PS_FOLLOWERS[static_cast<std::size_t>(i)].M_X, m.M_X + 16.0f);
        EXPECT_EQ(m.PS_FOLLOWERS[static_cast<std::size_t>(i)].M_Y, m.M_Y + 8.0f);
    }
    for (std::size_t i = 2; i < 128; ++i) EXPECT_EQ(m.PS_FOLLOWERS[i].M_X, x0) << i;
    // Follower k shows the head k-1 frames back: the whole record, counters included.
    std::vector<float> head_x = {m.PS_FOLLOWERS[0].M_X};
    std::vector<std::int32_t> head_flag = {m.PS_FOLLOWERS[0].M_ANIM_FLAG};
    for (int f = 0; f < 20; ++f) {
        frame();
        head_x.push_back(m.PS_FOLLOWERS[0].M_X);
        head_flag.push_back(m.PS_FOLLOWERS[0].M_ANIM_FLAG);
    }
    EXPECT_EQ(m.PS_FOLLOWERS[8].M_X, head_x[head_x.size() - 8]);
    EXPECT_EQ(m.PS_FOLLOWERS[8].M_ANIM_FLAG, head_flag[head_flag.size() - 8]);
}

TEST_F(MainEnemy, RingsTurnAboutTheBodyAndLeaveTheHeadWhereItWasPut) {
    const struct { std::int32_t kind; float rx, cx, ry, cy; } cases[] = {
        {1026, 50.0f, 26.0f, 40.0f, 8.0f},
        {1028, 90.0f, 24.0f, 80.0f, 28.0f},
    };
    for (const auto& c : cases) {
        TearDown();
        start(c.kind, 20, 5);
        const float x0 = m.PS_FOLLOWERS[0].M_X, y0 = m.PS_FOLLOWERS[0].M_Y;
        m.M_ANGLE = 0;
        m.DO_FOLLOWERS(ship, sin_t.data(), cos_t.data());
        const auto& f = m.PS_FOLLOWERS;
        EXPECT_NEAR(f[15].M_X, m.M_X + c.cx, 1e-3) << c.kind;       // 90 degrees: straight below
        EXPECT_NEAR(f[15].M_Y, m.M_Y + c.cy + c.ry, 1e-3) << c.kind;
        EXPECT_NEAR(f[30].M_X, m.M_X + c.cx - c.rx, 1e-3) << c.kind;  // 180 degrees: left
        EXPECT_NEAR(f[30].M_Y, m.M_Y + c.cy, 1e-3) << c.kind;
        EXPECT_EQ(f[75].M_X, f[15].M_X);  // 60 followers make a full turn
        EXPECT_EQ(f[0].M_X, x0);
        EXPECT_EQ(f[0].M_Y, y0);
        // At phase 359 the last follower's angle, 127 * 6 + 359 = 1121, is read as 41.
        m.M_ANGLE = 359;
        m.DO_FOLLOWERS(ship, sin_t.data(), cos_t.data());
        EXPECT_EQ(f[127].M_X, num::f32(c.rx * static_cast<double>(cos_t[41]) + m.M_X + c.cx));
        EXPECT_EQ(f[127].M_Y, num::f32(c.ry * static_cast<double>(sin_t[41]) + m.M_Y + c.cy));
    }
}

TEST_F(MainEnemy, FollowersShowTheHeadsStepWhichAdvancesEveryEightFrames) {
    start(1026);
    m.PS_FOLLOWERS[0].M_ANIM_FLAG = 0;
    std::vector<std::int32_t> steps;
    for (int f = 1; f <= 56; ++f) {
        m.DO_FOLLOWERS(ship, sin_t.data(), cos_t.data());
        for (const FOLLOWERTYPE& fl : m.PS_FOLLOWERS) ASSERT_EQ(fl.M_FRAME, m.PS_FOLLOWERS[0].M_FRAME);
        if (f % 8 == 0) steps.push_back(m.PS_FOLLOWERS[0].M_FRAME);
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 0, 1}));
}

}  // namespace
