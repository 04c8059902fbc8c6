// tests/state_test.cpp -- the headless runner's state lines: floats that read back as the
// same float32, and the page checksum.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/random.h"
#include "src/main.h"
#include "tools/headless/state.h"

namespace {

// The float32 a state value reads back as, through the text the writer makes.
float read_back(float v) {
    // Dumping to text first makes the check cover the digits a reader of the line sees, not just
    // the value float_value hands over.
    const std::string text = nlohmann::ordered_json{{"v", headless::float_value(v)}}.dump();
    // A number without a fraction parses as an integer, so get<double> converts it before the cast
    // narrows it to float32. A null would throw here, so callers pass finite values only.
    return static_cast<float>(nlohmann::json::parse(text)["v"].get<double>());
}

TEST(StateLine, FloatsReadBackAsTheSameFloat32) {
    // The list mixes ordinary positions with edges: both zeros, the smallest subnormal, the
    // largest finite value, the neighbour of 1, and 1e20f, which is past the range of a 64-bit
    // integer. 16777217 has no float32 of its own, so that literal is already 16777216 when the
    // test starts.
    const float cases[] = {0.0f, -0.0f, 85.0f, -30.0f, 12.5f, 0.1f, -1.8f, 78.6439667f, 109.148148f,
                           1e-7f, 3.4e38f, -3.4e38f, 16777217.0f, 1e15f, 1e20f,
                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(), std::nextafter(1.0f, 2.0f)};
    for (const float v : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read_back(v)), std::bit_cast<std::uint32_t>(v)) << v;
    // A sweep over the finite floats of both signs, every exponent, many mantissas.
    long checked = 0;
    // The counter is 64 bits wide because a 32-bit one would wrap before reaching 0x100000000 and
    // the loop would not end. The step gives about 107,350 patterns, some 209 for each exponent of
    // either sign.
    for (std::uint64_t bits = 0; bits < 0x100000000ull; bits += 40009) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // Infinities and NaNs have no JSON number to read back.
        if (!std::isfinite(v)) continue;
        // Comparing bits rather than values tells -0 from 0, which == would treat as equal.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back(v)), static_cast<std::uint32_t>(bits)) << v;
        ++checked;
    }
    // Dropping the non-finite patterns, about 1 in 128, leaves roughly 106,500. The bound catches
    // a sweep that skips too much and so passes without testing much.
    EXPECT_GT(checked, 100000);
}

TEST(StateLine, WholeNumbersAreWrittenWithoutAFraction) {
    // The lines have always shown positions as "85", not "85.0"; a minus zero stays one.
    EXPECT_EQ(nlohmann::ordered_json(headless::float_value(85.0f)).dump(), "85");
    EXPECT_EQ(nlohmann::ordered_json(headless::float_value(-30.0f)).dump(), "-30");
    EXPECT_EQ(nlohmann::ordered_json(headless::float_value(12.5f)).dump(), "12.5");
    // An integer 0 has no sign, so minus zero has to stay a floating-point number in the text to
    // read back with the same bits.
    EXPECT_EQ(nlohmann::ordered_json(headless::float_value(-0.0f)).dump(), "-0.0");
    EXPECT_EQ(nlohmann::ordered_json(headless::float_value(NAN)).dump(), "null");
}

TEST(StateLine, PageChecksumIsZlibsCrc32OfThePixelsAlone) {
    auto game = std::make_unique<GAMETYPE>();
    // Known values (zlib's crc32 of the same 76800 bytes): an all-black page, and a pattern.
    EXPECT_EQ(headless::page_crc(*game), 901377804u);
    // The cast keeps the value modulo 256: the last pixel, x 319 and y 239, gives 2233 + 3107 =
    // 5340, stored as 220. The offset of 4 steps over the image header.
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x)
            game->MYPAGE[4 + static_cast<std::size_t>(y) * PAGE_W + x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    EXPECT_EQ(headless::page_crc(*game), 1039537809u);
    // The image header and the spare byte behind the pixels are not part of it.
    game->MYPAGE[0] = 0xAB;
    game->MYPAGE[3] = 0xCD;
    game->MYPAGE[PAGE_BYTES - 1] = 0xEF;
    EXPECT_EQ(headless::page_crc(*game), 1039537809u);
}

