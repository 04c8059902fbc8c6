// tests/barrage_test.cpp -- the barrage presets run on real cannons, without the object
// manager: the lists they build, the frames their phases take over, and what each phase
// fires (first volleys, aim, fan steps, wave speeds and rhythm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/OBJECTS_BARRAGE.h"

using namespace NBARRAGE;

namespace {

// One volley as seen after a cannon's SHOOT: the frame, the headings of its new bullets in
// whole degrees 0..359 (slot order, which is firing order) and their speed.
struct Volley {
    int frame;
    std::vector<int> headings;
    float speed;
};

struct RunLog {
    std::vector<int> applied[2];  // frames on which LIST_MANAGE applied a set
    std::vector<Volley> volleys[2];
    std::vector<int> rotation[2];  // ROTATION after each frame's SHOOT, from frame 1
    int wave_start[2] = {0, 0};   // first frame on which the volley counter left 0
};

int heading(const BULLET_TYPE& b) {
    int h = static_cast<int>(std::lround(std::atan2(b.YV, b.XV) * 180.0 / 3.141593));
    return ((h % 360) + 360) % 360;
}

// Both cannons of a preset, driven as the wave, roll and stay-right flights drive them:
// placed at the main enemy's position every frame, LIST_MANAGE with that position rounded,
// then SHOOT with its result. Bullets are taken out after each frame, so that a full pool
// never hides a volley.
struct Barrage : ::testing::Test {
    TURRET_TYPE cannon[2];
    void SetUp() override {
        cannon[0].INIT();
        cannon[1].INIT();
    }
    void TearDown() override {
        cannon[0].DESTROY();
        cannon[1].DESTROY();
    }

