// The headless runner as users and reviewers run it: exit codes, determinism, and what the
// state says about a whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include "platform/headless.h"
#include "support/headless_run.h"
#include "tools/statediff/compare.h"

using testrun::fs::path;
namespace fs = testrun::fs;

namespace {

path write_script(const path& dir, const std::string& name, const std::string& text) {
    const path p = dir / name;
    std::ofstream(p) << text;
    return p;
}

std::string data_arg() { return "--data " + testrun::data_dir().string(); }

} // namespace

TEST(HeadlessRun, SameSeedAndKeysGiveIdenticalStateAndFrames) {
    const path dir = testrun::temp_folder("determinism");
    const path keys = write_script(dir, "keys.txt",
                                   "# fly in, then climb while firing, then dive\n"
                                   "1 -\n120 up space\n160 right,down space\n230 left\n");
    std::string first_state, first_png, first_page;
    for (int run = 0; run < 2; ++run) {
        const path out = dir / ("run" + std::to_string(run));
        fs::create_directories(out);
        const auto r = testrun::headless(data_arg() + " --seed 1234 --frames 300 --keys " + keys.string() +
                                         " --png " + out.string() + " --png-every 100 --page-png --state " +
                                         (out / "state.jsonl").string());
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string state = testrun::read_file(out / "state.jsonl");
        const std::string png = testrun::read_file(out / "frame-000300.png");
        const std::string page = testrun::read_file(out / "page-000300.png");
        ASSERT_FALSE(png.empty());
        ASSERT_FALSE(page.empty());
        EXPECT_TRUE(fs::exists(out / "frame-000100.png"));
        EXPECT_FALSE(fs::exists(out / "frame-000150.png"));
        if (run == 0) {
            first_state = state;
            first_png = png;
            first_page = page;
        } else {
            EXPECT_EQ(state, first_state);
            EXPECT_EQ(png, first_png);
            EXPECT_EQ(page, first_page);
        }
    }
    fs::remove_all(dir);
}

TEST(HeadlessRun, StateCountsFramesScoreAndFrameRate) {
    const path dir = testrun::temp_folder("counters");
    const auto r = testrun::headless(data_arg() + " --seed 1 --frames 400 --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto states = testrun::read_states(dir / "s.jsonl");
    ASSERT_EQ(states.size(), 400u);
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i]["frame"], i + 1);
        EXPECT_EQ(states[i]["score"], i + 1);  // the score counts frames
    }
    // The virtual clock gives exactly 60 frames a second; the first window is a short one.
    // The first window closes once more than 2.5 s have passed (frame 151) and is divided by 3.
    EXPECT_EQ(states[149]["fps"], 0);
    EXPECT_EQ(states[150]["fps"], 50);
    EXPECT_EQ(states[399]["fps"], 60);
    fs::remove_all(dir);
}

