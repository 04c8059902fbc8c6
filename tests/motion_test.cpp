// The motion rules (src/motion.h) and the objects that move and animate through them: the
// degree wrap and the guarded table read, and one table over every animated object of the
// game, each on its own pace: a new image once a round, looping over its images, and the
// first image for an animation without any.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "src/TURRET_MODULE.h"
#include "src/main.h"
#include "src/motion.h"
#include "src/numbers.h"

namespace {

TEST(Motion, WrapDegreeBringsEveryAngleIntoTheTables) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const struct { std::int32_t angle, wrapped; } cases[] = {
        {0, 0},       {359, 359},   {360, 0},        {361, 1},     {719, 359},     {720, 0},
        {1121, 41},   {-1, 359},    {-10, 350},      {-360, 0},    {-361, 359},    {-721, 359},
        {highest, 127}, {lowest, 232}, {highest - 359, 128}, {lowest + 360, 232},
    };
    for (const auto& c : cases) EXPECT_EQ(motion::wrap_degree(c.angle), c.wrapped) << c.angle;

    // Every angle reads inside a 360-entry table: the entry of the wrapped angle.
    std::vector<float> sin_table, cos_table;
    num::fill_degree_tables(sin_table, cos_table);
    for (const auto& c : cases)
        EXPECT_EQ(motion::at_degree(sin_table.data(), c.angle), sin_table[static_cast<std::size_t>(c.wrapped)]);
}

// One animated thing of the game, set up with `frames` images at image `first`, its counter
// at 0; step() runs one frame of its own routine and returns the image it shows after it.
struct Animated {
    virtual ~Animated() = default;
    virtual void start(std::int32_t frames, std::int32_t first) = 0;
    virtual std::int32_t step() = 0;
};

struct Tables {
    std::vector<float> sin_table, cos_table;
    Tables() { num::fill_degree_tables(sin_table, cos_table); }
};

// A small enemy, a main enemy's body or an enemy bullet, moved a frame by one of its own
// flight routines.
template <class OBJECT, void (OBJECT::*FLIGHT)(SHIPTYPE&, const float*, const float*)>
struct Flying : Animated, Tables {
    SHIPTYPE ship;
    OBJECT object;
    void start(std::int32_t frames, std::int32_t first) override {
        object = OBJECT{};
        object.M_ACTIVE = -1;
        object.M_X = object.M_Y = 100.0f;
        object.M_MAX_FRAME = frames;
        object.M_FRAME = first;
    }
    std::int32_t step() override {
        (object.*FLIGHT)(ship, sin_table.data(), cos_table.data());
        return object.M_FRAME;
    }
};

// The head follower paces the whole chain; the kind's layout (trail or ring) does not matter.
struct Follower : Animated, Tables {
    SHIPTYPE ship;
    MAINENEMYTYPE m;
    std::int32_t kind = 0;
    explicit Follower(std::int32_t k) : kind(k) {}
    void start(std::int32_t frames, std::int32_t first) override {
        m = MAINENEMYTYPE{};
        m.M_ACTION = kind;
        m.PS_FOLLOWERS.assign(OBJECT_FOLLOWER_COUNT, FOLLOWERTYPE{});
        m.PS_FOLLOWERS[0].M_MAX_FRAME = frames;
        m.PS_FOLLOWERS[0].M_FRAME = first;
    }
    std::int32_t step() override {
        m.DO_FOLLOWERS(ship, sin_table.data(), cos_table.data());
        return m.PS_FOLLOWERS[0].M_FRAME;
    }
};

struct CannonBullet : Animated {
    NBARRAGE::TURRET_TYPE t;
    void start(std::int32_t frames, std::int32_t first) override {
        t = NBARRAGE::TURRET_TYPE{};
        t.INIT();
        t.MAXBULLET = 1;
        NBARRAGE::BULLET_TYPE& b = t.P_BULLETS[0];
        b.ACTIVE = -1;
        b.X = b.Y = 100.0f;
        b.XV = b.YV = 0.0f;
        b.ANIM = 0;
        b.MAXFRAME = frames;
        b.FRAME = first;
    }
    std::int32_t step() override {
        t.MOVE_BULLETS();
        return t.P_BULLETS[0].FRAME;
    }
};