    RunLog run(BarragePreset preset, int frames, float x = 250.0f, float y = 100.0f) {
        OBJECT_LOAD_BARRAGE(preset, cannon[0], cannon[1]);
        RunLog log;
        for (int frame = 1; frame <= frames; ++frame)
            for (int c = 0; c < 2; ++c) {
                TURRET_TYPE& t = cannon[c];
                std::vector<std::int32_t> was(t.P_BULLETS.size());
                for (std::size_t i = 0; i < was.size(); ++i) was[i] = t.P_BULLETS[i].ACTIVE;
                const std::int32_t counter = t.BULLETCOUNTER;
                t.X = x;
                t.Y = y;
                const std::int32_t changed = t.LIST_MANAGE(static_cast<std::int32_t>(std::lround(x)),
                                                           static_cast<std::int32_t>(std::lround(y)));
                t.SHOOT(changed);
                if (changed == -1) log.applied[c].push_back(frame);
                log.rotation[c].push_back(t.ROTATION);
                if (counter == 0 && t.BULLETCOUNTER != 0 && log.wave_start[c] == 0) log.wave_start[c] = frame;
                Volley v{frame, {}, 0.0f};
                for (std::size_t i = 0; i < was.size(); ++i) {
                    BULLET_TYPE& b = t.P_BULLETS[i];
                    if (was[i] == 0 && b.ACTIVE != 0) {
                        v.headings.push_back(heading(b));
                        v.speed = std::hypot(b.XV, b.YV);
                    }
                    b.ACTIVE = 0;
                }
                if (!v.headings.empty()) log.volleys[c].push_back(v);
            }
        return log;
    }
};

std::vector<int> frames_of(const std::vector<Volley>& vs, int from, int to) {
    std::vector<int> out;
    for (const Volley& v : vs)
        if (v.frame >= from && v.frame <= to) out.push_back(v.frame);
    return out;
}

const Volley* volley_on(const std::vector<Volley>& vs, int frame) {
    for (const Volley& v : vs)
        if (v.frame == frame) return &v;
    return nullptr;
}

// The angle between neighbouring bullets of a fan, in the sense they were laid out.
int fan_step(const Volley& v) {
    const int d = v.headings.at(1) - v.headings.at(0);
    return ((d + 540) % 360) - 180;
}

// ---- the lists ---------------------------------------------------------------------------------

TEST_F(Barrage, EachPresetFillsBothListsWithPhaseZeroAndItsPhases) {
    const struct { BarragePreset preset; int sets; } cases[] = {
        {BarragePreset::STAY_RIGHT, 5},
        {BarragePreset::STRAIGHT, 5},
        {BarragePreset::WAVE, 4},
        {BarragePreset::ROLL, 3},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        OBJECT_LOAD_BARRAGE(c.preset, cannon[0], cannon[1]);
        for (const TURRET_TYPE& t : cannon) {
            TURRET_PARAM_LIST* node = t.P_PARAMETERS.get();
            // Phase 0: zero everywhere but its label.
            TURRET_PARAM_TYPE off{};
            off.INDEX = -1;
            ASSERT_NE(PARAM_GETDATA(node), nullptr);
            EXPECT_EQ(std::memcmp(PARAM_GETDATA(node), &off, sizeof off), 0) << c.sets;
            int sets = 0;
            for (; PARAM_GETDATA(node) != nullptr; node = PARAM_GETNEXT(node)) {
                const TURRET_PARAM_TYPE& p = *PARAM_GETDATA(node);
                if (sets++ == 0) continue;
                // What every later phase shares.
                EXPECT_EQ(p.ACTIVE, -1);
                EXPECT_EQ(p.RADIUS, 10.0f);
                EXPECT_EQ(p.MAXBULLET, 64);
                EXPECT_EQ(p.BULLET_ENERGY, 10);
                EXPECT_EQ(p.BULLET_DEATH_ID, 1);
                EXPECT_EQ(p.BULLETSHOOT, -1);
                EXPECT_EQ(p.BULLET_NUM_FRAME, 4);
                EXPECT_EQ(p.XV, 0.0f);
                EXPECT_EQ(p.YV, 0.0f);
                EXPECT_EQ(p.BULLETCOUNTER, 0);
            }
            EXPECT_EQ(sets, c.sets);
            ASSERT_NE(node, nullptr);  // the end node
            EXPECT_EQ(PARAM_GETNEXT(node), nullptr);
        }
    }
}

// ---- timing --------------------------------------------------------------------------------------

TEST_F(Barrage, PhasesTakeOverOnTheirFramesAndTheLastOneFiresNothing) {
    const struct { BarragePreset preset; std::vector<int> frames; } cases[] = {
        {BarragePreset::STAY_RIGHT, {1, 202, 603, 904, 1305}},
        {BarragePreset::STRAIGHT, {1, 52, 153, 404, 605}},
        {BarragePreset::WAVE, {1, 62, 263, 464}},
        {BarragePreset::ROLL, {1, 62, 263}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const RunLog log = run(c.preset, 1500);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(log.applied[k], c.frames) << "cannon " << k;
            ASSERT_FALSE(log.volleys[k].empty());
            EXPECT_LT(log.volleys[k].back().frame, c.frames.back()) << "cannon " << k;
            EXPECT_GE(log.volleys[k].front().frame, c.frames[1]) << "cannon " << k;  // silent in phase 0
        }
    }
}

TEST_F(Barrage, PhaseZeroSwitchesBothCannonsOffOnTheFirstFrame) {
    const RunLog log = run(BarragePreset::WAVE, 1);
    for (const TURRET_TYPE& t : cannon) {
        EXPECT_EQ(t.ACTIVE, 0);
        EXPECT_EQ(t.MAXBULLET, 0);
        EXPECT_EQ(t.BULLETS_PER_SHOT, 0);
    }
    EXPECT_EQ(log.applied[0], (std::vector<int>{1}));
}

TEST_F(Barrage, FirstVolleys) {
    // Cannon 0 is aimed in every preset's first phase: its first volley is where its volley
    // counter leaves 0. Roll's cannon 1 rotates and waits 25 frames longer.
    const struct { BarragePreset preset; int cannon0, cannon1; } cases[] = {
        {BarragePreset::STAY_RIGHT, 212, 212},
        {BarragePreset::STRAIGHT, 57, 57},
        {BarragePreset::WAVE, 67, 67},
        {BarragePreset::ROLL, 62, 87},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const RunLog log = run(c.preset, 300);
        EXPECT_EQ(log.wave_start[0], c.cannon0);
        ASSERT_FALSE(log.volleys[0].empty());
        ASSERT_FALSE(log.volleys[1].empty());
        EXPECT_EQ(log.volleys[0].front().frame, c.cannon0);
        EXPECT_EQ(log.volleys[1].front().frame, c.cannon1);
    }
}

// ---- what the phases fire ------------------------------------------------------------------------

TEST_F(Barrage, StayRightAimsSpeedingWavesThenSpinsThenNarrowsItsFans) {
    const RunLog log = run(BarragePreset::STAY_RIGHT, 1000);
    const auto& c0 = log.volleys[0];

    // Phase 1: from (250, 100) cannon 0 aims at (180, 100), straight left; fans of 3 laid
    // out 6 degrees apart, shifted half a step clockwise. Five volleys 4 frames apart, each
    // faster, and the next wave 21 frames after the last volley.
    EXPECT_EQ(frames_of(c0, 202, 260), (std::vector<int>{212, 216, 220, 224, 228, 249, 253, 257}));
    const float speeds[] = {2.0f, 2.42f, 2.84f, 3.26f, 3.68f};
    for (int k = 0; k < 5; ++k) {
        const Volley* v = volley_on(c0, 212 + 4 * k);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->headings, (std::vector<int>{177, 183, 189}));
        EXPECT_NEAR(v->speed, speeds[k], 1e-5);
    }
    // Cannon 1 aims at (0, 0): up and to the left.
    const Volley* up_left = volley_on(log.volleys[1], 212);
    ASSERT_NE(up_left, nullptr);
    EXPECT_EQ(fan_step(*up_left), 6);
    EXPECT_NEAR(up_left->headings[1], 180.0 + std::atan2(100.0, 250.0) * 180.0 / 3.141593, 3.5);

