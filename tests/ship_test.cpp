// The player's ship: fly-in, the box, keys, firing countdowns, tilt, jet and blinking, the
// energy bar, the options' orbit and the shot pool. Images are one pixel each, image n in
// colour n, so the page shows which image was drawn where.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "support/page_fixture.h"
#include "support/bmp_fixture.h"

namespace {

using platform::KEY_DOWN;
using platform::KEY_LEFT;
using platform::KEY_RIGHT;
using platform::KEY_SPACE;
using platform::KEY_UP;

constexpr int DOT_IMAGES = 24;

std::bitset<platform::KEY_COUNT> keys(std::initializer_list<int> codes) {
    std::bitset<platform::KEY_COUNT> held;
    for (int c : codes) held.set(static_cast<std::size_t>(c));
    return held;
}

// Image n: 1x1 pixel of colour n, each on its own three words (header, pixel, pad byte).
void fill_dot_store(IMAGETYPE& store) {
    fixture::fill_store(store, DOT_IMAGES, 1, 1, [](int n, int, int) { return static_cast<std::uint8_t>(n); });
}

// Image n replaced by a w x h block of colour n, for the cases where draw order shows.
void set_block_image(IMAGETYPE& store, int n, int w, int h) {
    store.P_DATAINDEX[static_cast<std::size_t>(n)] =
        fixture::append_image(store, w, h, [n](int, int) { return static_cast<std::uint8_t>(n); });
}

// The same images as an image file: 0xFD, 4 bytes, the data length, the data.
std::vector<std::uint8_t> dot_put_file(int count) {
    std::vector<std::uint8_t> data;
    for (int n = 0; n < count; ++n) {
        const std::uint8_t image[6] = {9, 0, 1, 0, static_cast<std::uint8_t>(n), 0};
        data.insert(data.end(), image, image + 6);
    }
    std::vector<std::uint8_t> file = {0xFD, 0, 0, 0, 0, static_cast<std::uint8_t>(data.size()),
                                      static_cast<std::uint8_t>(data.size() >> 8)};
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class ShipTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_system(&headless_);
        page_.install();
        SHIP_STATE() = SHIP_PERSISTENT{};
        ship_.INIT();
        fill_dot_store(ship_.S_IMAGE);
    }
    void TearDown() override {
        ship_.DESTROY();
        SCREEN_BUFFER = nullptr;
        SCREEN_BUFFER_PTR = nullptr;
        platform::set_system(nullptr);
    }

    std::uint8_t px(int x, int y) const { return page_.at(x, y); }
    std::uint8_t px(float x, float y) const { return px(platform::round_position(x), platform::round_position(y)); }
    void clear_page() { page_.clear(); }
    void hold(std::initializer_list<int> codes) { headless_.hold_keys(keys(codes)); }
    // Under key control at (x, y), not blinking.
    void keyed(float x, float y) {
        ship_.M_CONTROL_MODE = 0;
        ship_.M_X = x;
        ship_.M_Y = y;
    }
    int flying(int first, int count) const {
        int n = 0;
        for (int i = first; i < first + count; ++i) n += ship_.PS_SHOTS[static_cast<std::size_t>(i)].M_ACTIVE == -1;
        return n;
    }
    const SHOTTYPE& shot(int i) const { return ship_.PS_SHOTS[static_cast<std::size_t>(i)]; }
    OPTIONTYPE& option(int i) { return ship_.PS_OPTIONS[static_cast<std::size_t>(i)]; }

    platform::HeadlessSystem headless_;
    fixture::Page page_;
    SHIPTYPE ship_;
};

// ---- start-up --------------------------------------------------------------------------

// The ship's own fields, M_X to M_COUNTER, as bytes: 22 four-byte fields side by side.
std::vector<unsigned char> ship_fields(const SHIPTYPE& ship) {
    const auto* first = reinterpret_cast<const unsigned char*>(&ship.M_X);
    const auto* end = reinterpret_cast<const unsigned char*>(&ship.M_COUNTER + 1);
    return std::vector<unsigned char>(first, end);
}

