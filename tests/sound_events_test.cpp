// The frame's sound events against what the state lines show happening: the reference
// replays, run whole, must raise each sound on the frames where its cause shows, and a small
// level fixture the dock's.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "src/LEVEL.h"
#include "src/SOUNDS.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Slot -> entry of a state's list.
std::map<int, json> by_slot(const json& list) {
    std::map<int, json> m;
    for (const json& e : list) m[e["slot"].get<int>()] = e;
    return m;
}

std::multiset<std::string> sounds_of(const json& state) {
    std::multiset<std::string> s;
    for (const json& e : state["sounds"]) s.insert(e["kind"].get<std::string>());
    return s;
}

// The explosion a small enemy of each map code dies with, as the sound names it.
const char* destroyed_sound(int kind) { return kind == 2 ? "pop" : kind == 3 ? "boom" : "burst"; }

// What each frame shows happening, from its state and the one before.
struct Seen {
    int ship_shots = 0, option_shots = 0, missiles = 0;
    bool entered = false, damaged = false, scraped = false, enemy_hit = false, main_hit = false;
    bool new_bullet = false, new_cannon_bullet = false;
    std::multiset<std::string> destroyed;  // pop, burst, boom, wreck
};

Seen seen_between(const json& was, const json& now) {
    Seen s;
    const auto shots_was = by_slot(was["shots"]);
    for (const json& shot : now["shots"]) {
        const int slot = shot["slot"];
        const auto before = shots_was.find(slot);
        // New in the slot: it was free, or it was freed and placed again, further left.
        if (before == shots_was.end() || before->second["x"].get<double>() > shot["x"].get<double>())
            (slot < 16 ? s.ship_shots : s.option_shots) += 1;
    }
    const auto homing_was = by_slot(was["homing"]);
    for (const json& m : now["homing"]) s.missiles += homing_was.count(m["slot"].get<int>()) == 0;
    const json &ship = now["ship"], &ship_was = was["ship"];
    s.entered = ship["x"] == -30 && ship_was["x"] != -30;
    // The frame's own step counts the blinking down before the contacts, after the scenery.
    s.damaged = ship["counter"] == 180 && ship_was["counter"].get<int>() <= 1;
    s.scraped = ship["counter"] == 179 && ship_was["counter"].get<int>() <= 0;

    const auto enemies_now = by_slot(now["enemies"]);
    for (const auto& [slot, e] : by_slot(was["enemies"])) {
        const auto after = enemies_now.find(slot);
        if (after == enemies_now.end()) {
            // Small enemies retire at x -30 or -130 by kind, kamikazes also past y -30 and 260:
            // one gone from well inside those was shot down. (One placed and shot down in the
            // same frame is never seen.)
            const double x = e["x"], y = e["y"];
            if (x > 0 && x < 340 && y > -20 && y < 250) s.destroyed.insert(destroyed_sound(e["kind"]));
        } else if (after->second["energy"].get<int>() < e["energy"].get<int>() && after->second["kind"] == e["kind"]) {
            s.enemy_hit = true;
        }
    }
    const auto mains_now = by_slot(now["main_enemies"]);
    for (const auto& [slot, m] : by_slot(was["main_enemies"])) {
        const auto after = mains_now.find(slot);
        if (after == mains_now.end()) {
            if (m["x"].get<double>() > -190) s.destroyed.insert("wreck");
        } else {
            if (after->second["energy"].get<int>() < m["energy"].get<int>()) s.main_hit = true;
            for (std::size_t c = 0; c < m["cannons"].size() && c < after->second["cannons"].size(); ++c) {
                std::set<int> had;
                for (const json& b : m["cannons"][c]["bullets"]) had.insert(b["slot"].get<int>());
                for (const json& b : after->second["cannons"][c]["bullets"])
                    if (!had.count(b["slot"].get<int>())) s.new_cannon_bullet = true;
            }
        }
    }
    const auto bullets_was = by_slot(was["bullets"]);
    for (const json& b : now["bullets"])
        if (!bullets_was.count(b["slot"].get<int>())) s.new_bullet = true;
    return s;
}

class ReferenceReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceReplay, RaisesEachSoundOnTheFrameItsCauseShows) {
    const std::string name = GetParam();
    const fs::path dir = testrun::temp_folder("sounds_" + name);
    const fs::path states = dir / "s.jsonl";
    const auto r = testrun::headless("--data " + testrun::data_dir().string() + " --keys " + KESTREL_SOURCE_DIR +
                                     "/tests/golden/" + name + ".keys --state " + states.string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = testrun::read_states(states);
    ASSERT_GT(lines.size(), 100u);
    std::map<std::string, int> heard;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const json &was = lines[i - 1], &now = lines[i];
        const auto frame = now["frame"].get<long>();
        const auto sounds = sounds_of(now);
        for (const json& e : now["sounds"]) {
            ++heard[e["kind"].get<std::string>()];
            EXPECT_GE(e["x"].get<int>(), 0);
            EXPECT_LE(e["x"].get<int>(), 319);
        }
        const Seen s = seen_between(was, now);
        // A shot may end on an enemy in the frame it was fired, or be fired past the right edge:
        // then it is heard, never seen.
        int endings = 0;
        for (const char* end : {"hit", "pop", "burst", "boom", "clang", "wreck", "strike"}) endings += int(sounds.count(end));
        for (const json& e : now["sounds"]) endings += e["x"] == 319;
        EXPECT_GE(int(sounds.count("shot")), s.ship_shots) << name << " frame " << frame;
        EXPECT_LE(int(sounds.count("shot")), s.ship_shots + endings) << name << " frame " << frame;
        EXPECT_GE(int(sounds.count("option")), s.option_shots) << name << " frame " << frame;
        EXPECT_LE(int(sounds.count("option")), s.option_shots + endings) << name << " frame " << frame;
        EXPECT_GE(int(sounds.count("missile")), s.missiles) << name << " frame " << frame;
        EXPECT_LE(int(sounds.count("missile")), s.missiles + endings) << name << " frame " << frame;
        EXPECT_EQ(sounds.count("enter") == 1, s.entered) << name << " frame " << frame;
        EXPECT_EQ(sounds.count("lost"), sounds.count("enter")) << name << " frame " << frame;
        // (A hit that destroys the ship is followed by its return, which hides the hit.)
        if (!s.entered) {
            EXPECT_EQ(sounds.count("damage") > 0, s.damaged) << name << " frame " << frame;
            EXPECT_EQ(sounds.count("scrape") > 0, s.scraped) << name << " frame " << frame;
        }
        // A hit that leaves the enemy alive flashes it; two hits in a frame may destroy it.
        if (s.enemy_hit) {
            EXPECT_GT(sounds.count("hit"), 0u) << name << " frame " << frame;
        }
        if (s.main_hit) {
            EXPECT_GT(sounds.count("clang") + sounds.count("wreck"), 0u) << name << " frame " << frame;
        }
        for (const char* end : {"pop", "burst", "boom"})
            EXPECT_GE(sounds.count(end), s.destroyed.count(end)) << name << " frame " << frame << " " << end;
        EXPECT_EQ(sounds.count("wreck"), s.destroyed.count("wreck")) << name << " frame " << frame;
        // A destroyed main enemy's bullets fly on as enemy bullets, without a shot of their own.
        if (s.new_bullet && s.destroyed.count("wreck") == 0) {
            EXPECT_GT(sounds.count("bullet"), 0u) << name << " frame " << frame;
        }
        if (s.new_cannon_bullet) {
            EXPECT_GT(sounds.count("volley"), 0u) << name << " frame " << frame;
        }
        if (::testing::Test::HasFailure()) break;  // the first frame that differs says it all
    }
    // The replays between them reach every sound but the dock's (the fixture below).
    std::string kinds;
    for (const auto& [kind, n] : heard) kinds += kind + " ";
    RecordProperty("sounds", kinds);
    if (name == "enemies") {
        for (const char* kind : {"shot", "option", "missile", "hit", "pop", "burst", "boom", "clang", "strike", "wreck",
                                 "bullet", "volley", "spark", "scrape", "damage", "lost", "enter"})
            EXPECT_GT(heard[kind], 0) << kind << " never heard in " << name << ": " << kinds;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Golden, ReferenceReplay, ::testing::Values("enemies", "flight", "main_enemies"));

TEST(SoundEvents, TheDockSoundsOnceOnTheFrameTheViewStops) {
    LEVELTYPE level;
    level.INIT();
    level.M_BAS_MAX_X = 20;  // the view stops with its left edge 4 tiles in: camera 80
    level.M_FOR_MAX_X = 20;
    level.M_CAMERAX = 79.0f;
    level.M_SPEED = 0.5f;  // as LOAD sets it
    SOUND_EVENTS events;
    SOUND_LIST = &events;
    int docks = 0, on_frame = 0;
    for (int frame = 1; frame <= 6; ++frame) {
        events.CLEAR();
        level.UPDATE();
        for (std::size_t i = 0; i < events.COUNT; ++i)
            if (events.LIST[i].KIND == SOUND_DOCK) ++docks, on_frame = frame;
    }
    SOUND_LIST = nullptr;
    EXPECT_EQ(docks, 1);
    EXPECT_EQ(on_frame, 2) << "camera 79.5, then 80: stopped";
    EXPECT_EQ(level.M_STOPPED, -1);
}

TEST(SoundEvents, AFullListKeepsTheFirstAndCountsTheRest) {
    SOUND_EVENTS events;
    for (std::size_t i = 0; i < SOUND_EVENTS::MAX + 5; ++i) events.RAISE(SOUND_SHOT, -40.5f + float(i) * 3.0f);
    EXPECT_EQ(events.COUNT, SOUND_EVENTS::MAX);
    EXPECT_EQ(events.LOST, 5);
    EXPECT_EQ(events.LIST[0].X, 0) << "left of the page: clamped";
    EXPECT_EQ(events.LIST[13].X, 0);    // -1.5 draws at -2
    EXPECT_EQ(events.LIST[14].X, 2);    // 1.5 draws at 2: halves away from zero, as drawing rounds
    EXPECT_EQ(events.LIST[127].X, 319);
}

} // namespace