TEST(StateLine, EachLineCarriesItsVersionPageChecksumAndDraws) {
    auto game = std::make_unique<GAMETYPE>();
    game->SHIP.INIT();
    platform::random_seed(1);
    // These two draws after the seeding are the ones the line must report as "draws": 2.
    platform::random_draw();
    platform::random_draw();
    std::string line;
    headless::state_line(7, *game, 0, line);
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["version"], headless::STATE_VERSION);
    EXPECT_EQ(j["frame"], 7);
    // Nothing has been drawn on the new game's page, so this is the all-black checksum from the
    // test above.
    EXPECT_EQ(j["page_crc"], 901377804u);
    EXPECT_EQ(j["draws"], 2);
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

} // namespace

TEST(StateLine, ListsTheLiveEnemiesBulletsAndExplosionsBySlot) {
    auto game = std::make_unique<GAMETYPE>();
    game->SHIP.INIT();
    game->OBJECTS.INIT();
    ENEMYTYPE& e = game->OBJECTS.PS_ENEMIES[5];
    // The kind goes in before INIT, and the line must still show it as "kind" 4 afterwards.
    e.M_ACTION = 4;
    e.INIT(16, 3);
    // Fractions such as 101.25 and 1.5 are exact in binary, so the checks below can compare them
    // with plain equality.
    e.M_X = 101.25f;
    e.M_FRAME = 2;
    e.M_COUNTER = 99;
    e.M_DRAW_MODE = 1;
    game->OBJECTS.PS_ENEMIES[6].M_ACTION = 2;  // left free: not listed
    BULLETTYPE& b = game->OBJECTS.PS_BULLETS[200];
    b.INIT(40, 50, 1);
    b.M_YV = 1.5f;
    b.M_FRAME = 3;
    EXPLOSIONTYPE& ex = game->OBJECTS.PS_EXPLOSIONS[1302];
    ex.INIT(7.5f, 8.0f, 6);
    ex.M_FRAME = 4;
    std::string line;
    headless::state_line(1, *game, 0, line);
    // ordered_json keeps the keys in the order they were written; plain json would sort them by
    // name and the key order check below would fail.
    const auto j = nlohmann::ordered_json::parse(line);

    ASSERT_EQ(j["enemies"].size(), 1u);
    const auto& je = j["enemies"][0];
    std::vector<std::string> keys;
    for (const auto& item : je.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"slot", "kind", "x", "y", "xv", "yv", "angle", "energy", "frame",
                                              "counter", "targeting", "bullet_delay", "draw_mode"}));
    EXPECT_EQ(je["slot"], 5);
    EXPECT_EQ(je["kind"], 4);
    EXPECT_EQ(je["x"], 101.25);
    EXPECT_EQ(je["y"], 60);
    // The text holds a short decimal for a float32, which as a double need not equal M_XV exactly.
    // Narrowing it first makes the comparison fair.
    EXPECT_EQ(static_cast<float>(je["xv"].get<double>()), e.M_XV);
    EXPECT_EQ(je["frame"], 2);  // the animation frame, not the image
    EXPECT_EQ(je["counter"], 99);
    EXPECT_EQ(je["bullet_delay"], e.M_BULLET_DELAY);
    EXPECT_EQ(je["draw_mode"], 1);

    ASSERT_EQ(j["bullets"].size(), 1u);
    // Objects in ordered_json compare as sequences, so this checks the order of the keys as well
    // as their values. Whole numbers and floats compare by value, so 40 matches either form.
    EXPECT_EQ(j["bullets"][0], nlohmann::ordered_json({{"slot", 200}, {"x", 40}, {"y", 50}, {"xv", 0}, {"yv", 1.5},
                                                       {"image", 7}}));
    ASSERT_EQ(j["explosions"].size(), 1u);
    EXPECT_EQ(j["explosions"][0], nlohmann::ordered_json({{"slot", 1302}, {"kind", 6}, {"x", 7.5}, {"y", 8},
                                                          {"xv", 0}, {"yv", 0}, {"frame", 4}}));
    // The checks above still read e, a reference into OBJECTS, so this has to come after them.
    game->OBJECTS.DESTROY();
}