TEST_F(ShipTest, InitSetsEveryFieldWhateverTheRecordHeld) {
    // Two records filled with different bit patterns, then started: INIT leaves nothing of
    // what either held. What the values do is shown by the fly-in, key, fire, option and
    // energy tests below; here only that INIT gives them all, every time.
    SHIPTYPE a, b;
    ASSERT_EQ(ship_fields(a).size(), 22u * 4u);
    std::memset(&a.M_X, 0x5A, ship_fields(a).size());
    std::memset(&b.M_X, 0xA5, ship_fields(b).size());
    a.PS_OPTIONS.assign(SHIP_OPTION_COUNT, OPTIONTYPE{});
    a.PS_OPTIONS[1].M_FRAME = 3;
    a.PS_OPTIONS[1].M_ANIM_FLAG = 5;
    a.PS_SHOTS.assign(SHIP_SHOT_COUNT, SHOTTYPE{});
    a.PS_SHOTS[7].M_ACTIVE = -1;
    a.PS_HOMING.assign(SHIP_HOMING_COUNT, HOMINGTYPE{});
    a.PS_HOMING[3].M_ACTIVE = -1;
    a.INIT();
    b.INIT();
    EXPECT_EQ(ship_fields(a), ship_fields(b));
    EXPECT_EQ(ship_fields(a), ship_fields(ship_));
    for (int i = 0; i < SHIP_OPTION_COUNT; ++i) {
        EXPECT_EQ(a.PS_OPTIONS[static_cast<std::size_t>(i)].M_FRAME, 0) << i;
        EXPECT_EQ(a.PS_OPTIONS[static_cast<std::size_t>(i)].M_ANIM_FLAG, 0) << i;
    }
    // Every shot and missile slot there is, all free.
    ASSERT_EQ(a.PS_SHOTS.size(), 48u);
    ASSERT_EQ(a.PS_HOMING.size(), 17u);
    for (const SHOTTYPE& shot : a.PS_SHOTS) EXPECT_EQ(shot.M_ACTIVE, 0);
    for (const HOMINGTYPE& h : a.PS_HOMING) EXPECT_EQ(h.M_ACTIVE, 0);
    a.DESTROY();
    b.DESTROY();

    // What only a new ship shows: it starts with a full bar of energy, and blinking.
    SHIP_DRAW_ENERGY(ship_);
    EXPECT_EQ(px(120, 235), 14);
    EXPECT_EQ(px(121, 235), 2);
    ship_.M_X = 50.0f;
    ship_.M_Y = 50.0f;
    int bodies = 0;
    for (int frame = 0; frame < 4; ++frame) {
        clear_page();
        ship_.DRAW();
        bodies += px(50, 50) != 0;
    }
    EXPECT_EQ(bodies, 2);
}

TEST_F(ShipTest, DegreeTablesUseTheGamesPi) {
    ASSERT_EQ(ship_.PM_SIN.size(), 360u);
    ASSERT_EQ(ship_.PM_COS.size(), 360u);
    // The float32 bit patterns of a few entries, as the game's pi (3.141593) gives them: a
    // table worked with another pi, in float, or with a contracted multiply differs here.
    const struct { int degree; std::uint32_t sin_bits, cos_bits; } cases[] = {
        {0, 0x00000000u, 0x3f800000u},    // 0, 1
        {1, 0x3c8ef85au, 0x3f7ff605u},    // 0.0174524076, 0.99984771
        {30, 0x3f000001u, 0x3f5db3d7u},   // 0.50000006, 0.866025388
        {45, 0x3f3504f4u, 0x3f3504f2u},   // 0.707106829, 0.707106709
        {90, 0x3f800000u, 0xb439fa42u},   // 1, -1.73205109e-07
        {135, 0x3f3504f0u, 0xbf3504f6u},  // 0.70710659, -0.707106948
        {180, 0xb4b9fa42u, 0xbf800000u},  // -3.46410218e-07, -1
        {270, 0xbf800000u, 0x350b7bb1u},  // -1, 5.19615298e-07
        {359, 0xbc8ef6e6u, 0x3f7ff605u},  // -0.0174517147, 0.99984771
    };
    auto bits = [](float v) {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits(ship_.PM_SIN[static_cast<std::size_t>(c.degree)]), c.sin_bits) << "sin " << c.degree;
        EXPECT_EQ(bits(ship_.PM_COS[static_cast<std::size_t>(c.degree)]), c.cos_bits) << "cos " << c.degree;
    }
    // Every entry between lies on the circle, one degree on from the last: sin(a - b) of
    // neighbours is sin 1.
    for (std::size_t i = 1; i < 360; ++i) {
        const double s = ship_.PM_SIN[i], c = ship_.PM_COS[i];
        const double s0 = ship_.PM_SIN[i - 1], c0 = ship_.PM_COS[i - 1];
        ASSERT_NEAR(s * s + c * c, 1.0, 1e-6) << i;
        ASSERT_NEAR(s * c0 - c * s0, 0.0174524, 1e-6) << i;
    }
}