    // Phase 2: both rotate 2 degrees a frame, fans of 3 every 8 frames from the phase's first
    // frame, cannon 0 from 0 degrees, cannon 1 from 180; speed 2.
    EXPECT_EQ(frames_of(c0, 603, 630), (std::vector<int>{603, 611, 619, 627}));
    const Volley* spin0 = volley_on(c0, 603);
    const Volley* spin1 = volley_on(log.volleys[1], 603);
    ASSERT_NE(spin0, nullptr);
    ASSERT_NE(spin1, nullptr);
    EXPECT_EQ(spin0->headings, (std::vector<int>{353, 8, 23}));  // round(0 - 22.5) = -22, then +15
    EXPECT_EQ(spin1->headings, (std::vector<int>{173, 188, 203}));
    EXPECT_NEAR(spin0->speed, 2.0f, 1e-6);
    const Volley* next0 = volley_on(c0, 611);
    ASSERT_NE(next0, nullptr);
    EXPECT_EQ(next0->headings[0], 9);  // turned 16 degrees in 8 frames

    // Phase 3: waves of five fans of 5, narrowed on alternate volleys (8, 20, 8, 20, 20
    // degrees), slowing by 0.1 a volley; 31 frames between waves.
    EXPECT_EQ(frames_of(c0, 904, 960), (std::vector<int>{914, 918, 922, 926, 930}));
    const int steps[] = {8, 20, 8, 20, 20};
    const float slow[] = {4.0f, 3.9f, 3.8f, 3.7f, 3.6f};
    for (int k = 0; k < 5; ++k) {
        const Volley* v = volley_on(c0, 914 + 4 * k);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->headings.size(), 5u);
        EXPECT_EQ(fan_step(*v), steps[k]) << "volley " << k;
        EXPECT_NEAR(v->speed, slow[k], 1e-5) << "volley " << k;
    }
    EXPECT_NE(volley_on(c0, 930 + 31), nullptr);
}