TEST(HeadlessRun, WrongOptionsExitWithTwoInOneShortLine) {
    const struct { const char* args; const char* says; } cases[] = {
        {"--no-such-option", "The following argument was not expected: --no-such-option"},
        {"--frames 0", "--frames: 0 is not a positive whole number"},
        {"--frames ten", "--frames: \"ten\" is not a positive whole number"},
        {"--frames 1e3", "--frames: \"1e3\" is not a positive whole number"},
        {"--frames +5", "--frames: +5 is not a positive whole number"},
        // Past every integer type: refused, not run for ever.
        {"--frames 99999999999999999999", "--frames: 99999999999999999999 is above the largest, 2147483647"},
        {"--frames 9223372036854775808", "--frames: 9223372036854775808 is above the largest, 2147483647"},
        {"--random-keys 18446744073709551616", "--random-keys: 18446744073709551616 is above the largest, 18446744073709551615"},
        {"--random-keys -1", "--random-keys: -1 is not a whole number from 0 to 18446744073709551615"},
        {"--seed -5", "--seed: -5 is not a whole number from 0 to 4294967295"},
        {"--seed 4294967296", "--seed: 4294967296 is above the largest, 4294967295"},
        {"--png-every 0", "--png-every: 0 is not a positive whole number"},
        {"--memory-every -3", "--memory-every: -3 is not a positive whole number"},
        {"--keys a.txt --random-keys 3", "--keys excludes --random-keys"},
        // Control bytes in the input are escaped, and a long one is cut.
        {"--frames \"$(printf '\\033[2J\\007')\"", "--frames: \"\\x1b[2J\\x07\" is not a positive whole number"},
        {"--frames $(printf 'x%.0s' $(seq 5000))", "--frames: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"... (5000 bytes) is not"},
    };
    for (const auto& c : cases) {
        const auto r = testrun::headless(data_arg() + " " + c.args);
        EXPECT_EQ(r.code, 2) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.rfind(std::string("kestrel-headless: ") + c.says, 0), 0u) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
    // A number that is not one is told so plainly, not with a double's 300-digit range.
    const auto r = testrun::headless(data_arg() + " --frames ten");
    EXPECT_EQ(r.err, "kestrel-headless: --frames: \"ten\" is not a positive whole number\n");
}

TEST(HeadlessRun, BadDataExitsWithOneAndNamesTheFile) {
    const path dir = testrun::temp_folder("baddata");
    struct Case {
        const char* file;
        const char* damage;  // "remove", "magic" (first byte changed) or "cut" (cut to 60 bytes)
    };
    const Case cases[] = {{"shootshp.put", "remove"}, {"kv_font.put", "magic"}, {"lv01_bas.bmp", "magic"},
                          {"terrain.bmp", "cut"},      {"lv01_bas.map", "remove"}, {"shootcld.put", "cut"},
                          {"kv.pal", "remove"},        {"lv01_par.map", "cut"},
                          {"kv_sfx.dat", "remove"},    {"kv_sfx.dat", "magic"},    {"kv_music.dat", "cut"},
                          {"kv_music.dat", "remove"}};
    for (const Case& c : cases) {
        const path data = dir / "data";
        fs::remove_all(data);
        fs::copy(testrun::data_dir(), data);
        const path victim = data / c.file;
        const std::string what = c.damage;
        if (what == "remove") {
            fs::remove(victim);
        } else {
            std::string bytes = testrun::read_file(victim);
            if (what == "magic") bytes[0] = 'X';
            else bytes.resize(60);
            std::ofstream(victim, std::ios::binary | std::ios::trunc) << bytes;
        }
        const auto r = testrun::headless("--data " + data.string() + " --frames 5");
        EXPECT_EQ(r.code, 1) << c.file << " " << c.damage;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (what == "remove") {
            // A missing file says where it was looked for and what to do about it.
            EXPECT_NE(r.err.find(std::string(c.file) + ": cannot be opened in " + data.string() +
                                 ": no such file; give the data folder with --data DIR"),
                      std::string::npos)
                << r.err;
        }
    }
    const auto missing = testrun::headless("--data " + (dir / "nowhere").string() + " --frames 5");
    EXPECT_EQ(missing.code, 1);
    fs::remove_all(dir);
}

TEST(HeadlessRun, EscapeInTheScriptEndsTheRunAtTheEndOfItsFrame) {
    // Escape is read once, at the end of each frame: held from frame 7 on, frame 7 is the
    // last one run, written and shown.
    const path dir = testrun::temp_folder("escape");
    const path keys = write_script(dir, "keys.txt", "1 right\n7 escape,right\n");
    const auto r = testrun::headless(data_arg() + " --seed 2 --frames 50 --keys " + keys.string() + " --png " +
                                     dir.string() + " --png-every 7 --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto states = testrun::read_states(dir / "s.jsonl");
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states.back()["frame"], 7);
    EXPECT_TRUE(fs::exists(dir / "frame-000007.png"));
    fs::remove_all(dir);
}

TEST(HeadlessRun, MalformedKeyScriptIsRefused) {
    const path dir = testrun::temp_folder("badkeys");
    const path keys = write_script(dir, "keys.txt", "1 space\n10 jump\n");
    const auto r = testrun::headless(data_arg() + " --frames 5 --keys " + keys.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("keys.txt"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

TEST(HeadlessRun, RandomKeysNeverEndTheRunEarly) {
    const path dir = testrun::temp_folder("soak");
    const auto r = testrun::headless(data_arg() + " --seed 9 --frames 600 --random-keys 77 --state " +
                                     (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testrun::read_states(dir / "s.jsonl").size(), 600u);
    fs::remove_all(dir);
}

namespace {

int base_map_width() {
    std::ifstream in(testrun::data_dir() / "lv01_bas.map");
    std::string header;
    std::getline(in, header);
    int elements = 0, width = 0;
    std::sscanf(header.c_str(), "%d , %d", &elements, &width);
    return width;
}

} // namespace

TEST(HeadlessRun, CameraStopsForGoodAtTheEndOfTheLevel) {
    const int width = base_map_width();
    ASSERT_GE(width, 16);
    const int nmax = width * 20 - 320;
    const long stop_frame = 2L * nmax;  // half a pixel per frame
    const path dir = testrun::temp_folder("levelend");
    const auto r = testrun::headless(data_arg() + " --seed 3 --frames " + std::to_string(stop_frame + 120) +
                                     " --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto states = testrun::read_states(dir / "s.jsonl");
    ASSERT_EQ(states.size(), static_cast<std::size_t>(stop_frame + 120));
    int turns = 0;
    for (std::size_t i = 1; i < states.size(); ++i) {
        const auto& was = states[i - 1]["level"];
        const auto& now = states[i]["level"];
        if (was["stopped"] != now["stopped"]) {
            ++turns;
            EXPECT_EQ(now["stopped"], -1);
            EXPECT_EQ(states[i]["frame"], stop_frame);
        }
        EXPECT_LE(now["camera_x"].get<double>(), nmax);
    }
    EXPECT_EQ(turns, 1);
    const auto& last = states.back()["level"];
    EXPECT_EQ(last["camera_x"].get<double>(), nmax);
    EXPECT_EQ(last["bas_tilex"], width - 16);
    EXPECT_EQ(last["bas_xoffs"], 0);
    // The foreground comes to rest on a whole tile.
    EXPECT_EQ(last["for_xoffs"], 0);
    EXPECT_EQ(states[states.size() - 2]["level"]["for_camx"], last["for_camx"]);
    fs::remove_all(dir);
}

// The whole level with keys held at random, twice: the same bytes both times; along the way
// shots destroy enemies (their own explosion kinds 2 to 4 start), the ship is destroyed (its
// kind 6) and re-enters at once; once the camera has stopped no enemy enters any more.
TEST(HeadlessRun, AWholeLevelAmongEnemiesIsTheSameEveryTime) {
    const long stop_frame = 2L * (base_map_width() * 20 - 320);
    const long frames = stop_frame + 600;
    const path dir = testrun::temp_folder("wholelevel");
    for (const char* out : {"a.jsonl", "b.jsonl"}) {
        const auto r = testrun::headless(data_arg() + " --seed 12 --random-keys 2026 --frames " +
                                         std::to_string(frames) + " --state " + (dir / out).string());
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string text = testrun::read_file(dir / "a.jsonl");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, testrun::read_file(dir / "b.jsonl"));

    const auto states = testrun::read_states(dir / "a.jsonl");
    ASSERT_EQ(states.size(), static_cast<std::size_t>(frames));
    int kills = 0, ship_explosions = 0, reentries = 0, entered_after_stop = 0;
    for (std::size_t i = 1; i < states.size(); ++i) {
        const auto& was = states[i - 1];
        const auto& now = states[i];
        std::set<int> old_explosions, old_enemies;
        for (const auto& ex : was["explosions"]) old_explosions.insert(ex["slot"].get<int>() * 8 + ex["kind"].get<int>());
        for (const auto& ex : now["explosions"]) {
            if (ex["frame"] != 0 || old_explosions.count(ex["slot"].get<int>() * 8 + ex["kind"].get<int>())) continue;
            const int kind = ex["kind"];
            kills += kind >= 2 && kind <= 4;
            ship_explosions += kind == 6;
        }
        if (now["ship"]["x"] == -30 && now["ship"]["energy"] == 128 && now["ship"]["control_mode"] == 1 &&
            was["ship"]["control_mode"] == 0)
            ++reentries;
        if (now["frame"].get<long>() > stop_frame) {
            for (const auto& e : was["enemies"]) old_enemies.insert(e["slot"].get<int>());
            for (const auto& e : now["enemies"]) entered_after_stop += !old_enemies.count(e["slot"].get<int>());
        }
    }
    EXPECT_GT(kills, 10);
    EXPECT_GE(ship_explosions, 1);
    EXPECT_EQ(reentries, ship_explosions);
    EXPECT_EQ(entered_after_stop, 0);
    fs::remove_all(dir);
}

TEST(HeadlessRun, ShipFliesInThenKeepsToItsBoxAndFires) {
    const path dir = testrun::temp_folder("ship");
    // Fly-in ends after frame 111 (x passes 100). Then: right, left, down, up to each edge,
    // then fire for 9 frames.
    const path keys = write_script(dir, "keys.txt",
                                   "1 -\n112 right\n232 left\n392 down\n462 up\n582 -\n600 space\n609 -\n");
    const auto r = testrun::headless(data_arg() + " --seed 5 --frames 680 --keys " + keys.string() + " --state " +
                                     (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto s = testrun::read_states(dir / "s.jsonl");
    auto ship = [&](long frame) { return s[static_cast<std::size_t>(frame - 1)]["ship"]; };

    // Fly-in: one pixel a frame, no keys, no countdown.
    EXPECT_EQ(ship(1)["x"], -9.0);
    EXPECT_EQ(ship(111)["x"], 101.0);
    EXPECT_EQ(ship(111)["control_mode"], 0);
    EXPECT_EQ(ship(110)["control_mode"], 1);
    EXPECT_EQ(ship(111)["counter"], 180);
    EXPECT_EQ(ship(112)["counter"], 179);
    EXPECT_EQ(ship(112)["x"], 103.0);

    // The four edges of the box.
    EXPECT_EQ(ship(231)["x"], 291.0);
    EXPECT_EQ(ship(391)["x"], 1.0);
    EXPECT_EQ(ship(461)["y"], 184.0);
    EXPECT_EQ(ship(581)["y"], 0.0);
    EXPECT_EQ(ship(581)["frame"], 5);  // climbing tilts the body fully up
    // Invulnerability runs out 180 frames after key control begins: the counter is down to 1
    // in frame 290, and from frame 291 the ship can be hit again (in this flight a main
    // enemy's bullet hits it at once, which starts a new hit state).
    EXPECT_EQ(ship(290)["counter"], 1);
    const bool hit = ship(291)["energy"] != 128;
    EXPECT_EQ(ship(291)["counter"], hit ? 180 : 0);
    EXPECT_EQ(ship(291)["draw_mode"], hit ? 4 : 0);

    // Options orbit opposite each other.
    for (long f : {1L, 200L, 680L}) {
        const auto& o = s[static_cast<std::size_t>(f - 1)]["options"];
        EXPECT_EQ((o[1]["angle"].get<int>() - o[0]["angle"].get<int>() + 360) % 360, 180);
    }

    // Firing: the first held frame fires from the ship and both options, then every fourth.
    auto shots = [&](long frame) { return s[static_cast<std::size_t>(frame - 1)]["shots"]; };
    EXPECT_TRUE(shots(599).empty());
    const auto first = shots(600);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]["slot"], 0);
    EXPECT_EQ(first[0]["image"], 18);
    EXPECT_EQ(first[1]["slot"], 16);
    EXPECT_EQ(first[1]["image"], 16);
    EXPECT_EQ(first[2]["slot"], 32);
    EXPECT_EQ(first[2]["image"], 17);
    EXPECT_EQ(first[0]["x"].get<double>(), ship(600)["x"].get<double>() + 15 + 8);
    // Space held on frames 600..608: fire events at 600, 604, 608, each putting a new shot of
    // the ship's own at its first step from the ship, the ship's images alternating. (Shots
    // may end early on enemies or the scenery, so only new ones are looked for.)
    for (long f = 600; f <= 608; ++f) {
        int fresh = 0;
        for (const auto& shot : shots(f))
            if (shot["slot"].get<int>() < 16 && shot["x"].get<double>() == ship(f)["x"].get<double>() + 15 + 8) {
                ++fresh;
                EXPECT_EQ(shot["image"], f == 604 ? 17 : 18) << f;
            }
        EXPECT_EQ(fresh, f % 4 == 0 ? 1 : 0) << f;
    }
    // Every shot is gone in the end, off the page or on something.
    EXPECT_TRUE(shots(680).empty());
    fs::remove_all(dir);
}

TEST(GameProgram, WithoutADisplaySaysSoInOneLineAndFails) {
    if (!fs::exists(testrun::binary_dir() / "kestrel")) GTEST_SKIP() << "built without SDL2: there is no window program";
    const path err = testrun::temp_folder("nodisplay") / "err.txt";
    // The last case leaves the driver to SDL with no runtime folder, where its Wayland attempt
    // used to print a line of its own before ours.
    for (const std::string driver : {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy", "-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR"}) {
        const bool unset = driver[0] == '-';
        const std::string cmd = "cd " + testrun::data_dir().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                (unset ? driver + " " : "") + "ASAN_OPTIONS=detect_leaks=0 " + (unset ? "" : driver + " ") +
                                (testrun::binary_dir() / "kestrel").string() + " 2>" + err.string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << driver;
        const std::string text = testrun::read_file(err);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("kestrel:"), std::string::npos) << text;
    }
    fs::remove_all(err.parent_path());
}

// --help and --version print and exit without opening a window (there is no display here to
// open one on); a wrong option or renderer is refused in one line with exit code 2.
TEST(GameProgram, OptionsBesideTheGameNeverOpenTheWindow) {
    const path dir = testrun::temp_folder("options");
    const struct { const char* env; const char* args; int code; const char* out; const char* err; } cases[] = {
        {"", "--help", 0, "P or Pause", ""},
        {"", "--version", 0, "kestrel " KESTREL_VERSION "\n", ""},
        {"", "--help --stats", 0, "folder it is started in", ""},
        {"", "--fast", 2, "", "kestrel: unknown option"},
        {"", "--stats extra", 2, "", "kestrel: unknown option"},
        {"KESTREL_RENDERER=opengl", "--stats", 2, "", "KESTREL_RENDERER=\"opengl\" is neither"},
        {"KESTREL_RENDERER=software", "--version", 0, "kestrel " KESTREL_VERSION, ""},
    };
    for (const auto& c : cases) {
        const std::string cmd = "cd " + testrun::data_dir().string() +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=dummy " +
                                c.env + " " + (testrun::binary_dir() / "kestrel").string() + " " + c.args + " >" +
                                (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.env << " " << c.args;
        const std::string out = testrun::read_file(dir / "out.txt"), err = testrun::read_file(dir / "err.txt");
        EXPECT_NE(out.find(c.out), std::string::npos) << c.args << ": " << out;
        if (c.code == 0) {
            EXPECT_EQ(err, "") << c.args;
            EXPECT_NE(out.find("kestrel " KESTREL_VERSION), std::string::npos) << c.args << ": no version";
        } else {
            EXPECT_EQ(out, "") << c.args;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
    }
    fs::remove_all(dir);
}

// ---- replays ------------------------------------------------------------------------------

// Every key script in tests/golden/ is a replay: its header gives seed and length, and its
// .jsonl beside it the states recorded for it (tools/golden.sh NAME records them).
std::vector<std::string> golden_replays() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(KESTREL_SOURCE_DIR) / "tests" / "golden"))
        if (entry.path().extension() == ".keys") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenReplay : public ::testing::TestWithParam<std::string> {};

// The replay must give the states recorded for it, frame for frame. When a change of
// behaviour is intended, tools/golden.sh NAME records them again.
TEST_P(GoldenReplay, GivesTheStatesRecordedForIt) {
    const path golden = path(KESTREL_SOURCE_DIR) / "tests" / "golden";
    const path keys = golden / (GetParam() + ".keys");
    const platform::KeyScript script = platform::KeyScript::load(keys.string());
    ASSERT_TRUE(script.seed() && script.frames()) << keys << " has no \"# seed N frames N\" header";
    ASSERT_TRUE(fs::exists(golden / (GetParam() + ".jsonl"))) << "record it with tools/golden.sh " << GetParam();
    const path dir = testrun::temp_folder("golden-" + GetParam());
    // No --seed, no --frames: the script describes its replay itself.
    const auto r = testrun::headless(data_arg() + " --keys " + keys.string() + " --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    // The recording keeps some of the frames; each against the replay's line of that frame,
    // through the one comparer, which names the field. The first that differs is the one to
    // mend: the later ones follow from it.
    std::vector<std::string> lines;
    {
        std::ifstream in(dir / "s.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(*script.frames()));
    std::ifstream recorded(golden / (GetParam() + ".jsonl"));
    long compared = 0;
    for (std::string want; std::getline(recorded, want);) {
        const std::size_t frame = nlohmann::json::parse(want)["frame"].get<std::size_t>();
        ASSERT_LE(frame, lines.size());
        const statediff::Result r = statediff::compare_lines(want, lines[frame - 1], ++compared, {}, "the recording",
                                                             "the replay");
        ASSERT_EQ(r.verdict, statediff::Verdict::Same) << GetParam() << ": " << r.message;
    }
    EXPECT_GT(compared, 0);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenReplay, ::testing::ValuesIn(golden_replays()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The main-enemy replay shows what it was made for: main enemies of the four placed kinds on
// the page, missiles in flight, a main enemy shot down (gone before its left bound) and the
// ship hit by a cannon's bullet (one that vanishes where the ship is, in the frame the ship's
// hit state starts).
TEST(HeadlessRun, TheMainEnemyReplayMeetsEveryPlacedKindShootsOneDownAndIsHitByACannon) {
    const path keys = path(KESTREL_SOURCE_DIR) / "tests" / "golden" / "main_enemies.keys";
    const path dir = testrun::temp_folder("main-replay");
    const auto r =
        testrun::headless(data_arg() + " --keys " + keys.string() + " --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto s = testrun::read_states(dir / "s.jsonl");
    std::set<int> kinds;
    std::size_t missiles = 0;
    int destroyed = 0, cannon_hits = 0;
    for (std::size_t f = 1; f < s.size(); ++f) {
        const auto& before = s[f - 1];
        const auto& now = s[f];
        missiles = std::max(missiles, now["homing"].size());
        std::set<int> live;
        for (const auto& m : now["main_enemies"]) {
            live.insert(m["slot"].get<int>());
            if (m["x"].get<double>() < 320.0) kinds.insert(m["kind"].get<int>());
        }
        for (const auto& m : before["main_enemies"])
            if (!live.count(m["slot"].get<int>()) && m["x"].get<double>() > -120.0) ++destroyed;
        if (now["ship"]["counter"] != 180 || before["ship"]["counter"] == 180) continue;
        const double sx = now["ship"]["x"].get<double>(), sy = now["ship"]["y"].get<double>();
        for (const auto& m : before["main_enemies"])
            for (std::size_t c = 0; c < m["cannons"].size(); ++c)
                for (const auto& b : m["cannons"][c]["bullets"]) {
                    const double bx = b["x"].get<double>() + b["xv"].get<double>();
                    const double by = b["y"].get<double>() + b["yv"].get<double>();
                    if (std::abs(bx - sx) > 16.0 || std::abs(by - sy) > 16.0) continue;
                    bool gone = true;
                    for (const auto& mm : now["main_enemies"])
                        if (mm["slot"] == m["slot"])
                            for (const auto& bb : mm["cannons"][c]["bullets"])
                                gone = gone && bb["slot"] != b["slot"];
                    cannon_hits += gone;
                }
    }
    EXPECT_EQ(kinds, (std::set<int>{1024, 1025, 1026, 1028}));
    EXPECT_GT(missiles, 4u);
    EXPECT_GT(destroyed, 0);
    EXPECT_GT(cannon_hits, 0);
    fs::remove_all(dir);
}

// The command line wins over a script's header: the same script with --seed and --frames
// given runs that seed for that long (the enemies show the seed, the frame count the length).
TEST(HeadlessRun, CommandLineWinsOverTheScriptsHeader) {
    const path dir = testrun::temp_folder("header");
    write_script(dir, "h.keys", "# seed 5 frames 40\n1 -\n");
    write_script(dir, "p.keys", "1 -\n");
    auto run = [&](const std::string& keys, const std::string& extra, const std::string& out) {
        const auto r = testrun::headless(data_arg() + " --keys " + (dir / keys).string() + extra + " --state " +
                                         (dir / out).string());
        EXPECT_EQ(r.code, 0) << r.err;
        return testrun::read_states(dir / out);
    };
    const auto from_header = run("h.keys", "", "a.jsonl");
    EXPECT_EQ(from_header.size(), 40u);
    EXPECT_EQ(from_header, run("p.keys", " --seed 5 --frames 40", "b.jsonl"));
    const auto overridden = run("h.keys", " --seed 6 --frames 30", "c.jsonl");
    EXPECT_EQ(overridden, run("p.keys", " --seed 6 --frames 30", "d.jsonl"));
    EXPECT_NE(overridden[0]["enemies"], from_header[0]["enemies"]);
    fs::remove_all(dir);
}

// --objmap writes the object map as start-up made it, before the first frame took anything
// from it: the width, then ten lines of that many codes. Frame 1 places the small enemies of
// column 16, in row order into slots 0 up.
TEST(HeadlessRun, WritesTheObjectMapAsStartUpMadeIt) {
    const path dir = testrun::temp_folder("objmap");
    const auto r = testrun::headless(data_arg() + " --seed 8 --frames 1 --objmap " + (dir / "map.txt").string() +
                                     " --state " + (dir / "s.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dir / "map.txt");
    int width = 0;
    in >> width;
    ASSERT_GT(width, 16);
    std::vector<std::vector<int>> rows(10, std::vector<int>(static_cast<std::size_t>(width)));
    for (auto& row : rows)
        for (int& code : row) ASSERT_TRUE(in >> code);
    int extra = 0;
    EXPECT_FALSE(in >> extra) << "more than 10 rows";
    for (int y = 0; y < 10; ++y) EXPECT_TRUE(rows[static_cast<std::size_t>(y)][0] == 4 || y == 3 || y == 4 || y == 5);

    const auto enemies = testrun::read_states(dir / "s.jsonl")[0]["enemies"];
    std::size_t placed = 0;
    for (int y = 0; y < 10; ++y) {
        const int code = rows[static_cast<std::size_t>(y)][16];
        if (code < 1 || code > 4) continue;
        ASSERT_LT(placed, enemies.size());
        EXPECT_EQ(enemies[placed]["slot"], placed);
        EXPECT_EQ(enemies[placed]["kind"], code);
        ++placed;
    }
    EXPECT_EQ(enemies.size(), placed);
    EXPECT_GT(placed, 0u);  // seed 8 puts small enemies there

    // The same seed writes the same map; a map that cannot be written ends the run with 1.
    const auto again = testrun::headless(data_arg() + " --seed 8 --frames 1 --objmap " + (dir / "again.txt").string());
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(testrun::read_file(dir / "again.txt"), testrun::read_file(dir / "map.txt"));
    const auto bad = testrun::headless(data_arg() + " --frames 1 --objmap " + (dir / "no" / "such" / "m.txt").string());
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("cannot be written"), std::string::npos) << bad.err;
    fs::remove_all(dir);
}

// A full disk must not pass for success: every write is checked through its close, the run
// stops at the first that fails, and the one line says which file.
TEST(HeadlessRun, OutputsThatCannotBeWrittenEndTheRunNamingTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const path dir = testrun::temp_folder("full");
    auto one_line = [](const testrun::Result& r, const std::string& says) {
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    };
    one_line(testrun::headless(data_arg() + " --frames 100 --state /dev/full"),
             "kestrel-headless: /dev/full: cannot be written (No space left on device)");
    one_line(testrun::headless(data_arg() + " --frames 10 --state " + (dir / "no/such/folder.jsonl").string()),
             "folder.jsonl: cannot be written (No such file or directory)");
    one_line(testrun::headless(data_arg() + " --frames 10 --objmap /dev/full"),
             "kestrel-headless: /dev/full: cannot be written (No space left on device)");
    one_line(testrun::headless(data_arg() + " --frames 100 --wav /dev/full"),
             "kestrel-headless: /dev/full: cannot be written (No space left on device)");
    EXPECT_FALSE(fs::exists("/dev/full.part"));
    one_line(testrun::headless(data_arg() + " --frames 10 --wav " + (dir / "no/such/folder.wav").string()),
             "folder.wav: cannot be written (No such file or directory)");
    // The WAV is whole or not there: a run that fails for another output leaves none.
    one_line(testrun::headless(data_arg() + " --frames 100 --state /dev/full --wav " + (dir / "run.wav").string()),
             "kestrel-headless: /dev/full: cannot be written (No space left on device)");
    EXPECT_FALSE(fs::exists(dir / "run.wav"));
    EXPECT_FALSE(fs::exists(dir / "run.wav.part"));

    for (const char* name : {"frame-000060.png", "page-000060.png"}) {
        const path out = dir / "pngs" / name;
        fs::remove_all(dir / "pngs");
        fs::create_directories(dir / "pngs");
        fs::create_symlink("/dev/full", out);
        const path state = dir / "state.jsonl";
        one_line(testrun::headless(data_arg() + " --frames 300 --page-png --png " + (dir / "pngs").string() +
                                   " --state " + state.string()),
                 out.string() + ": cannot be written (No space left on device)");
        EXPECT_FALSE(fs::exists(state)) << "a run that failed leaves its outputs unwritten";
        EXPECT_FALSE(fs::exists(dir / "pngs" / "frame-000120.png"));
    }
    fs::remove_all(dir);
}

// Huge files are refused by their size at once, and a machine short of memory still gets the
// name of the file that could not be loaded.
TEST(HeadlessRun, HugeFilesAreRefusedByNameEvenShortOfMemory) {
    const path dir = testrun::temp_folder("huge");
    const path data = dir / "data";
    fs::copy(testrun::data_dir(), data);
    // Sparse files: no room on the disk, and nothing read before the refusal.
    fs::resize_file(data / "lv01_bas.map", std::uint64_t{2} << 30);
    auto r = testrun::headless("--data " + data.string() + " --frames 5");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "kestrel-headless: lv01_bas.map: is 2147483648 bytes; a file of its kind may hold at most 33554432\n");
    fs::copy_file(testrun::data_dir() / "lv01_bas.map", data / "lv01_bas.map", fs::copy_options::overwrite_existing);

    const path keys = dir / "huge.keys";
    std::ofstream(keys) << "1 up\n";
    fs::resize_file(keys, std::uint64_t{2} << 30);
    r = testrun::headless("--data " + data.string() + " --keys " + keys.string());
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "kestrel-headless: " + keys.string() + ": is 2147483648 bytes; a file of its kind may hold at most 16777216\n");

    // A bitmap header of the given size over sparse pixels: no room on the disk.
    auto huge_bitmap = [&](std::uint32_t width, std::uint32_t height) {
        std::string header(1078, '\0');
        const std::uint32_t fields[][2] = {{10, 1078}, {14, 40}, {18, width}, {22, height}};
        header[0] = 'B';
        header[1] = 'M';
        for (const auto& f : fields)
            for (int i = 0; i < 4; ++i) header[f[0] + i] = static_cast<char>(f[1] >> (8 * i));
        header[26] = 1;  // planes
        header[28] = 8;  // bits per pixel
        std::ofstream(data / "lv01_bas.bmp", std::ios::binary | std::ios::trunc) << header;
        fs::resize_file(data / "lv01_bas.bmp", 1078 + std::uint64_t{(width + 3) & ~3u} * height);
    };
    // The largest bitmap an image can hold, 8191 x 65535 (512 MB), is no tile set.
    huge_bitmap(8191, 65535);
    r = testrun::headless("--data " + data.string() + " --frames 5");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "kestrel-headless: lv01_bas.bmp: is 8191x65535 pixels; a tile set holds at most 16777216\n");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under a limit of address space";
#else
    // The largest tile set, 4096 x 4096 (16 MB, held twice), under a 24 MB limit.
    huge_bitmap(4096, 4096);
    r = testrun::headless("--data " + data.string() + " --frames 5", "ulimit -v 24576;");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("kestrel-headless: lv01_bas.bmp: there is not the memory to load it\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
#endif
    fs::remove_all(dir);
}