TEST_F(ShipTest, LoadImageReadsBothStoresAndDestroyEmptiesEverything) {
    bmp_fixture::ScratchDir dir("ship");
    ship_.S_IMAGE = IMAGETYPE{};
    ship_.S_IMAGE.M_FILENAME = dir.write("shootshp.put", dot_put_file(24));
    ship_.S_IMAGE_COLLIDE.M_FILENAME = dir.write("shootcld.put", dot_put_file(6));
    ship_.LOAD_IMAGE();
    EXPECT_EQ(ship_.S_IMAGE.COUNT(), 24u);
    EXPECT_EQ(ship_.S_IMAGE_COLLIDE.COUNT(), 6u);

    ship_.DESTROY();
    EXPECT_EQ(ship_.S_IMAGE.COUNT(), 0u);
    EXPECT_TRUE(ship_.S_IMAGE.P_DATA.empty());
    EXPECT_EQ(ship_.S_IMAGE_COLLIDE.COUNT(), 0u);
    EXPECT_TRUE(ship_.PS_OPTIONS.empty());
    EXPECT_TRUE(ship_.PS_SHOTS.empty());
    EXPECT_TRUE(ship_.PS_HOMING.empty());
    EXPECT_TRUE(ship_.PM_SIN.empty());
    EXPECT_TRUE(ship_.PM_COS.empty());
    // A destroyed ship's routines find empty pools and do nothing.
    ship_.M_CONTROL_MODE = 0;
    hold({KEY_SPACE});
    ship_.CONTROL();
    ship_.DO_OPTIONS();
    ship_.DO_SHOTS();
}

TEST_F(ShipTest, LoadImageRefusesAMissingFile) {
    bmp_fixture::ScratchDir dir("ship");
    ship_.S_IMAGE.M_FILENAME = dir.path("shootshp.put");
    ship_.S_IMAGE_COLLIDE.M_FILENAME = dir.write("shootcld.put", dot_put_file(2));
    try {
        ship_.LOAD_IMAGE();
        FAIL() << "no error for a missing image file";
    } catch (const platform::DataError& e) {
        EXPECT_EQ(e.file(), dir.path("shootshp.put"));
    }
}

// ---- CONTROL ---------------------------------------------------------------------------

TEST_F(ShipTest, FlyInIgnoresKeysAndTheCountdownUntilXPasses100) {
    hold({KEY_SPACE, KEY_RIGHT, KEY_UP});
    for (int frame = 1; frame <= 111; ++frame) {
        ship_.CONTROL();
        ASSERT_EQ(ship_.M_X, -10.0f + frame) << frame;
        ASSERT_EQ(ship_.M_Y, 85.0f) << frame;
        ASSERT_EQ(ship_.M_CONTROL_MODE, frame < 111 ? 1 : 0) << frame;
        ASSERT_EQ(ship_.M_COUNTER, 180) << frame;
        ASSERT_EQ(ship_.M_SHOT_DELAY, 0) << frame;
        ASSERT_EQ(ship_.M_HOMING_DELAY, 0) << frame;
        ASSERT_EQ(ship_.M_XV, 0.0f);
        ASSERT_EQ(ship_.M_YV, 0.0f);
    }
    EXPECT_EQ(flying(0, 48), 0);

    // The frame after: keys, fire and the countdown all at once.
    ship_.CONTROL();
    EXPECT_EQ(ship_.M_X, 103.0f);
    EXPECT_EQ(ship_.M_Y, 85.0f - 1.8f);
    EXPECT_EQ(ship_.M_COUNTER, 179);
    EXPECT_EQ(flying(0, 16), 1);
}

TEST_F(ShipTest, LeavingTheBoxRestoresTheRoundedOldPosition) {
    struct Case {
        float x, y;
        std::initializer_list<int> held;
        float want_x, want_y;
    };
    const Case cases[] = {
        {291.0f, 85.0f, {KEY_RIGHT}, 291.0f, 85.0f},   // 293 is outside
        {290.0f, 85.0f, {KEY_RIGHT}, 292.0f, 85.0f},   // 292 is the last column inside
        {291.7f, 85.0f, {KEY_RIGHT}, 292.0f, 85.0f},   // back to the rounded position
        {290.5f, 85.0f, {KEY_RIGHT}, 290.0f, 85.0f},   // halves round to even
        {1.0f, 85.0f, {KEY_LEFT}, 1.0f, 85.0f},
        {0.5f, 85.0f, {KEY_LEFT}, 0.0f, 85.0f},
        {100.0f, 0.4f, {KEY_UP}, 100.0f, 0.0f},        // -1.4 is outside: 0, not 0.4
        {100.0f, 184.5f, {KEY_DOWN}, 100.0f, 184.0f},  // 186.3 outside, 184.5 rounds to 184
        {100.0f, 184.0f, {KEY_DOWN}, 100.0f, 184.0f},
        {291.0f, 0.4f, {KEY_RIGHT, KEY_UP}, 291.0f, 0.0f},  // both at once
    };
    for (const Case& c : cases) {
        keyed(c.x, c.y);
        headless_.hold_keys(keys(c.held));
        ship_.CONTROL();
        EXPECT_EQ(ship_.M_X, c.want_x) << "from " << c.x << "," << c.y;
        EXPECT_EQ(ship_.M_Y, c.want_y) << "from " << c.x << "," << c.y;
    }
}