TEST_F(Barrage, StraightSweepsFansOfFourBackAndForthWhileItStands) {
    const RunLog log = run(BarragePreset::STRAIGHT, 403);
    // Phase 2 from frame 153: fans of 4 bullets 1 degree apart every 7 frames from the
    // phase's 6th frame, speed 3; the rotation has run 5 steps of 2 degrees by then, down for
    // cannon 0 and up for cannon 1, and the fans are laid out in each cannon's own sense.
    EXPECT_EQ(frames_of(log.volleys[0], 153, 180), (std::vector<int>{158, 165, 172, 179}));
    const Volley* down = volley_on(log.volleys[0], 158);
    const Volley* up = volley_on(log.volleys[1], 158);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(down->headings, (std::vector<int>{171, 170, 169, 168}));
    EXPECT_EQ(up->headings, (std::vector<int>{189, 190, 191, 192}));
    EXPECT_NEAR(down->speed, 3.0f, 1e-6);
    // Back and forth between 90 and 270, passing each end by one step.
    for (int c = 0; c < 2; ++c) {
        const std::vector<int> sweep(log.rotation[c].begin() + 152, log.rotation[c].end());
        EXPECT_EQ(*std::min_element(sweep.begin(), sweep.end()), 88) << "cannon " << c;
        EXPECT_EQ(*std::max_element(sweep.begin(), sweep.end()), 272) << "cannon " << c;
    }
    EXPECT_EQ(log.rotation[0][152], 178);
    EXPECT_EQ(log.rotation[1][152], 182);
}

TEST_F(Barrage, WaveFiresOneLongSlowingWaveThenSpinningFans) {
    const RunLog log = run(BarragePreset::WAVE, 463);
    const auto& c0 = log.volleys[0];
    // Phase 1: 11 volleys 9 frames apart from frame 67 and no second wave before the phase
    // ends; the 1st, 3rd, ... 9th fans are almost closed (1 degree), the others 10 degrees;
    // the speed falls by 0.15 a volley from 3.0 to 1.5.
    std::vector<int> wave;
    for (int k = 0; k <= 10; ++k) wave.push_back(67 + 9 * k);
    EXPECT_EQ(frames_of(c0, 62, 262), wave);
    for (int k = 0; k <= 10; ++k) {
        const Volley* v = volley_on(c0, 67 + 9 * k);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->headings.size(), 4u);
        EXPECT_EQ(fan_step(*v), (k % 2 == 0 && k < 10) ? 1 : 10) << "volley " << k;
        EXPECT_NEAR(v->speed, 3.0 - 0.15 * k, 1e-5) << "volley " << k;
    }
    // Phase 2: fans of 4, 65 degrees apart, every 7 frames from the phase's 9th frame; the
    // cannon turns 700 degrees between fans, 20 backwards.
    EXPECT_EQ(frames_of(c0, 263, 290), (std::vector<int>{271, 278, 285}));
    const Volley* first = volley_on(c0, 271);
    const Volley* second = volley_on(c0, 278);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->headings, (std::vector<int>{163, 228, 293, 358}));
    EXPECT_EQ((second->headings[0] - first->headings[0] + 360) % 360, 340);
}

TEST_F(Barrage, RollStreamsAimedFansFromCannonZeroAndAWideFanFromCannonOne) {
    const RunLog log = run(BarragePreset::ROLL, 262);
    // Cannon 0: waves of 6 fans of 3 on consecutive frames, 81 frames apart, each volley
    // 0.516 faster, aimed from (250, 100) at (0, 100).
    EXPECT_EQ(frames_of(log.volleys[0], 62, 160),
              (std::vector<int>{62, 63, 64, 65, 66, 67, 148, 149, 150, 151, 152, 153}));
    for (int k = 0; k < 6; ++k) {
        const Volley* v = volley_on(log.volleys[0], 62 + k);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->headings, (std::vector<int>{179, 180, 181}));  // round(178.5) = 178, then +1
        EXPECT_NEAR(v->speed, 2.0 + 0.516 * k, 1e-5) << "volley " << k;
    }
    // Cannon 1: a fixed fan of 15 from 115 to 255 degrees every 31 frames from frame 87.
    EXPECT_EQ(frames_of(log.volleys[1], 62, 160), (std::vector<int>{87, 118, 149}));
    const Volley* fan = volley_on(log.volleys[1], 87);
    ASSERT_NE(fan, nullptr);
    std::vector<int> wide;
    for (int a = 115; a <= 255; a += 10) wide.push_back(a);
    EXPECT_EQ(fan->headings, wide);
    EXPECT_NEAR(fan->speed, 2.0f, 1e-6);
}

}  // namespace