TEST(StateLine, ListsTheFlyingMissilesAndTheLiveMainEnemiesWithCannonsAndDrawnFollowers) {
    auto game = std::make_unique<GAMETYPE>();
    game->SHIP.INIT();
    game->OBJECTS.INIT();
    HOMINGTYPE& h = game->SHIP.PS_HOMING[3];
    // This is what makes slot 3 count as flying; slot 4 below gets a target type but no M_ACTIVE,
    // and must not appear.
    h.M_ACTIVE = -1;
    h.M_X = 12.5f;
    h.M_Y = 40.0f;
    h.M_ANGLE = 170;
    h.M_TARGET_TYPE = 7;
    h.M_TARGET_IDX = 2;
    h.M_TARGET_NEW = 0;
    h.M_TX = 250.0f;
    h.M_TY = 60.25f;
    game->SHIP.PS_HOMING[4].M_TARGET_TYPE = 6;  // not flying: not listed
    MAINENEMYTYPE& ring = game->OBJECTS.PS_MAIN_ENEMIES[2];
    // The two main enemies differ in kind: 1026 must list its followers, while 1025 must give an
    // empty list.
    ring.M_ACTION = 1026;
    ring.INIT(20, 5);
    NBARRAGE::BULLET_TYPE& b = ring.P_CANNONS[1].P_BULLETS[9];
    b.ACTIVE = -1;
    b.X = 33.0f;
    b.MINFRAME = 8;
    b.FRAME = 2;
    MAINENEMYTYPE& straight = game->OBJECTS.PS_MAIN_ENEMIES[4];
    straight.M_ACTION = 1025;
    straight.INIT(20, 5);
    std::string line;
    headless::state_line(1, *game, 0, line);
    const auto j = nlohmann::ordered_json::parse(line);

    ASSERT_EQ(j["homing"].size(), 1u);
    EXPECT_EQ(j["homing"][0], nlohmann::ordered_json({{"slot", 3}, {"x", 12.5}, {"y", 40}, {"angle", 170},
                                                      {"target_type", 7}, {"target_idx", 2},
                                                      {"target_new", 0}, {"tx", 250}, {"ty", 60.25}}));
    ASSERT_EQ(j["main_enemies"].size(), 2u);
    const auto& jm = j["main_enemies"][0];
    std::vector<std::string> keys;
    for (const auto& item : jm.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"slot", "kind", "x", "y", "xv", "energy", "counter", "angle",
                                              "frame", "draw_mode", "cannons", "followers"}));
    EXPECT_EQ(jm["slot"], 2);
    EXPECT_EQ(jm["kind"], 1026);
    EXPECT_EQ(jm["x"], 400);
    EXPECT_EQ(static_cast<float>(jm["xv"].get<double>()), ring.M_XV);
    EXPECT_EQ(jm["angle"], ring.M_ANGLE);
    ASSERT_EQ(jm["cannons"].size(), 2u);
    EXPECT_EQ(jm["cannons"][0]["active"], -1);
    // Only cannon 1 was given an active bullet, so cannon 0 is listed with none.
    EXPECT_TRUE(jm["cannons"][0]["bullets"].empty());
    // The image is MINFRAME plus FRAME, here 8 + 2 = 10. The slot is the bullet's index within its
    // own cannon.
    const nlohmann::ordered_json flying = {{"slot", 9}, {"x", 33}, {"y", 0},
                                           {"xv", 0},   {"yv", 0}, {"image", 10}};
    EXPECT_EQ(jm["cannons"][1]["bullets"], nlohmann::ordered_json::array({flying}));
    // The followers listed are every eighth one, and "i" is the follower's own index rather than
    // its place in the list: entry 1 is 8 and entry 15 is 15 * 8 = 120.
    ASSERT_EQ(jm["followers"].size(), 16u);
    EXPECT_EQ(jm["followers"][1], nlohmann::ordered_json({{"i", 8}, {"x", 400}, {"y", 60}}));
    EXPECT_EQ(jm["followers"][15]["i"], 120);
    EXPECT_EQ(j["main_enemies"][1]["kind"], 1025);
    EXPECT_TRUE(j["main_enemies"][1]["followers"].empty());
    // Both main enemies set up here are cleared while OBJECTS still exists, and only after the
    // last check that reads ring.
    ring.CLEARED();
    straight.CLEARED();
    game->OBJECTS.DESTROY();
}