TEST_F(ShipTest, HeldKeysEachMoveAndTheVerticalOnesLeaveTheVelocity) {
    struct Case {
        std::initializer_list<int> held;
        float dx, dy, xv, yv;
    };
    const Case cases[] = {
        {{}, 0.0f, 0.0f, 0.0f, 0.0f},
        {{KEY_RIGHT}, 2.0f, 0.0f, 2.0f, 0.0f},
        {{KEY_UP, KEY_DOWN}, 0.0f, 0.0f, 0.0f, -1.8f},  // cancels, but tilts as climbing
        {{KEY_LEFT, KEY_RIGHT}, 0.0f, 0.0f, -2.0f, 0.0f},
        {{KEY_RIGHT, KEY_DOWN}, 2.0f, 1.8f, 0.0f, 1.8f},
        {{KEY_LEFT, KEY_UP}, -2.0f, -1.8f, 0.0f, -1.8f},
        {{KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN}, 0.0f, 0.0f, 0.0f, -1.8f},
    };
    for (const Case& c : cases) {
        keyed(100.0f, 80.0f);
        headless_.hold_keys(keys(c.held));
        ship_.CONTROL();
        EXPECT_FLOAT_EQ(ship_.M_X, 100.0f + c.dx);
        EXPECT_FLOAT_EQ(ship_.M_Y, 80.0f + c.dy);
        EXPECT_EQ(ship_.M_XV, c.xv);
        EXPECT_EQ(ship_.M_YV, c.yv);
    }
}

TEST_F(ShipTest, InvulnerabilityCountsDownOnlyUnderKeys) {
    struct Case {
        std::int32_t control, counter, draw_mode, want_counter, want_mode;
    };
    const Case cases[] = {
        {0, 180, 4, 179, 4}, {0, 1, 4, 0, 0}, {0, 0, 4, 0, 0}, {0, -3, 4, -3, 0},
        {1, 1, 4, 1, 4},  // the fly-in holds the counter
    };
    for (const Case& c : cases) {
        ship_.M_X = 50.0f;
        ship_.M_CONTROL_MODE = c.control;
        ship_.M_COUNTER = c.counter;
        ship_.M_DRAW_MODE = c.draw_mode;
        ship_.CONTROL();
        EXPECT_EQ(ship_.M_COUNTER, c.want_counter) << c.counter;
        EXPECT_EQ(ship_.M_DRAW_MODE, c.want_mode) << c.counter;
    }
}