struct Missile : Animated {
    SHIPTYPE ship;
    OBJECTTYPE obj;
    Missile() { ship.INIT(); }
    ~Missile() override { ship.DESTROY(); }
    void start(std::int32_t frames, std::int32_t first) override {
        HOMINGTYPE& h = ship.PS_HOMING[0];
        h = HOMINGTYPE{};
        h.M_ACTIVE = -1;
        h.M_X = h.M_Y = 100.0f;
        h.M_SPEED = 0.0f;  // stays where it is, inside the box
        h.M_MAX_FRAME = frames;
        h.M_FRAME = first;
    }
    std::int32_t step() override {
        SHIP_DO_HOMING(ship, obj);
        return ship.PS_HOMING[0].M_FRAME;
    }
};

// Both options step together on a counter of the ship's, which moves their images on the
// first frame of each round rather than the last.
struct Option : Animated {
    SHIPTYPE ship;
    Option() { ship.INIT(); }
    ~Option() override { ship.DESTROY(); }
    void start(std::int32_t frames, std::int32_t first) override {
        SHIP_STATE() = SHIP_PERSISTENT{};
        for (OPTIONTYPE& o : ship.PS_OPTIONS) {
            o.M_MAX_FRAME = frames;
            o.M_FRAME = first;
        }
    }
    std::int32_t step() override {
        ship.DO_OPTIONS();
        return ship.PS_OPTIONS[1].M_FRAME;
    }
};

TEST(Motion, EveryAnimatedObjectStepsOnItsPaceAndLoops) {
    ASSERT_EQ(SCREEN_BUFFER, nullptr);  // nothing is drawn here
    Flying<ENEMYTYPE, &ENEMYTYPE::ENEMY_AI_STRAIGHT> small_enemy;
    Flying<MAINENEMYTYPE, &MAINENEMYTYPE::MAIN_ENEMY_AI_WAVE> main_body;
    Follower trail(1024), ring(1026);
    Flying<BULLETTYPE, &BULLETTYPE::BULLET_AI_TRACE> enemy_bullet;
    CannonBullet cannon_bullet;
    Missile missile;
    Option option;
    const struct {
        const char* name;
        Animated& thing;
        std::int32_t pace;
        std::int32_t moves_at;  // the frame of each round (1..pace) on which the image moves on
    } cases[] = {
        {"small enemy", small_enemy, 8, 8},     {"main enemy", main_body, 8, 8},
        {"trail follower", trail, 8, 8},        {"ring follower", ring, 8, 8},
        {"enemy bullet", enemy_bullet, 8, 8},   {"cannon bullet", cannon_bullet, 8, 8},
        {"missile", missile, 2, 2},             {"option", option, 8, 1},
    };
    for (const auto& c : cases) {
        // Three images from the first: a new one on one frame of every round, looping.
        c.thing.start(3, 0);
        std::int32_t expected = 0;
        for (std::int32_t n = 1; n <= 8 * c.pace; ++n) {
            if ((n - 1) % c.pace + 1 == c.moves_at) expected = (expected + 1) % 3;
            ASSERT_EQ(c.thing.step(), expected) << c.name << ", frame " << n;
        }
        // An animation without images (0 or fewer) shows its first at its next move.
        for (const std::int32_t frames : {0, -2}) {
            c.thing.start(frames, 2);
            std::int32_t shown = 2;
            for (std::int32_t n = 1; n <= c.pace; ++n) shown = c.thing.step();
            EXPECT_EQ(shown, 0) << c.name << " with " << frames << " images";
        }
    }
}

}  // namespace