TEST_F(ShipTest, FireCountdownsRunOnlyWhileSpaceIsHeld) {
    keyed(100.0f, 80.0f);
    hold({KEY_SPACE});
    std::vector<int> fired, homing_reloads;
    for (int frame = 1; frame <= 12; ++frame) {
        const int before = flying(0, 16);
        ship_.CONTROL();
        if (flying(0, 16) > before) fired.push_back(frame);
        if (ship_.M_HOMING_DELAY == 6) homing_reloads.push_back(frame);
        // Each fire event places one shot from the ship and one from each option.
        EXPECT_EQ(flying(16, 16), flying(0, 16));
        EXPECT_EQ(flying(32, 16), flying(0, 16));
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(homing_reloads, (std::vector<int>{1, 8}));
    EXPECT_EQ(ship_.M_SHOT_DELAY, 0);
    EXPECT_EQ(ship_.M_HOMING_DELAY, 2);

    hold({});
    for (int frame = 0; frame < 5; ++frame) ship_.CONTROL();
    EXPECT_EQ(ship_.M_SHOT_DELAY, 0);
    EXPECT_EQ(ship_.M_HOMING_DELAY, 2);
    EXPECT_EQ(flying(0, 16), 3);

    // Held again, the countdowns go on from where they stood.
    hold({KEY_SPACE});
    ship_.CONTROL();
    EXPECT_EQ(flying(0, 16), 4);
    EXPECT_EQ(ship_.M_SHOT_DELAY, 3);
    EXPECT_EQ(ship_.M_HOMING_DELAY, 1);
}

// ---- DRAW ------------------------------------------------------------------------------

TEST_F(ShipTest, TiltMovesHalfAStepEveryFourthFrame) {
    // Body image per call, in blocks of four calls (one tilt update each), for the vertical
    // velocity held over those blocks.
    struct Phase {
        float yv;
        std::string frames;
    };
    const Phase phases[] = {
        {-1.8f, "3333444444445555" "5555"},  // climb: full tilt at the fourth update
        {0.0f, "4444444433333333"},          // back to level flight, one half step at a time
        {1.8f, "2222222211111111" "1111"},   // dive: the tilt rounds down, clamped at -2
        {0.9f, "1111222222223333"},          // truncates to 0: levels out, no dive
    };
    int call = 0;
    for (const Phase& p : phases) {
        ship_.M_YV = p.yv;
        for (char want : p.frames) {
            ++call;
            ship_.DRAW();
            ASSERT_EQ(ship_.M_FRAME, want - '0') << "call " << call << " with yv " << p.yv;
        }
    }
    EXPECT_EQ(SHIP_STATE().DRAW.TFV, 0.0f);
}

TEST_F(ShipTest, JetShowsEveryFrameWhileTheBlinkingBodyShowsEveryOther) {
    ship_.M_X = 40.5f;  // drawn at 41: halves round away from zero
    ship_.M_Y = 60.0f;
    ship_.M_YV = 0.0f;
    ship_.M_DRAW_MODE = 4;
    const int jets[] = {6, 7, 8, 9, 6, 7, 8, 9};
    for (int frame = 0; frame < 8; ++frame) {
        clear_page();
        ship_.DRAW();
        EXPECT_EQ(px(40, 65), jets[frame]) << frame;             // flame at (x - 1, y + 5)
        EXPECT_EQ(px(41, 60), frame % 2 == 0 ? 3 : 0) << frame;  // body on the first, third, ...
    }
    ship_.M_DRAW_MODE = 0;
    for (int frame = 0; frame < 3; ++frame) {
        clear_page();
        ship_.DRAW();
        EXPECT_EQ(px(41, 60), 3);
    }
    // Not blinking leaves the blink phase where it was: blinking again shows the body at once.
    ship_.M_DRAW_MODE = 4;
    clear_page();
    ship_.DRAW();
    EXPECT_EQ(px(41, 60), 3);
}

TEST_F(ShipTest, TheBodyCoversItsFlameAndEachOptionItsOwn) {
    set_block_image(ship_.S_IMAGE, 3, 4, 8);   // level-flight body
    set_block_image(ship_.S_IMAGE, 6, 3, 2);   // first flame phase, reaching under the body
    set_block_image(ship_.S_IMAGE, 7, 9, 2);   // first option flame phase
    set_block_image(ship_.S_IMAGE, 11, 4, 8);  // first option image shown
    ship_.M_X = 100.0f;
    ship_.M_Y = 80.0f;
    ship_.M_YV = 0.0f;
    ship_.M_DRAW_MODE = 0;
    ship_.DO_OPTIONS();
    ship_.DRAW();
    EXPECT_EQ(px(99, 85), 6);
    EXPECT_EQ(px(100, 85), 3);
    EXPECT_EQ(px(101, 86), 3);
    for (int i = 0; i < 2; ++i) {
        const int x = platform::round_position(option(i).M_X), y = platform::round_position(option(i).M_Y);
        EXPECT_EQ(px(x - 1, y + 5), 7) << i;
        EXPECT_EQ(px(x, y + 5), 11) << i;
        EXPECT_EQ(px(x + 1, y + 6), 11) << i;
    }
}

TEST_F(ShipTest, AMissingImageIsSkipped) {
    ship_.S_IMAGE.P_DATAINDEX.resize(7);  // body images, but no jet beyond image 6
    ship_.M_X = 50.0f;
    ship_.M_Y = 50.0f;
    ship_.M_YV = 0.0f;  // level flight: body image 3
    ship_.M_DRAW_MODE = 0;
    for (int frame = 0; frame < 4; ++frame) ship_.DRAW();
    EXPECT_EQ(px(50, 50), 3);
    EXPECT_EQ(px(49, 55), 6);  // only the first phase had an image
}

// ---- energy bar ------------------------------------------------------------------------

TEST_F(ShipTest, EnergyBarWidthFollowsTheEnergy) {
    struct Case {
        std::int32_t energy;
        int last_column;
    };
    const Case cases[] = {{128, 120}, {64, 60}, {8, 8}, {1, 1}, {0, 0}, {-1, 0}, {-500, 0}};
    for (const Case& c : cases) {
        page_.clear();
        ship_.M_ENERGY = c.energy;
        SHIP_DRAW_ENERGY(ship_);
        for (int y = 200; y < 240; ++y) {
            for (int x = 0; x < PAGE_W; ++x) {
                const int want = (y >= 230 && x <= c.last_column) ? 14 : 2;
                ASSERT_EQ(px(x, y), want) << "energy " << c.energy << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(px(0, 199), 0);
        EXPECT_EQ(px(319, 199), 0);
    }
}

// ---- options ---------------------------------------------------------------------------

TEST_F(ShipTest, OptionsOrbitClockwiseHalfATurnApart) {
    ship_.M_X = 100.0f;
    ship_.M_Y = 80.0f;
    for (int frame = 1; frame <= 360; ++frame) {
        ship_.DO_OPTIONS();
        const int a0 = option(0).M_ANGLE, a1 = option(1).M_ANGLE;
        ASSERT_EQ(a0, (3 * frame) % 360);
        ASSERT_EQ((a0 + 180) % 360, a1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(option(i).M_X, static_cast<float>(static_cast<double>(option(i).M_XV) + 104.0));
            ASSERT_EQ(option(i).M_Y, static_cast<float>(static_cast<double>(option(i).M_YV) + 80.0));
        }
        // A quarter turn on, option 0 is below the centre (y grows down the page).
        if (frame == 30) {
            EXPECT_NEAR(option(0).M_X, 104.0f, 1e-4);
            EXPECT_NEAR(option(0).M_Y, 105.0f, 1e-4);
            EXPECT_NEAR(option(1).M_Y, 55.0f, 1e-4);
        }
        if (frame == 60) {
            EXPECT_NEAR(option(0).M_X, 59.0f, 1e-4);
        }
    }
    EXPECT_EQ(option(0).M_ANGLE, 0);

    // They follow the ship without lag.
    ship_.M_X = 10.0f;
    ship_.DO_OPTIONS();
    EXPECT_NEAR(option(0).M_X, 10.0f + 4.0f + 45.0f * std::cos(3 * 3.141593 / 180), 1e-4);
}

TEST_F(ShipTest, OptionAngleWrapsTo0) {
    option(0).M_ANGLE = 357;
    option(1).M_ANGLE = 177;
    ship_.M_X = 100.0f;
    ship_.M_Y = 80.0f;
    ship_.DO_OPTIONS();
    EXPECT_EQ(option(0).M_ANGLE, 0);
    EXPECT_EQ(option(0).M_X, 149.0f);
    EXPECT_EQ(option(0).M_Y, 80.0f);
    EXPECT_EQ(option(1).M_ANGLE, 180);
}

TEST_F(ShipTest, OptionsAnimateEveryEighthFrameAndTheirJetEveryFrame) {
    ship_.M_X = 100.0f;
    ship_.M_Y = 80.0f;
    const int jets[] = {7, 8, 9, 6, 7, 8, 9, 6, 7, 8};
    for (int frame = 0; frame < 34; ++frame) {
        clear_page();
        ship_.DO_OPTIONS();
        const int want_image = 10 + (frame / 8 + 1) % 4;  // 11 for frames 1-8, 12, 13, 10, 11
        for (int i = 0; i < 2; ++i) {
            const OPTIONTYPE& o = option(i);
            ASSERT_EQ(px(o.M_X, o.M_Y), want_image) << "frame " << frame + 1 << " option " << i;
            ASSERT_EQ(px(o.M_X - 7.0f, o.M_Y + 5.0f), jets[frame % 4]) << "frame " << frame + 1;
        }
    }
}

// ---- shots -----------------------------------------------------------------------------

TEST_F(ShipTest, EachFireEventPlacesOneShotPerGroup) {
    ship_.M_X = 100.0f;
    ship_.M_Y = 50.0f;
    option(0).M_X = 140.5f;
    option(0).M_Y = 60.0f;
    option(1).M_X = 60.0f;
    option(1).M_Y = 40.0f;
    for (int event = 0; event < 4; ++event) ship_.START_SHOTS();

    const int ship_images[] = {18, 17, 18, 17};
    for (int i = 0; i < 4; ++i) {
        const SHOTTYPE& s = shot(i);
        EXPECT_EQ(s.M_ACTIVE, -1);
        EXPECT_EQ(s.M_START_FRAME, ship_images[i]) << i;
        EXPECT_EQ(s.M_X, 115.0f);
        EXPECT_EQ(s.M_Y, 54.0f);
        EXPECT_EQ(s.M_XV, 8.0f);
        EXPECT_EQ(s.M_ENERGY, 2);

        const SHOTTYPE& a = shot(16 + i);
        EXPECT_EQ(a.M_START_FRAME, 16);
        EXPECT_EQ(a.M_X, 156.5f);
        EXPECT_EQ(a.M_Y, 64.0f);
        EXPECT_EQ(a.M_XV, 11.0f);
        EXPECT_EQ(a.M_ENERGY, 1);

        const SHOTTYPE& b = shot(32 + i);
        EXPECT_EQ(b.M_START_FRAME, 17);
        EXPECT_EQ(b.M_X, 76.0f);
        EXPECT_EQ(b.M_Y, 44.0f);
        EXPECT_EQ(b.M_ENERGY, 1);
        for (const SHOTTYPE* x : {&s, &a, &b}) {
            EXPECT_EQ(x->M_YV, 0.0f);
            EXPECT_EQ(x->M_FRAME, 0);
            EXPECT_EQ(x->M_DEATH_ID, 1);
        }
    }
    EXPECT_EQ(flying(0, 48), 12);

    // A slot freed in the middle is the next one taken.
    ship_.PS_SHOTS[1].M_ACTIVE = 0;
    ship_.PS_SHOTS[17].M_ACTIVE = 0;
    ship_.START_SHOTS();
    EXPECT_EQ(shot(1).M_ACTIVE, -1);
    EXPECT_EQ(shot(1).M_START_FRAME, 18);
    EXPECT_EQ(shot(17).M_ACTIVE, -1);
    EXPECT_EQ(shot(4).M_ACTIVE, 0);
}

TEST_F(ShipTest, AFullGroupPlacesNothingAndShiftsTheImagesAfterIt) {
    struct Case {
        std::string name;
        bool full[3];
        int images[3];  // image placed in each group, 0 for none
        std::int32_t anim_after;
    };
    // The ship's own shot flips the persistent phase from 0 to -1 (image 18) when placed.
    const Case cases[] = {
        {"none full", {false, false, false}, {18, 16, 17}, -1},
        {"ship's full", {true, false, false}, {0, 17, 16}, 0},
        {"option 0's full", {false, true, false}, {18, 0, 16}, -1},
        {"option 1's full", {false, false, true}, {18, 16, 0}, -1},
        {"all full", {true, true, true}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SHIP_STATE().SHOTS = {};
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 16; ++i) {
                SHOTTYPE& s = ship_.PS_SHOTS[static_cast<std::size_t>(16 * g + i)];
                s = SHOTTYPE{};
                s.M_ACTIVE = c.full[g] ? -1 : 0;
            }
        // A slot holding any value but -1 counts as free.
        if (!c.full[1]) ship_.PS_SHOTS[16].M_ACTIVE = 1;
        ship_.START_SHOTS();
        for (int g = 0; g < 3; ++g) {
            const SHOTTYPE& first = shot(16 * g);
            if (c.images[g] == 0) {
                EXPECT_EQ(flying(16 * g, 16), 16) << c.name;
                EXPECT_EQ(first.M_START_FRAME, 0) << c.name;
            } else {
                EXPECT_EQ(first.M_ACTIVE, -1) << c.name << " group " << g;
                EXPECT_EQ(first.M_START_FRAME, c.images[g]) << c.name << " group " << g;
                EXPECT_EQ(flying(16 * g, 16), 1) << c.name << " group " << g;
            }
        }
        EXPECT_EQ(SHIP_STATE().SHOTS.ANIM, c.anim_after) << c.name;
    }
}

TEST_F(ShipTest, ShotsMoveBeforeTheyAreDrawnAndAreFreedAt320) {
    ship_.M_X = 285.0f;  // the ship's shot starts at 300
    ship_.M_Y = 50.0f;
    option(0).M_X = 293.0f;  // its shot starts at 309 and moves 11
    option(0).M_Y = 100.0f;
    option(1).M_X = -500.0f;
    option(1).M_Y = 150.0f;
    ship_.START_SHOTS();
    EXPECT_EQ(shot(0).M_X, 300.0f);

    clear_page();
    ship_.DO_SHOTS();
    EXPECT_EQ(shot(0).M_X, 308.0f);
    EXPECT_EQ(px(300, 54), 0);
    EXPECT_EQ(px(308, 54), 18);
    EXPECT_EQ(shot(16).M_X, 320.0f);  // exactly 320 after its move: freed, not drawn
    EXPECT_EQ(shot(16).M_ACTIVE, 0);
    EXPECT_EQ(shot(32).M_X, -473.0f);  // far off to the left it flies on
    EXPECT_EQ(shot(32).M_ACTIVE, -1);

    clear_page();
    ship_.DO_SHOTS();
    EXPECT_EQ(px(316, 54), 18);
    EXPECT_EQ(shot(0).M_ACTIVE, -1);

    clear_page();
    ship_.DO_SHOTS();
    EXPECT_EQ(shot(0).M_X, 324.0f);
    EXPECT_EQ(shot(0).M_ACTIVE, 0);
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x) ASSERT_EQ(px(x, y), 0);

    // A freed shot stays where it was.
    ship_.DO_SHOTS();
    EXPECT_EQ(shot(0).M_X, 324.0f);
}

// ---- the ship's return -------------------------------------------------------------------

TEST_F(ShipTest, ReenterPutsTheShipBackAndKeepsEverythingElse) {
    hold({});
    ship_.M_DRAW_MODE = 4;
    for (int frame = 0; frame < 3; ++frame) ship_.DRAW();  // jet 6, 7, 8; body, none, body
    option(0).M_ANGLE = 42;
    ship_.PS_SHOTS[5].M_ACTIVE = -1;
    ship_.M_SHOT_DELAY = 2;
    ship_.M_ENERGY = -7;
    ship_.M_ACTIVE = 0;
    ship_.M_X = 200.0f;
    ship_.M_Y = 20.0f;
    ship_.M_CONTROL_MODE = 0;
    ship_.M_COUNTER = 0;
    ship_.M_DRAW_MODE = 0;

    SHIP_REENTER(ship_);
    EXPECT_EQ(ship_.M_ACTIVE, -1);
    EXPECT_EQ(ship_.M_X, -30.0f);
    EXPECT_EQ(ship_.M_Y, 85.0f);
    EXPECT_EQ(ship_.M_ENERGY, 128);
    EXPECT_EQ(ship_.M_COUNTER, 180);
    EXPECT_EQ(ship_.M_CONTROL_MODE, 1);
    EXPECT_EQ(ship_.M_DRAW_MODE, 4);
    EXPECT_EQ(option(0).M_ANGLE, 42);
    EXPECT_EQ(shot(5).M_ACTIVE, -1);
    EXPECT_EQ(ship_.M_SHOT_DELAY, 2);

    // The drawing counters run on: the fourth jet phase, and the blink's "off" frame.
    clear_page();
    ship_.M_X = 50.0f;
    ship_.M_Y = 50.0f;
    ship_.DRAW();
    EXPECT_EQ(px(49, 55), 9);
    EXPECT_EQ(px(50, 50), 0);
    ship_.DRAW();  // jet 6, body shown

    // Not even a second INIT resets them: the next frame is jet 7 with the body left out.
    ship_.INIT();
    fill_dot_store(ship_.S_IMAGE);
    ship_.M_X = 50.0f;
    ship_.M_Y = 50.0f;
    clear_page();
    ship_.DRAW();
    EXPECT_EQ(px(49, 55), 7);
    EXPECT_EQ(px(50, 50), 0);

    // The new fly-in from -30 takes 131 frames, blinking and invulnerable throughout.
    SHIP_REENTER(ship_);
    hold({KEY_SPACE, KEY_DOWN});
    for (int frame = 1; frame <= 131; ++frame) ship_.CONTROL();
    EXPECT_EQ(ship_.M_X, 101.0f);
    EXPECT_EQ(ship_.M_CONTROL_MODE, 0);
    EXPECT_EQ(ship_.M_COUNTER, 180);
}

// ---- a whole flight ----------------------------------------------------------------------

// The ship's part of the frame, driven by a key script: fly in, the four edges, then fire.
TEST_F(ShipTest, ScriptedFlightReachesTheEdgesOfTheBoxAndFires) {
    const platform::KeyScript script = platform::KeyScript::parse(
        "1 up space\n"       // ignored during the fly-in
        "112 -\n"
        "113 up\n"
        "200 right\n"
        "320 left\n"
        "480 down\n"
        "600 space\n"
        "640 -\n",
        "flight");
    int placed = 0;
    for (long frame = 1; frame <= 700; ++frame) {
        headless_.hold_keys(script.keys_at(frame));
        const int before = flying(0, 48);
        ship_.CONTROL();
        placed += flying(0, 48) - before;
        ship_.DO_OPTIONS();
        ship_.DO_SHOTS();
        ship_.DRAW();
        SHIP_DRAW_ENERGY(ship_);

        switch (frame) {
        case 111: EXPECT_EQ(ship_.M_X, 101.0f); EXPECT_EQ(ship_.M_Y, 85.0f); EXPECT_EQ(placed, 0); break;
        case 199: EXPECT_EQ(ship_.M_X, 101.0f); EXPECT_EQ(ship_.M_Y, 0.0f); break;    // top
        case 290: EXPECT_EQ(ship_.M_DRAW_MODE, 4); break;
        case 291: EXPECT_EQ(ship_.M_DRAW_MODE, 0); EXPECT_EQ(ship_.M_COUNTER, 0); break;
        case 319: EXPECT_EQ(ship_.M_X, 291.0f); EXPECT_EQ(ship_.M_Y, 0.0f); break;    // right
        case 479: EXPECT_EQ(ship_.M_X, 1.0f); break;                                  // left
        case 599: EXPECT_EQ(ship_.M_X, 1.0f); EXPECT_EQ(ship_.M_Y, 184.0f); break;    // bottom
        default: break;
        }
    }
    // 40 frames of fire: ten events of three shots; all gone off the right edge since.
    EXPECT_EQ(placed, 30);
    EXPECT_EQ(flying(0, 48), 0);
    EXPECT_EQ(ship_.M_ENERGY, 128);
}

} // namespace
